// Tests of menu files, the menu bar and its menu command, and macro splitting.
#include "cadhost/shell/menu_bar.h"
#include "cadhost/shell/menu_file.h"
#include "platform/text/utf_convert.h"

#include <gtest/gtest.h>

using namespace cadshell;

namespace {

// The lines end in CRLF and cover the forms the parser must tell apart: an alias line (**), a
// title, a separator, a submenu opened by "->" and closed by "<-", a macro continued on the next
// line by "+", and a section that is no pull-down.
constexpr char16_t kVantrilMenu[] =
    u"// Vantril menu\r\n"
    u"***MENUGROUP=Vantril\r\n"
    u"***POP1\r\n"
    u"**VANTRIL_POP\r\n"
    u"ID_Vantril   [&Vantril]\r\n"
    u"ID_Export    [&Export to OBJ...]^C^CVantril\r\n"
    u"             [--]\r\n"
    u"             [->More]\r\n"
    u"ID_Help      [&Help]^C^C+\r\n"
    u"VantrilHelp\r\n"
    u"             [<-&About]^C^CVantrilAbout\r\n"
    u"***TOOLBARS\r\n"
    u"[Ignored]^C^CNothing\r\n";

}  // namespace

// The alias line and the TOOLBARS section are passed over without a warning, so the warnings list
// must stay empty.
TEST(MenuFile, ReadsPullDownsItemsAndGroup) {
  const MenuFile menu = parseMenuFile(kVantrilMenu, u"vantril.mnu");
  EXPECT_EQ(menu.group, u"Vantril");
  EXPECT_TRUE(menu.warnings.empty());
  ASSERT_EQ(menu.pullDowns.size(), 1u);
  const PullDown& pop = menu.pullDowns[0];
  EXPECT_EQ(pop.number, 1);
  EXPECT_EQ(pop.title, u"Vantril");
  // The first label of the section became the title and is not an item. The separator is one here,
  // although the item numbers of the menu bar skip it: Export, separator, More, Help, About.
  ASSERT_EQ(pop.items.size(), 5u);
  EXPECT_EQ(pop.items[0].label, u"Export to OBJ...");
  EXPECT_EQ(pop.items[0].macro, u"^C^CVantril");
  EXPECT_TRUE(pop.items[1].separator);
  EXPECT_EQ(pop.items[2].label, u"More");
  EXPECT_EQ(pop.items[3].macro, u"^C^CVantrilHelp");  // continued with "+"
  EXPECT_EQ(pop.items[3].depth, 1);
  EXPECT_EQ(pop.items[4].label, u"About");
  // "<-" marks the last item of the submenu, which still belongs to it: About has depth 1 like
  // Help, and only what follows it would be back at depth 0.
  EXPECT_EQ(pop.items[4].depth, 1);
}

// Without a MENUGROUP line the group is the file name less its extension. Warnings count lines
// from 1, so the third and fourth lines of the text are reported as 3 and 4.
TEST(MenuFile, GroupDefaultsToTheFileNameAndOddLinesWarn) {
  const MenuFile menu = parseMenuFile(u"***POP2\n[Tools]\nno label here\n***POPx\n", u"tools.mnu");
  EXPECT_EQ(menu.group, u"tools");
  ASSERT_EQ(menu.warnings.size(), 2u);
  EXPECT_EQ(menu.warnings[0], u"tools.mnu:3: warning: item without a [label]: 'no label here'");
  EXPECT_EQ(menu.warnings[1], u"tools.mnu:4: warning: '***POPx' is no ***POPn section; skipped");
}

// A menu command names a pull-down by a number of one to four digits ("Pnn=+GROUP.popN"): a
// section no menu command could place is skipped with a warning.
TEST(MenuFile, PullDownNumberOfFiveDigitsWarns) {
  const MenuFile menu =
      parseMenuFile(u"***POP9999\n[Last]\n***POP10000\n[Too far]\n", u"tools.mnu");
  ASSERT_EQ(menu.pullDowns.size(), 1u);
  EXPECT_EQ(menu.pullDowns[0].number, 9999);
  // Only the section line is reported. The "[Too far]" label under it goes with the skipped
  // section and gets no warning of its own.
  ASSERT_EQ(menu.warnings.size(), 1u);
  EXPECT_EQ(menu.warnings[0],
            u"tools.mnu:3: warning: '***POP10000' is no ***POPn section; skipped");
}

TEST(MenuFile, MissingFileIsAnError) {
  const auto result = readMenuFile(u"/nonexistent/Vantril.mnu");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error,
            u"cannot read menu file '/nonexistent/Vantril.mnu': No such file or directory");
  // A directory (or a FIFO, which would block the open) is refused before it is opened.
  const auto directory = readMenuFile(u"/tmp");
  EXPECT_FALSE(directory.ok);
  EXPECT_EQ(directory.error, u"cannot read menu file '/tmp': it is a folder");
}

// Loading a file only makes its group known; a pull-down appears in the bar once a menu command
// places it. An empty string from runMenuCommand means success. Vantril goes to 10, then Tools is
// inserted at 10 and pushes Vantril to 11.
TEST(MenuBar, PlacesPullDownsAndFindsItems) {
  MenuBar bar;
  bar.addMenuFile(parseMenuFile(kVantrilMenu, u"Vantril.mnu"));
  bar.addMenuFile(parseMenuFile(u"***POP1\n[Tools]\n[Go]^C^CGO\n", u"Tools.mnu"));
  EXPECT_EQ(bar.runMenuCommand(u"P10=+Vantril.pop1"), u"");
  EXPECT_EQ(bar.runMenuCommand(u"p10=+TOOLS.POP1"), u"");  // inserted before, Vantril moves on
  ASSERT_EQ(bar.slots().size(), 2u);
  EXPECT_EQ(bar.slots()[0].group, u"Tools");
  EXPECT_EQ(bar.slots()[1].position, 11);
  // Item numbers start at 1 and skip separators: Export 1, More 2, Help 3, About 4. So 5 is past
  // the end, and position 3 holds no pull-down; both give nullopt.
  EXPECT_EQ(bar.itemMacro(11, 1), u"^C^CVantril");
  EXPECT_EQ(bar.itemMacro(11, 4), u"^C^CVantrilAbout");  // the separator is not counted
  EXPECT_EQ(bar.itemMacro(11, 5), std::nullopt);
  EXPECT_EQ(bar.itemMacro(3, 1), std::nullopt);
  EXPECT_EQ(bar.runMenuCommand(u"P10=-"), u"");
  ASSERT_EQ(bar.slots().size(), 1u);
  EXPECT_EQ(bar.runMenuCommand(u"P2=+Vantril.pop1"), u"");  // placed again: moved, not doubled
  ASSERT_EQ(bar.slots().size(), 1u);
  EXPECT_EQ(bar.slots()[0].position, 2);
  // More opens a submenu and has no macro, so it takes a number but shows no brackets. Items of
  // depth 1 are indented two further columns and go on with the same numbering.
  EXPECT_EQ(bar.describe(),
            u"P2  Vantril  (Vantril.POP1)\n"
            u"    2.1  Export to OBJ...  [^C^CVantril]\n"
            u"        --\n"
            u"    2.2  More\n"
            u"      2.3  Help  [^C^CVantrilHelp]\n"
            u"      2.4  About  [^C^CVantrilAbout]\n");
}

// Group, section and command form are each refused with the command quoted in the message. A
// refused command must leave the bar as it was, here empty.
TEST(MenuBar, RejectsBadMenuCommands) {
  MenuBar bar;
  bar.addMenuFile(parseMenuFile(kVantrilMenu, u"Vantril.mnu"));
  struct Case {
    const char16_t* command;
    const char16_t* error;
  };
  const Case cases[] = {
      {u"P10=+Other.pop1", u"menu command 'P10=+Other.pop1': no menu group 'Other' is loaded"},
      {u"P10=+Vantril.pop2", u"menu command 'P10=+Vantril.pop2': menu group 'Vantril' has no POP2"},
      {u"P10=+Vantril.popx", u"menu command 'P10=+Vantril.popx': 'popx' is no popN"},
      {u"Px=+Vantril.pop1",
       u"menu command 'Px=+Vantril.pop1': the position must be a number from 1 to 9999"},
      {u"G10", u"menu command 'G10' is not of the form Pnn=+GROUP.popN or Pnn=-"},
      {u"P10=Vantril.pop1",
       u"menu command 'P10=Vantril.pop1' is not of the form Pnn=+GROUP.popN or Pnn=-"},
  };
  for (const auto& c : cases) EXPECT_EQ(bar.runMenuCommand(c.command), c.error);
  EXPECT_TRUE(bar.slots().empty());
}

// A semicolon ends an answer. In "1,1;;" the first one ends "1,1" and the second ends an empty
// answer, which is how a macro presses Enter to finish a prompt; nothing is added for the empty
// rest after it. Spaces stay inside an answer, as file names need them. A "*" is dropped only in
// front of a cancel, so "*Vantril" keeps it.
TEST(MenuBar, SplitsMacrosIntoAnswers) {
  struct Case {
    const char16_t* macro;
    std::vector<std::u16string> lines;
  };
  const Case cases[] = {
      {u"^C^CVantril", {u"Vantril"}},
      {u"^c^C_OPEN;a b.dxf", {u"_OPEN", u"a b.dxf"}},
      {u"^C^C_LINE;0,0;1,1;;", {u"_LINE", u"0,0", u"1,1", u""}},
      {u"^C^C", {}},
      {u"", {}},
      {u"*^C^CVantril", {u"Vantril"}},
      {u"*Vantril", {u"*Vantril"}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitMacro(c.macro), c.lines);
}

// The cancel counts in either case and after a leading space or "*". It is reported apart from the
// answers, since splitMacro leaves it out of them.
TEST(MenuBar, AMacroThatStartsWithACancelCancelsFirst) {
  struct Case {
    const char16_t* macro;
    bool cancelsFirst;
  };
  const Case cases[] = {
      {u"^C^CVantril", true}, {u" ^cVantril", true}, {u"*^C^CVantril", true},
      {u"Vantril", false},    {u"*Vantril", false},  {u"_OPEN;a.dxf", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parseMacro(c.macro).cancelsFirst, c.cancelsFirst) << ConvertUtf16ToUtf8(c.macro);
}

// Blanks around the reference and a leading P are optional, but both numbers must be there and
// nothing may follow the second.
TEST(MenuBar, ParsesItemReferences) {
  EXPECT_EQ(parseMenuItemReference(u"10.1"), (std::pair{10, 1}));
  EXPECT_EQ(parseMenuItemReference(u" p5.12 "), (std::pair{5, 12}));
  for (const char16_t* bad : {u"", u"10", u"10.", u".1", u"a.b", u"10.1.2", u"P"}) {
    EXPECT_EQ(parseMenuItemReference(bad), std::nullopt);
  }
}
