// What SETVAR and GETVAR ask for a variable's name.
#pragma once

#include <string_view>

namespace cadshell {

inline constexpr std::u16string_view kVariableNames = u"a host variable: _VERNUM or EXPERT";

}  // namespace cadshell
