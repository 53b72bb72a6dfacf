// Dialog units into pixels for a dialog's font.
#include "cadhost/gui/dialog_units.h"

#include <QFontMetrics>
#include <QString>
#include <cmath>
#include <cstdlib>

namespace cadgui {
namespace {

// Takes a font's average letter width and its height as base units and scales dialog-template
// rectangles by them. Half the denominator is added to the product's magnitude, so halves round
// away from zero: 7 units at a base of 6 give (42 + 2) / 4 = 11, and -7 units give -11.
int mulDiv(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : -((-product + half) / denominator));
}

}  // namespace

DialogBaseUnits measureDialogBaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  static const QString kLetters =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const int width = metrics.horizontalAdvance(kLetters);
  // Adding 26, half of 52, rounds to nearest: a 340-pixel advance gives 366 / 52 = 7.
  return {(width + 26) / 52, metrics.height()};
}

QRect dialogUnitsToPixels(const DialogBaseUnits& units, int x, int y, int cx, int cy) {
  return {mulDiv(x, units.x, 4), mulDiv(y, units.y, 8), mulDiv(cx, units.x, 4),
          mulDiv(cy, units.y, 8)};
}

QFont dialogFont(const char16_t* templateFontName, int pointSize) {
  (void)templateFontName;  // every Windows dialog face maps to the desktop's sans serif
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  // QFont rejects point sizes of zero or less, hence the fallback.
  font.setPointSize(pointSize > 0 ? pointSize : 8);
  return font;
}

}  // namespace cadgui
