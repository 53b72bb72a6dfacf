// The toolbar's icons: the desktop's icon theme where it has one, else a small drawing of the
// project's own, so that every button shows a picture on any desktop.
#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

namespace cadgui {

enum class ToolPicture { Open, Export, ZoomExtents };

// The first of `themeNames` the icon theme has (each also tried as its "-symbolic" form), else
// the picture of our own.
QIcon toolIcon(const QStringList& themeNames, ToolPicture fallback);
// A standard view's button: a tile with the view's short name ("T", "SW").
QIcon viewIcon(const QString& shortName);

}  // namespace cadgui
