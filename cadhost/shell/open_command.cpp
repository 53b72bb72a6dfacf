// OPEN: a DWG or DXF drawing in place of the open one.
#include "cadhost/shell/builtin.h"
#include "cadhost/shell/shell.h"

namespace cadshell {
namespace {

void openCommand(Shell& shell, const std::vector<std::u16string>& args) {
  if (const auto path =
          shell.argument(args, 0, u"Drawing to open:", u"the path of a DWG or DXF drawing"))
    shell.openDrawing(*path);
}

}  // namespace

extern constinit const Builtin kOpenCommand{
    u"OPEN", nullptr, u"OPEN FILE", u"open a DWG or DXF drawing in place of the open one",
    1,       true,    &openCommand};

}  // namespace cadshell
