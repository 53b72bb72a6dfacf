// SETVAR: sets a host variable; EXPERT takes only a level.
#include "cadhost/runtime/runtime.h"
#include "cadhost/shell/builtin.h"
#include "cadhost/shell/expert_level.h"
#include "cadhost/shell/host_variables.h"
#include "cadhost/shell/shell.h"
#include "cadhost/shell/text.h"
#include "cadhost/shell/view_variables.h"
#include "platform/text/ascii_text.h"
#include "platform/text/quoted.h"

namespace cadshell {
namespace {

// Sets one host variable from a name and a value, each taken from the arguments or asked for
// through Shell::argument. If either is not given, the command ends with nothing set. View
// variables go to setViewVariable; the rest reach the runtime's setVariable, EXPERT only once its
// level parses.
void setVarCommand(Shell& shell, const std::vector<std::u16string>& args) {
  const auto name = shell.argument(args, 0, u"Variable name:", kVariableNames);
  if (!name) return;
  const bool expert = EqualsIgnoringAsciiCase(*name, u"EXPERT");
  const auto value = shell.argument(args, 1, u"New value for " + *name + u":",
                                    expert ? kExpertValues : u"the variable's new text");
  if (!value) return;
  if (isViewVariable(*name)) {
    setViewVariable(shell, *value);
    return;
  }
  if (expert && !parseExpertLevel(*value)) {
    shell.error(u"EXPERT takes " + std::u16string(kExpertValues) + u", not " + Quoted(*value));
    return;
  }
  cadrt::setVariable(*name, *value);
}

}  // namespace

// At most two arguments are accepted, so a value with spaces must be quoted: SETVAR NAME a b makes
// three and is refused before setVarCommand runs.
extern constinit const Builtin kSetVarCommand{
    u"SETVAR", nullptr, u"SETVAR NAME VALUE", u"set a host variable, e.g. SETVAR _VERNUM 9.0",
    2,         false,   &setVarCommand,       true};

}  // namespace cadshell
