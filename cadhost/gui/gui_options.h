// The command-line options of cadhost-gui: the shell's, less those of a terminal, and the
// window's own.
#pragma once

#include "cadhost/options/option_table.h"
#include "cadhost/shell/options.h"

#include <optional>
#include <string>
#include <vector>

namespace cadgui {

struct GuiOptions {
  cadshell::ShellOptions shell;
  std::optional<std::string> logFile;  // --log FILE: the command window's history, as it goes
};

struct ParsedGuiOptions {
  GuiOptions options;
  std::string error;  // empty on success
};

// cadhost-gui's option table, whose rows set `options`.
cadoptions::ProgramOptions guiOptionTable(GuiOptions& options);

// Parses argv[1..] once Qt has taken its own options out.
ParsedGuiOptions parseGuiOptions(const std::vector<std::string>& args);

// What --help and --version print.
std::string guiUsageText();
std::string guiVersionText();

}  // namespace cadgui
