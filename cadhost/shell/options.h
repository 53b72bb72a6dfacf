// The command-line options of cadhost and their parsing.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cadshell {

struct ShellOptions {
  std::optional<std::string> drawing;  // DRAWING, opened before the first prompt
  std::vector<std::string> modules;    // --load, in the order given
  std::optional<std::string> script;   // --script FILE; standard input otherwise
  std::optional<std::string> vernum;   // --vernum TEXT; the runtime's default otherwise
  bool noMainWindow = false;           // --no-main-window
  bool showHelp = false;               // --help
  bool showVersion = false;            // --version
};

struct ParsedOptions {
  ShellOptions options;
  std::string error;  // empty on success, else e.g. "option '--load' needs a value"
};

// Parses argv[1..]. "--opt=value" and "--opt value" are both accepted; "--" ends the options.
ParsedOptions parseShellOptions(const std::vector<std::string>& args);

// What --help prints.
std::string usageText();
// What --version prints.
std::string versionText();

}  // namespace cadshell
