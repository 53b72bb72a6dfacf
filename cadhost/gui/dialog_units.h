// Dialog units into pixels, as a dialog template's positions and sizes are converted for the
// dialog's font.
#pragma once

#include <QFont>
#include <QRect>

namespace cadgui {

// The font's dialog base units: the average width of the 52 letters A-Z and a-z (rounded) and
// the font's height, in pixels.
struct DialogBaseUnits {
  int x = 0;
  int y = 0;
};
DialogBaseUnits measureDialogBaseUnits(const QFont& font);

// x and cx scale by baseX/4, y and cy by baseY/8, each rounded to the nearest pixel (halves away
// from zero), as the platform's MulDiv rounds.
QRect dialogUnitsToPixels(const DialogBaseUnits& units, int x, int y, int cx, int cy);

// The local font for a template's font: the desktop's sans-serif face at the template's size in
// points (a template names a Windows face such as "MS Shell Dlg" that is not here).
QFont dialogFont(const char16_t* templateFontName, int pointSize);

}  // namespace cadgui
