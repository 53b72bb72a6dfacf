// UNLOAD: a loaded module, named by its file name or path.
#include "cadhost/shell/builtin.h"
#include "cadhost/shell/shell.h"

namespace cadshell {
namespace {

void unloadCommand(Shell& shell, const std::vector<std::u16string>& args) {
  if (const auto name =
          shell.argument(args, 0, u"Module to unload:", u"the file name of a loaded module"))
    shell.unloadModule(*name);
}

}  // namespace

extern constinit const Builtin kUnloadCommand{
    u"UNLOAD", nullptr, u"UNLOAD NAME", u"unload a module, named by its file name",
    1,         false,   &unloadCommand};

}  // namespace cadshell
