// The module pull-downs as menus of the window's menu bar.
#include "cadhost/gui/module_menus.h"

#include "cadhost/product/product.h"
#include "cadhost/shell/builtin.h"
#include "platform/text/ascii_text.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace cadgui {
namespace {

// Whether the macro runs the module's export and nothing else ("^C^CVantril").
bool runsTheExport(const std::u16string& macro) {
  const cadshell::MenuMacro parsed = cadshell::parseMacro(macro);
  // A macro of several lines does more than export, so it counts as an ordinary item and gets no
  // check boxes.
  if (parsed.lines.size() != 1) return false;
  const std::u16string_view word = cadshell::commandName(std::u16string_view(parsed.lines[0]));
  const std::string_view name = cadproduct::kExportCommand;
  // The name is widened character by character, which is right only while it is plain ASCII. Case
  // is ignored, so "^C^CVANTRIL" matches as "^C^CVantril" does.
  return EqualsIgnoringAsciiCase(word, std::u16string(name.begin(), name.end()));
}

}  // namespace

QString exportMacro(const QString& macro, bool groupByLayer, bool colours) {
  if (!groupByLayer && !colours) return macro;
  // Each word brings its own leading space, so colours alone gives "^C^COBJOUT COLOURS".
  return QStringLiteral("^C^COBJOUT") + (groupByLayer ? QStringLiteral(" LAYERS") : QString()) +
         (colours ? QStringLiteral(" COLOURS") : QString());
}

std::vector<PlacedPullDown> placedPullDowns(const cadshell::MenuBar& menuBar) {
  std::vector<PlacedPullDown> placed;
  for (const auto& slot : menuBar.slots())
    if (const cadshell::PullDown* pullDown = menuBar.pullDown(slot))
      placed.push_back({slot.position, slot.group, *pullDown});
  return placed;
}

ModuleMenus::ModuleMenus(QMenuBar* bar, QList<QAction*> ownMenus, QAction* help)
    : bar_(bar), ownMenus_(std::move(ownMenus)), help_(help) {}

void ModuleMenus::show(const std::vector<PlacedPullDown>& pullDowns,
                       std::function<void(const QString& macro)> runMacro) {
  // An unchanged list keeps its menus, and with them the `runMacro` connected earlier; the one
  // passed now is dropped.
  if (pullDowns == shown_) return;
  for (QMenu* menu : menus_) {
    // The action leaves the bar at once, while the menu is deleted later from the event loop,
    // since one of its own items may be what led to this call.
    bar_->removeAction(menu->menuAction());
    menu->deleteLater();
  }
  menus_.clear();
  shown_ = pullDowns;
  for (const PlacedPullDown& placed : pullDowns) {
    // With three own menus, position 2 goes before the second and position 4 finds none, so it
    // stays before Help. Pull-downs that share a place keep the order of the list.
    QAction* before = help_;
    for (qsizetype i = 0; i < ownMenus_.size(); ++i) {
      if (placed.position <= i + 1) {
        before = ownMenus_[i];
        break;
      }
    }
    auto* menu = new QMenu(QString::fromStdU16String(placed.pullDown.title), bar_);
    menu->setObjectName(QStringLiteral("pullDown%1").arg(placed.position));
    bar_->insertMenu(before, menu);
    menus_.push_back(menu);
    // Submenus: an item opens one when the next item is nested one deeper.
    std::vector<QMenu*> levels{menu};
    const auto& items = placed.pullDown.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
      // `levels[d]` is the menu that takes items of depth d. For depths 0, 1, 0 the first item
      // opens a submenu, the second goes into it, and the third pops back to the pull-down.
      const cadshell::MenuItem& item = items[i];
      while (levels.size() > static_cast<std::size_t>(item.depth) + 1) levels.pop_back();
      QMenu* parent = levels.back();
      if (item.separator) {
        parent->addSeparator();
        continue;
      }
      const QString label = QString::fromStdU16String(item.label);
      // An item that opens a submenu never runs its own macro.
      if (i + 1 < items.size() && items[i + 1].depth > item.depth) {
        levels.push_back(parent->addMenu(label));
        continue;
      }
      QAction* action = parent->addAction(label);
      const QString macro = QString::fromStdU16String(item.macro);
      if (!runsTheExport(item.macro)) {
        QObject::connect(action, &QAction::triggered, menu, [runMacro, macro] { runMacro(macro); });
        continue;
      }
      // The check boxes are read when the item is chosen, not when the menu is built, so this
      // object must outlive its menus.
      QObject::connect(action, &QAction::triggered, menu, [this, runMacro, macro] {
        runMacro(exportMacro(macro, groupByLayer_, colours_));
      });
      const auto addCheckBox = [&](const QString& text, const char* name, bool& state) {
        QAction* box = parent->addAction(text);
        box->setObjectName(QString::fromLatin1(name));
        box->setCheckable(true);
        // Set before connecting, so a rebuilt menu takes over the kept state without writing it
        // back.
        box->setChecked(state);
        // `state` refers to the member itself, so the capture stays valid after show() returns.
        QObject::connect(box, &QAction::toggled, menu, [&state](bool on) { state = on; });
      };
      addCheckBox(QStringLiteral("Group by layer"), "groupByLayer", groupByLayer_);
      addCheckBox(QStringLiteral("Colours in an MTL file"), "coloursInMtl", colours_);
    }
  }
}

}  // namespace cadgui
