// Where cadhost keeps a person's files, as the XDG base directories say: the command history under
// $XDG_STATE_HOME with the commands of the modules loaded, the start-up script under
// $XDG_CONFIG_HOME.
#pragma once

#include <optional>
#include <string>

namespace cadshell {

// $XDG_STATE_HOME/cadhost/history, else ~/.local/state/cadhost/history; nullopt without a home.
// A relative XDG value is ignored: the base directories are absolute paths or nothing.
std::optional<std::string> historyFilePath();
// Beside the history: module-commands, where the commands of the modules loaded are noted.
std::optional<std::string> knownCommandsFilePath();
// $XDG_CONFIG_HOME/cadhost/startup.scr, else ~/.config/cadhost/startup.scr; nullopt without a
// home.
std::optional<std::string> startupScriptPath();
// The start-up script a session runs: the person's (startupScriptPath) when it exists, else the
// one installed with the program, PREFIX/share/cadhost/startup.scr beside PREFIX/bin (it loads the
// installed module), when that exists; else the person's path, where none is yet.
std::optional<std::string> startupScriptForProgram();

}  // namespace cadshell
