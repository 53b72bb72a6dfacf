// MENULOAD: a menu file typed by the user (a module's _menuload goes through Shell::runCommand).
#include "cadhost/shell/builtin.h"
#include "cadhost/shell/shell.h"

namespace cadshell {
namespace {

void menuLoadCommand(Shell& shell, const std::vector<std::u16string>& args) {
  if (const auto path =
          shell.argument(args, 0, u"Menu file to load:", u"the path of a menu file (.mnu)"))
    shell.loadMenuFile(*path, false);
}

}  // namespace

extern constinit const Builtin kMenuLoadCommand{
    u"MENULOAD", nullptr, u"MENULOAD FILE", u"load a menu file (.mnu); _menuload is the same",
    1,           true,    &menuLoadCommand};

}  // namespace cadshell
