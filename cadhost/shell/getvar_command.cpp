// GETVAR: shows a host variable.
#include "cadhost/runtime/runtime.h"
#include "cadhost/shell/builtin.h"
#include "cadhost/shell/host_variables.h"
#include "cadhost/shell/shell.h"
#include "cadhost/shell/text.h"
#include "cadhost/shell/view_variables.h"
#include "platform/text/quoted.h"

namespace cadshell {
namespace {

// Looks up one variable by name and prints it as "NAME = value". The name comes from the line or
// from a prompt; view variables are read through the shell, the others from the runtime, and no
// value from either source ends in the same error.
void getVarCommand(Shell& shell, const std::vector<std::u16string>& args) {
  const auto name = shell.argument(args, 0, u"Variable name:", kVariableNames);
  // Without a name the command ends here and prints nothing of its own.
  if (!name) return;
  const auto value = isViewVariable(*name) ? viewVariable(shell, *name) : cadrt::getVariable(*name);
  if (!value) {
    shell.error(u"no host variable " + Quoted(*name));
    return;
  }
  shell.commandLine().printLine(*name + u" = " + *value);
}

}  // namespace

extern constinit const Builtin kGetVarCommand{
    u"GETVAR", nullptr, u"GETVAR NAME", u"show a host variable", 1, false, &getVarCommand, true};

}  // namespace cadshell
