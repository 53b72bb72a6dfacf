// Icons from the theme, or drawn here.
#include "cadhost/gui/tool_icons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace cadgui {
namespace {

// Supplies toolbar icons: toolIcon searches the icon theme and paints a picture only when no name
// is found, while viewIcon always paints a lettered tile. Both painted kinds start from the same
// transparent 32 by 32 canvas and share the ink and fill colours. The shapes in drawn use fixed
// pixel coordinates, so a change of kSize would not scale them.
constexpr int kSize = 32;
const QColor kInk(60, 64, 72);
const QColor kFill(120, 170, 230);

QPixmap canvas() {
  QPixmap pixmap(kSize, kSize);
  // A new pixmap's contents are undefined until filled.
  pixmap.fill(Qt::transparent);
  return pixmap;
}

QIcon drawn(ToolPicture picture) {
  QPixmap pixmap = canvas();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kInk, 2));
  switch (picture) {
    case ToolPicture::Open: {  // a folder
      QPainterPath folder;
      folder.moveTo(3, 8);
      folder.lineTo(12, 8);
      folder.lineTo(15, 11);
      folder.lineTo(29, 11);
      folder.lineTo(29, 26);
      folder.lineTo(3, 26);
      folder.closeSubpath();
      p.setBrush(QColor(240, 200, 90));
      p.drawPath(folder);
      break;
    }
    case ToolPicture::Export: {  // a sheet with an arrow out of it
      p.setBrush(Qt::white);
      p.drawRect(4, 4, 16, 22);
      p.setPen(QPen(kFill.darker(130), 3));
      p.drawLine(12, 16, 28, 16);
      p.drawLine(23, 11, 28, 16);
      p.drawLine(23, 21, 28, 16);
      break;
    }
    case ToolPicture::ZoomExtents: {  // a frame's corners around a square
      for (const QPoint corner : {QPoint(3, 3), QPoint(29, 3), QPoint(3, 29), QPoint(29, 29)}) {
        // Both strokes point inwards: the corner (29, 3) gets dx -7 and dy 7, so its lines run to
        // (22, 3) and (29, 10).
        const int dx = corner.x() < 16 ? 7 : -7, dy = corner.y() < 16 ? 7 : -7;
        p.drawLine(corner, corner + QPoint(dx, 0));
        p.drawLine(corner, corner + QPoint(0, dy));
      }
      p.setBrush(kFill);
      p.drawRect(10, 10, 12, 12);
      break;
    }
  }
  return QIcon(pixmap);
}

}  // namespace

QIcon toolIcon(const QStringList& themeNames, ToolPicture fallback) {
  for (const QString& name : themeNames) {
    // Both forms of one name are tried before the next name, so the list's order outweighs the
    // form.
    for (const QString& form : {name, name + QStringLiteral("-symbolic")}) {
      const QIcon icon = QIcon::fromTheme(form);
      if (!icon.isNull()) return icon;
    }
  }
  return drawn(fallback);
}

QIcon viewIcon(const QString& shortName) {
  QPixmap pixmap = canvas();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(kFill.lighter(120));
  p.drawRoundedRect(QRectF(2, 2, kSize - 4, kSize - 4), 5, 5);
  QFont font = p.font();
  font.setBold(true);
  // Two letters such as "SW" need the smaller size to fit the tile.
  font.setPixelSize(shortName.size() > 1 ? 12 : 16);
  p.setFont(font);
  p.setPen(kInk);
  p.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, shortName);
  return QIcon(pixmap);
}

}  // namespace cadgui
