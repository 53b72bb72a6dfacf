// The host variables that belong to the view: PERSPECTIVE (0: parallel projection, 1:
// perspective) lives in the view state itself, so that PNGOUT and a window's view, which draw
// from that state, agree with what GETVAR says.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cadshell {

class Shell;

bool isViewVariable(std::u16string_view name);
// The variable's value ("0" or "1"); nullopt when `name` is no view variable.
std::optional<std::u16string> viewVariable(Shell& shell, std::u16string_view name);
// Sets a view variable; a value it does not take is the shell's error. Only for names that
// isViewVariable takes.
void setViewVariable(Shell& shell, std::u16string_view value);

}  // namespace cadshell
