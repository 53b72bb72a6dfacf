// Where cadhost keeps a person's files: the XDG base directories.
#include "cadhost/shell/user_files.h"

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>

namespace cadshell {
namespace {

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

}  // namespace cadshell
