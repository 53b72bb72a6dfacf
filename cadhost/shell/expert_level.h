// The host variable EXPERT: at 2 or more the shell answers confirmations with Yes, as CAD
// programs do.
#pragma once

#include <optional>
#include <string_view>

namespace cadshell {

// What SETVAR EXPERT takes, as "?" and its refusal say it.
inline constexpr std::u16string_view kExpertValues = u"a whole number from 0 to 5";

// A level as typed: a whole number from 0 to 5 (white space around it allowed), else nullopt.
std::optional<int> parseExpertLevel(std::u16string_view text);
// The host variable EXPERT as a level; 0 when it is unset or no level.
int expertLevel();

}  // namespace cadshell
