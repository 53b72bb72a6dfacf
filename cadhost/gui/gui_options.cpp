// The command-line options of cadhost-gui.
#include "cadhost/gui/gui_options.h"

#include <algorithm>

namespace cadgui {

// Derives the window program's options from the shell's table, and builds both the parser and the
// usage text on the result, so the help lists the same options that are accepted. The rows store
// into the GuiOptions they were built with, so that object has to live as long as the table is
// parsed with.
cadoptions::ProgramOptions guiOptionTable(GuiOptions& o) {
  cadoptions::ProgramOptions table = cadshell::shellOptionTable(o.shell);
  table.program = "cadhost-gui";
  table.summary = "the CAD host in a window";
  table.description =
      "The CAD host in a window: the module's menu in the menu bar, a command window, and the\n"
      "module's dialogs as real dialogs.\n";
  table.notes = "Qt's own options (-platform, -geometry ...) are taken as well.\n";
  // The edits below work on the table's first group in place, so the shell's table must have one.
  std::vector<cadoptions::Option>& rows = table.groups.front().options;
  // A window always has its main window.
  std::erase_if(rows, [](const cadoptions::Option& row) { return row.name == "--no-main-window"; });
  for (cadoptions::Option& row : rows) {
    if (row.name == "--script")
      row.help =
          "run FILE in the window first: its lines answer the prompts and dialogs; a script that "
          "ends with QUIT ends the program with the status cadhost --script gives";
    if (row.name == "--load") row.help = "load a module; may be given several times";
  }
  // Searched after the erase, which moves rows and invalidates iterators. The row must exist,
  // since the insertion point is the one after it.
  const auto startup = std::find_if(rows.begin(), rows.end(), [](const cadoptions::Option& row) {
    return row.name == "--no-startup";
  });
  rows.insert(
      std::next(startup),
      cadoptions::valued("--log", "FILE", cadoptions::ValueKind::File,
                         "write the command window's history to FILE as well, each prompt as it "
                         "waits (a transcript that another program can follow)",
                         cadoptions::setValue(o.logFile)));
  return table;
}

ParsedGuiOptions parseGuiOptions(const std::vector<std::string>& args) {
  ParsedGuiOptions parsed;
  // The table is bound to parsed.options, so values land there and the call returns just the error
  // text.
  parsed.error = cadoptions::parseArguments(guiOptionTable(parsed.options), args);
  return parsed;
}

std::string guiUsageText() {
  GuiOptions unused;
  return cadoptions::usageText(guiOptionTable(unused));
}

std::string guiVersionText() {
  return std::string("cadhost-gui ") + cadoptions::programVersion() + " (host API 2.5)\n";
}

}  // namespace cadgui
