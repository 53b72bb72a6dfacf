// The module pull-downs of the shell's menu bar as menus of the window's menu bar, at their
// places among the window's own menus, each item running its macro.
#pragma once

#include "cadhost/shell/menu_bar.h"

#include <QList>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace cadgui {

// A pull-down placed in the shell's menu bar, copied so that the window's thread can show it
// while the session goes on.
struct PlacedPullDown {
  int position = 0;
  std::u16string group;
  cadshell::PullDown pullDown;

  bool operator==(const PlacedPullDown&) const = default;
};
std::vector<PlacedPullDown> placedPullDowns(const cadshell::MenuBar& menuBar);

// The module menus of one menu bar. The window's own menus hold positions 1, 2, 3 (File, View,
// Tools); a pull-down at position P goes before the own menu at P or after it, by position, and
// Help stays last, as CAD programs keep it.
class ModuleMenus {
 public:
  // `ownMenus`: the actions of File, View and Tools in the bar, in that order; `help`: Help's.
  ModuleMenus(QMenuBar* bar, QList<QAction*> ownMenus, QAction* help);

  // Shows exactly `pullDowns` (the previous ones are taken away). An item's macro goes to
  // `runMacro` when chosen. After the item that runs the module's export come two check boxes of
  // the host's, "Group by layer" and "Colours in an MTL file": with either checked, the item runs
  // the host's structured export instead (OBJOUT LAYERS COLOURS, cadhost/shell/README.md), which
  // answers as the export does. Their states stay while the window is open.
  void show(const std::vector<PlacedPullDown>& pullDowns,
            std::function<void(const QString& macro)> runMacro);
  const std::vector<QMenu*>& menus() const { return menus_; }

 private:
  QMenuBar* bar_;
  QList<QAction*> ownMenus_;
  QAction* help_;
  std::vector<PlacedPullDown> shown_;
  std::vector<QMenu*> menus_;
  bool groupByLayer_ = false;
  bool colours_ = false;
};

// The macro the export's item runs with these check boxes: `macro` itself with neither,
// "^C^COBJOUT LAYERS COLOURS" (the words of those checked) otherwise.
QString exportMacro(const QString& macro, bool groupByLayer, bool colours);

}  // namespace cadgui
