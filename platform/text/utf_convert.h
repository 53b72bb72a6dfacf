// Conversion between the UTF-16 text of the framework and host and UTF-8 text at the
// operating-system boundary (paths, terminal) and in drawings. The one UTF-8 decoder of the
// process: the DXF reader, the shell and the framework all read malformed bytes alike, so a name
// shown with replacement characters can be typed back and found.
#pragma once

#include <string>
#include <string_view>

// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD.
std::string ConvertUtf16ToUtf8(std::u16string_view text);

// UTF-8 to UTF-16. Each maximal invalid subsequence (a stray continuation byte, a truncated or
// overlong sequence, an encoded surrogate, a value above U+10FFFF) becomes one U+FFFD.
std::u16string ConvertUtf8ToUtf16(std::string_view text);
// The same decoding appended to `out`, for callers that reuse one buffer.
void AppendUtf8AsUtf16(std::string_view text, std::u16string& out);
