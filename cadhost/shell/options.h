// The command-line options of cadhost and their parsing.
#pragma once

#include "cadhost/options/option_table.h"

#include <optional>
#include <string>
#include <vector>

namespace cadshell {

struct ShellOptions {
  std::optional<std::string> drawing;  // DRAWING, opened before the first prompt
  std::vector<std::string> modules;    // --load, in the order given
  std::optional<std::string> script;   // --script FILE; standard input otherwise
  std::optional<std::string> vernum;   // --vernum TEXT; the runtime's default otherwise
  std::optional<int> jobs;             // --jobs N; VANTRIL_JOBS or every processor otherwise
  bool noMainWindow = false;           // --no-main-window
  bool noStartup = false;              // --no-startup: the start-up script is not run
  bool keepGoing = false;              // --keep-going: a script runs on after a failed command
  // Not options: the person's own files, which main takes from the XDG folders (user_files.h);
  // unset (as in tests of the library) they are not used.
  std::optional<std::string> startupScript;      // run before the first prompt when it exists
  std::optional<std::string> knownCommandsFile;  // which module gave which command, kept
  bool showHelp = false;                         // --help
  bool showVersion = false;                      // --version
};

struct ParsedOptions {
  ShellOptions options;
  std::string error;  // empty on success, else e.g. "option '--load' needs a value"
};

// cadhost's option table, whose rows set `options`; cadhost-gui takes most of its rows.
cadoptions::ProgramOptions shellOptionTable(ShellOptions& options);

// Parses argv[1..]. "--opt=value" and "--opt value" are both accepted; "--" ends the options.
ParsedOptions parseShellOptions(const std::vector<std::string>& args);

// The worker thread count to run with: --jobs when given, else `environmentJobs` (the value of
// VANTRIL_JOBS, null when unset), else 0 for the machine's default. False with `error` set, e.g.
// "VANTRIL_JOBS must be a number of threads from 1 to 256, not 'many'", when the variable is set
// but not a thread count (an empty value counts as unset).
bool resolveJobs(const ShellOptions& options, const char* environmentJobs, int& jobs,
                 std::string& error);

// What --help prints.
std::string usageText();
// What --version prints.
std::string versionText();

}  // namespace cadshell
