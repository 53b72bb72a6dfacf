// SCRIPT: runs the commands of a script file in the running session, as CAD programs do.
#include "cadhost/shell/builtin.h"
#include "cadhost/shell/shell.h"
#include "platform/text/utf_convert.h"

namespace cadshell {
namespace {

void scriptCommand(Shell& shell, const std::vector<std::u16string>& args) {
  if (const auto path = shell.argument(args, 0, u"Script to run:", u"the path of a script (.scr)"))
    shell.runScriptFile(ConvertUtf16ToUtf8(*path));
}

}  // namespace

extern constinit const Builtin kScriptCommand{
    u"SCRIPT",
    nullptr,
    u"SCRIPT FILE",
    u"run the commands of a script file; its lines answer the prompts and dialogs",
    1,
    true,
    &scriptCommand};

}  // namespace cadshell
