// LOAD: a module, by its path.
#include "cadhost/shell/builtin.h"
#include "cadhost/shell/shell.h"

namespace cadshell {
namespace {

// Takes a module path from the line or from a prompt and passes it to the shell to load; without a
// path it ends and prints nothing of its own.
void loadCommand(Shell& shell, const std::vector<std::u16string>& args) {
  if (const auto path = shell.argument(args, 0, u"Module to load:", u"the path of a module (.drx)"))
    shell.loadModule(*path);
}

}  // namespace

extern constinit const Builtin kLoadCommand{u"LOAD", nullptr, u"LOAD FILE", u"load a module",
                                            1,       true,    &loadCommand};

}  // namespace cadshell
