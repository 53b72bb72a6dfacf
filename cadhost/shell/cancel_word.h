// The answer that cancels the running prompt, as Ctrl-C does on a terminal.
#pragma once

#include <string_view>

namespace cadshell {

// "^C", as menu macros write a cancel; matched after trimming, in either case ("^c").
inline constexpr const char* kCancelWord = "^C";

bool isCancelWord(std::u16string_view answer);

}  // namespace cadshell
