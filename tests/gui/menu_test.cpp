// A module's menu file into the window's menu bar at the places its menu commands give, its
// items running their macros, and back out when the menu group goes.
#include "cadhost/gui/module_menus.h"
#include "cadhost/shell/menu_bar.h"
#include "cadhost/shell/menu_file.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace {

// Takes pull-downs from a menu file to a Qt menu bar: the text is parsed into a MenuBar, commands
// such as P10=+Tools2.pop1 place or take away its pull-downs, and ModuleMenus::show puts the ones
// that placedPullDowns returns among the window's own menus. Triggering an item hands its macro
// text to the callback given to show, which the fixture collects in ran_. A command or a removal
// changes only the MenuBar, so the tests call show again before they look at the Qt side.
constexpr std::u16string_view kMenuText =
    u"***MENUGROUP=Tools2\n"
    u"***POP1\n"
    u"[&Export]\n"
    u"[Export to &OBJ...]^C^CVantril\n"
    u"[--]\n"
    u"[->More]\n"
    u"[Help]^C^CVantrilHelp\n"
    u"[<-About]^C^CVantrilAbout\n"
    u"[Last]LIST\n"
    u"***POP2\n"
    u"[Second]\n"
    u"[Open sample]^C^C_OPEN;sample.dxf\n";

class ModuleMenusTest : public testing::Test {
 protected:
  // Help is kept out of own_ and handed over by itself, as module menus must land before it. The
  // menu file is loaded here but not placed, so a test has to run a P command before anything of
  // it shows.
  ModuleMenusTest() {
    QMenuBar* bar = window_.menuBar();
    for (const char* title : {"File", "View", "Tools"}) own_ << bar->addMenu(title)->menuAction();
    help_ = bar->addMenu("Help")->menuAction();
    menus_ = std::make_unique<cadgui::ModuleMenus>(bar, own_, help_);
    shellBar_.addMenuFile(cadshell::parseMenuFile(kMenuText, u"tools2.mnu"));
  }

  QStringList titles() const {
    QStringList result;
    for (QAction* action : window_.menuBar()->actions()) result << action->text();
    return result;
  }
  void show() {
    menus_->show(cadgui::placedPullDowns(shellBar_),
                 [this](const QString& macro) { ran_ << macro; });
  }

  QMainWindow window_;
  QList<QAction*> own_;
  QAction* help_ = nullptr;
  // Declared after window_ and so destroyed before it, while the QMenuBar it was given still
  // exists.
  std::unique_ptr<cadgui::ModuleMenus> menus_;
  cadshell::MenuBar shellBar_;
  QStringList ran_;
};

struct PlaceCase {
  const char* name;
  std::vector<std::u16string> commands;
  QStringList titles;
};

TEST_F(ModuleMenusTest, PullDownsTakeTheirPlacesAndHelpStaysLast) {
  const PlaceCase cases[] = {
      {"none placed", {}, {"File", "View", "Tools", "Help"}},
      {"P10 after the own menus",
       {u"P10=+Tools2.pop1"},
       {"File", "View", "Tools", "Export", "Help"}},
      {"P2 second", {u"P2=+Tools2.pop2"}, {"File", "Second", "View", "Tools", "Help"}},
      {"P1 first, P10 before Help",
       {u"P10=+Tools2.pop1", u"P1=+Tools2.pop2"},
       {"Second", "File", "View", "Tools", "Export", "Help"}},
      {"taken away by position",
       {u"P10=+Tools2.pop1", u"P10=-"},
       {"File", "View", "Tools", "Help"}},
  };
  for (const PlaceCase& c : cases) {
    // Each case has a bar of its own, so placements do not add up, but menus_ serves them all:
    // show must also take out what the case before put in, as when P2 follows P10 and Export has
    // to be gone.
    cadshell::MenuBar bar;
    bar.addMenuFile(cadshell::parseMenuFile(kMenuText, u"tools2.mnu"));
    // An empty answer means the command was accepted. In the last case Export would stand fourth
    // on the screen, yet P10=- finds it by the number it was placed with.
    for (const auto& command : c.commands) EXPECT_EQ(bar.runMenuCommand(command), u"") << c.name;
    menus_->show(cadgui::placedPullDowns(bar), [](const QString&) {});
    EXPECT_EQ(titles(), c.titles) << c.name;
  }
}

TEST_F(ModuleMenusTest, ItemsSeparatorsAndSubmenusRunTheirMacros) {
  ASSERT_EQ(shellBar_.runMenuCommand(u"P10=+Tools2.pop1"), u"");
  show();
  ASSERT_EQ(menus_->menus().size(), 1u);
  QMenu* menu = menus_->menus().front();
  QList<QAction*> items = menu->actions();
  // The export's item is followed by the host's two check boxes (see the test below).
  ASSERT_EQ(items.size(), 6);
  EXPECT_EQ(items[0]->text(), QStringLiteral("Export to OBJ..."));
  EXPECT_TRUE(items[1]->isCheckable() && items[2]->isCheckable());
  // Cuts the two check boxes out of this local list, not out of the menu, which leaves Export, the
  // separator, More and Last at 0 to 3.
  items.remove(1, 2);
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_EQ(items[2]->text(), QStringLiteral("More"));
  ASSERT_NE(items[2]->menu(), nullptr);
  EXPECT_EQ(items[3]->text(), QStringLiteral("Last"));
  const QList<QAction*> nested = items[2]->menu()->actions();
  ASSERT_EQ(nested.size(), 2);
  EXPECT_EQ(nested[0]->text(), QStringLiteral("Help"));
  EXPECT_EQ(nested[1]->text(), QStringLiteral("About"));

  items[0]->trigger();
  nested[1]->trigger();
  items[3]->trigger();
  EXPECT_EQ(ran_, (QStringList{"^C^CVantril", "^C^CVantrilAbout", "LIST"}));
}

// Beside the export's item, two check boxes of the host's: checked, the item runs OBJOUT with
// their words instead of the module's command; they keep their states when the menus are shown
// again.
TEST_F(ModuleMenusTest, TheExportsCheckBoxesRunTheStructuredExport) {
  ASSERT_EQ(shellBar_.runMenuCommand(u"P10=+Tools2.pop1"), u"");
  show();
  QMenu* menu = menus_->menus().front();
  QAction* group = menu->findChild<QAction*>(QStringLiteral("groupByLayer"));
  QAction* colours = menu->findChild<QAction*>(QStringLiteral("coloursInMtl"));
  ASSERT_TRUE(group && colours);
  EXPECT_EQ(group->text(), QStringLiteral("Group by layer"));
  EXPECT_EQ(colours->text(), QStringLiteral("Colours in an MTL file"));
  QAction* exportItem = menu->actions()[0];
  // One trigger for each pair of states, with no show in between, so the macro has to follow the
  // boxes as they stand when the item is triggered: none, group, both, colours alone.
  exportItem->trigger();
  group->setChecked(true);
  exportItem->trigger();
  colours->setChecked(true);
  exportItem->trigger();
  group->setChecked(false);
  exportItem->trigger();
  EXPECT_EQ(ran_, (QStringList{"^C^CVantril", "^C^COBJOUT LAYERS", "^C^COBJOUT LAYERS COLOURS",
                               "^C^COBJOUT COLOURS"}));
  // Shown again (another menu placed): the states stay.
  ASSERT_EQ(shellBar_.runMenuCommand(u"P2=+Tools2.pop2"), u"");
  show();
  // Without this flag the loop would also pass when no menu had the box; the new pull-down Second
  // has no export item.
  bool found = false;
  for (QMenu* shown : menus_->menus())
    if (QAction* box = shown->findChild<QAction*>(QStringLiteral("coloursInMtl"))) {
      found = true;
      EXPECT_TRUE(box->isChecked());
    }
  EXPECT_TRUE(found);
  // Only the export's item gets them.
  EXPECT_EQ(cadgui::exportMacro(QStringLiteral("^C^CVantril"), false, false),
            QStringLiteral("^C^CVantril"));
}

TEST_F(ModuleMenusTest, UnloadingTheMenuGroupTakesItsPullDownsOut) {
  ASSERT_EQ(shellBar_.runMenuCommand(u"P10=+Tools2.pop1"), u"");
  ASSERT_EQ(shellBar_.runMenuCommand(u"P2=+Tools2.pop2"), u"");
  show();
  EXPECT_EQ(titles(), (QStringList{"File", "Second", "View", "Tools", "Export", "Help"}));
  // The group's name matches in any case, and the second call gives false because the group is
  // already gone.
  EXPECT_TRUE(shellBar_.removeMenuFile(u"TOOLS2"));
  EXPECT_FALSE(shellBar_.removeMenuFile(u"Tools2"));
  show();
  EXPECT_EQ(titles(), (QStringList{"File", "View", "Tools", "Help"}));
  EXPECT_TRUE(menus_->menus().empty());
  EXPECT_EQ(shellBar_.describe(), u"The menu bar is empty.\n");
}

}  // namespace
