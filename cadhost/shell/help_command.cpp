// HELP: the commands (built-in and of the loaded modules), the selection language and the cancel
// word; HELP NAME describes one command.
#include "cadhost/shell/builtin.h"
#include "cadhost/shell/shell.h"
#include "cadhost/shell/text.h"
#include "host/od_ed_command.h"
#include "platform/text/quoted.h"

#include <algorithm>

namespace cadshell {
namespace {

// Builds the help text in one string and prints it in a single call. With an argument, helpCommand
// hands it to describeCommand, which looks among the built-ins first and then in the registered
// module commands. Without one it lists both groups and closes with the rules for selection
// prompts and cancelling. For module commands the menu bar's description is used where there is
// one.
void describeCommand(Shell& shell, std::u16string_view typed) {
  const std::u16string_view name = commandName(typed);
  if (const Builtin* builtin = findBuiltin(name)) {
    std::u16string text(builtin->synopsis);
    appendAll(text, u"\n  ", builtin->description, u"\n");
    if (builtin->alias) appendAll(text, u"  ", builtin->alias, u" is the same command\n");
    if (builtin->maxArgs > 0)
      text +=
          u"  Arguments not given on the line are asked for; ? at those prompts says what they "
          u"take\n";
    shell.commandLine().print(text);
    return;
  }
  OdEdCommandPtr command = odedRegCmds()->lookupCmd(OdString(name));
  if (!command) {
    shell.error(shell.unknownCommandText(name));
    return;
  }
  std::u16string text = command->globalName().str();
  appendAll(text, u"\n  a command of group ", Quoted(command->groupName().str()), u"\n");
  if (const auto item = shell.menuBar().describeCommand(name)) appendAll(text, u"  ", *item, u"\n");
  text += u"  It takes nothing on its line: answer its prompts on the lines that follow\n";
  shell.commandLine().print(text);
}

void helpCommand(Shell& shell, const std::vector<std::u16string>& args) {
  if (!args.empty()) {
    describeCommand(shell, args[0]);
    return;
  }
  std::u16string text = u"Built-in commands (any case; a leading _ is accepted):\n";
  for (const Builtin* builtin : builtins()) {
    // A copy, since the padding below must not reach the built-in's own synopsis.
    std::u16string synopsis = builtin->synopsis;
    // Pads to a column of 20 but keeps at least two spaces after a long synopsis: "HELP [NAME]"
    // has 11 characters, so 13 grows to 20, while one of 25 becomes 27.
    synopsis.resize(std::max<size_t>(synopsis.size() + 2, 20), u' ');
    appendAll(text, u"  ", synopsis);
    appendAll(text, builtin->description, u"\n");
  }
  // Collected apart from the text, so that an empty string tells that no module command was listed
  // and the heading can be chosen afterwards.
  std::u16string modules;
  OdEdCommandStackPtr stack = odedRegCmds();
  for (OdRxIteratorPtr it = stack->newIterator(); !it->done(); it->next()) {
    OdEdCommandPtr command = OdEdCommand::cast(it->object().get());
    // The cast gives null for an entry that is not a command; such entries are skipped.
    if (!command) continue;
    std::u16string name = command->globalName().str();
    // Must come before the padding below, or the menu bar would be asked for a name with trailing
    // spaces.
    const std::optional<std::u16string> item = shell.menuBar().describeCommand(name);
    name.resize(std::max<size_t>(name.size() + 2, 18), u' ');
    appendAll(modules, u"  ", name,
              item ? *item : u"a command of group " + Quoted(command->groupName().str()), u"\n");
  }
  text += modules.empty() ? u"No module commands are loaded.\n"
                          : u"Commands of the loaded modules (HELP NAME tells more):\n" + modules;
  text +=
      u"At a selection prompt answer: all | layer NAME | type NAME [NAME ...] | handle H [H ...];\n"
      u"answers add up, and an empty answer ends the selection.\n"
      u"^C as an answer (or Ctrl-C on a terminal) cancels the running prompt; Ctrl-C while a\n"
      u"command runs cancels the command. ? at a prompt lists what it takes.\n";
  shell.commandLine().print(text);
}

}  // namespace

extern constinit const Builtin kHelpCommand{
    u"HELP", u"?",  u"HELP [NAME]", u"list the commands, or describe command NAME",
    1,       false, &helpCommand};

}  // namespace cadshell
