// UTF-16 <-> UTF-8 at the shell's boundary with the terminal, files and paths: the host's
// conversions, under the shell's names.
#pragma once

#include "host/od_string.h"

#include <string>
#include <string_view>

namespace cadshell {

// Unpaired surrogates become U+FFFD, so the terminal never sees malformed UTF-8.
inline std::string toUtf8(std::u16string_view text) { return odUtf16ToUtf8(text); }
// Ill-formed bytes become U+FFFD; characters beyond the BMP become surrogate pairs.
inline std::u16string fromUtf8(std::string_view text) { return odUtf8ToUtf16(text); }

}  // namespace cadshell
