// UTF-16 <-> UTF-8 conversion at the shell's boundary with the terminal, files and paths.
#pragma once

#include <string>
#include <string_view>

namespace cadshell {

// Unpaired surrogates become U+FFFD, so the terminal never sees malformed UTF-8.
std::string toUtf8(std::u16string_view text);
// Malformed or overlong sequences become U+FFFD each; code points above U+FFFF become pairs.
std::u16string fromUtf8(std::string_view text);

}  // namespace cadshell
