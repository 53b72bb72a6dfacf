// Where cadhost keeps a person's files: the XDG base directories.
#include "cadhost/shell/user_files.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

namespace cadshell {
namespace {

// Builds the paths as text from the environment and creates nothing. baseFolder takes the XDG
// variable only when it is absolute, falls back to HOME under the same condition, and gives
// nullopt when neither holds; the path functions add the program's own folder to that. Only
// startupScriptForProgram looks at the disk, to choose between the person's script and the
// installed one.
std::optional<std::string> baseFolder(const char* variable, const char* fallbackUnderHome) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return std::string(value);
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return std::nullopt;
  return std::string(home) + "/" + fallbackUnderHome;
}

}  // namespace

std::optional<std::string> historyFilePath() {
  const auto base = baseFolder("XDG_STATE_HOME", ".local/state");
  if (!base) return std::nullopt;
  return *base + "/cadhost/history";
}

std::optional<std::string> knownCommandsFilePath() {
  const auto base = baseFolder("XDG_STATE_HOME", ".local/state");
  if (!base) return std::nullopt;
  return *base + "/cadhost/module-commands";
}

std::optional<std::string> startupScriptPath() {
  const auto base = baseFolder("XDG_CONFIG_HOME", ".config");
  if (!base) return std::nullopt;
  return *base + "/cadhost/startup.scr";
}

std::optional<std::string> startupScriptForProgram() {
  const std::optional<std::string> own = startupScriptPath();
  std::error_code error;
  // With an error_code the check does not throw, and a failed one counts as no script.
  if (own && std::filesystem::exists(*own, error)) return own;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path installed =
        program.parent_path().parent_path() / "share" / "cadhost" / "startup.scr";
    // Only a program in a folder named bin qualifies: /opt/x/bin/cadhost leads to
    // /opt/x/share/cadhost/startup.scr.
    if (program.parent_path().filename() == "bin" &&
        std::filesystem::is_regular_file(installed, error))
      return installed.string();
  }
  return own;
}

}  // namespace cadshell
