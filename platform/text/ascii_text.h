// Case and white space of ASCII, for texts that are ASCII where it matters: command, class, verb,
// registry and value names, typed answers. Other characters are left as they are and compare
// exactly.
#pragma once

#include <string>
#include <string_view>

char ToLowerAscii(char c);
char16_t ToLowerAscii(char16_t c);
char16_t ToUpperAscii(char16_t c);
std::string ToLowerAscii(std::string_view text);
std::string ToUpperAscii(std::string_view text);
std::u16string ToUpperAscii(std::u16string_view text);

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);
// -1, 0 or 1: code-unit order with ASCII letters lower-cased, as the C run time's _wcsicmp does.
int CompareIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);

// Space, tab, line feed, carriage return, vertical tab and form feed.
bool IsAsciiSpace(char16_t c);
// The text without the ASCII white space at either end.
std::string_view TrimAsciiSpace(std::string_view text);
std::u16string_view TrimAsciiSpace(std::u16string_view text);
