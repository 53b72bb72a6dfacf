// MENU: the menu bar's pull-downs with numbered items, and running one of them.
#include "cadhost/shell/builtin.h"
#include "cadhost/shell/shell.h"
#include "cadhost/shell/text.h"
#include "platform/text/ascii_text.h"
#include "platform/text/quoted.h"

#include <deque>

namespace cadshell {
namespace {

constexpr std::u16string_view kItemPrompt = u"Item to run (e.g. 10.1), or Enter for none:";
constexpr std::u16string_view kItemAnswers = u"P.I as MENU shows the items, e.g. 10.1";

void menuCommand(Shell& shell, const std::vector<std::u16string>& args) {
  CommandLine& commandLine = shell.commandLine();
  const MenuBar& menuBar = shell.menuBar();
  if (args.empty()) {
    commandLine.print(menuBar.describe());
    if (menuBar.slots().empty()) return;
  }
  while (true) {
    std::u16string choice;
    if (!args.empty()) {
      choice = args[0];
    } else {
      const Answer answer = commandLine.ask(kItemPrompt);
      if (!answer.isText()) return;
      choice = std::u16string(TrimAsciiSpace(answer.text));
      if (choice.empty()) return;
      if (choice == u"?") {
        commandLine.showAnswers(kItemAnswers);
        continue;
      }
    }
    std::optional<std::u16string> macro;
    if (const auto item = parseMenuItemReference(choice))
      macro = menuBar.itemMacro(item->first, item->second);
    if (macro) {
      const std::vector<std::u16string> lines = splitMacro(*macro);
      if (lines.empty()) commandLine.printLine(u"menu item " + choice + u" runs nothing");
      commandLine.queueAnswers(std::deque<std::u16string>(lines.begin(), lines.end()));
      return;
    }
    if (!args.empty()) {
      shell.error(u"no menu item " + Quoted(choice) + u"; MENU shows the items as P.I, e.g. 10.1");
      return;
    }
    if (!commandLine.refuseAnswer(choice, questionOf(kItemPrompt),
                                  u"no menu item " + Quoted(choice), kItemAnswers))
      return;
  }
}

}  // namespace

extern constinit const Builtin kMenuCommand{
    u"MENU",
    nullptr,
    u"MENU [P.I]",
    u"show the menu bar; run item I of the pull-down at P (MENU 10.1)",
    1,
    false,
    &menuCommand};

}  // namespace cadshell
