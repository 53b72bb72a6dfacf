// LIST: what the open drawing holds.
#include "cadhost/shell/builtin.h"
#include "cadhost/shell/drawing_report.h"
#include "cadhost/shell/shell.h"

namespace cadshell {
namespace {

// Prints the report that describeDrawing makes of the open drawing. The check comes first because
// the shell's drawing pointer is null when none is open and is dereferenced for the report.
void listCommand(Shell& shell, const std::vector<std::u16string>&) {
  if (!shell.drawing()) {
    shell.error(u"no drawing is open; OPEN FILE opens one");
    return;
  }
  shell.commandLine().print(describeDrawing(*shell.drawing()));
}

}  // namespace

extern constinit const Builtin kListCommand{
    u"LIST",     nullptr,
    u"LIST",     u"counts by type and by layer, extents and reader warnings of the drawing",
    0,           false,
    &listCommand};

}  // namespace cadshell
