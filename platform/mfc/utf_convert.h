// Conversion between the UTF-16 text of the framework and UTF-8 text at the operating-system
// boundary (paths, terminal).
#pragma once

#include <string>
#include <string_view>

// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD.
std::string ConvertUtf16ToUtf8(std::u16string_view text);

// UTF-8 to UTF-16. Each maximal invalid subsequence (a stray continuation byte, a truncated or
// overlong sequence, an encoded surrogate, a value above U+10FFFF) becomes one U+FFFD.
std::u16string ConvertUtf8ToUtf16(std::string_view text);
