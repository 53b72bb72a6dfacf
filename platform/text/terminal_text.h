// Text bound for a terminal: a name that holds control characters must not move the cursor, clear
// lines or change colours, and so hide what the program says (a file name with ESC [ 1 A may
// overwrite its own "failed" line).
#pragma once

#include <string>
#include <string_view>

// `text` with each control character written as an escape: C0 controls and DEL as "\xHH" (tab,
// line feed and carriage return as "\t", "\n", "\r"), the C1 controls U+0080-U+009F as "\u00HH",
// and each byte that is not part of well-formed UTF-8 as "\xHH", so a name in another encoding is
// shown byte for byte. Everything else, a backslash too, is kept as it is.
std::string EscapeControlCharacters(std::string_view text);

// True when `text` holds nothing that EscapeControlCharacters changes.
bool IsPrintableText(std::string_view text);
