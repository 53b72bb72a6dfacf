// Where cadhost keeps a person's files, as the XDG base directories say: the command history under
// $XDG_STATE_HOME, the start-up script under $XDG_CONFIG_HOME.
#pragma once

#include <optional>
#include <string>

namespace cadshell {

// $XDG_STATE_HOME/cadhost/history, else ~/.local/state/cadhost/history; nullopt without a home.
// A relative XDG value is ignored: the base directories are absolute paths or nothing.
std::optional<std::string> historyFilePath();
// $XDG_CONFIG_HOME/cadhost/startup.scr, else ~/.config/cadhost/startup.scr; nullopt without a
// home.
std::optional<std::string> startupScriptPath();

}  // namespace cadshell
