// How messages name a thing they are about: in single quotes, 'Vantril.mnu', 'C:\out.obj'.
#pragma once

#include <string>
#include <string_view>

// The text in single quotes, as it is: nothing inside is escaped.
std::string Quoted(std::string_view text);
std::u16string Quoted(std::u16string_view text);
// UTF-16 text named in a UTF-8 message, and UTF-8 text (a path) in a UTF-16 one.
std::string QuotedAsUtf8(std::u16string_view text);
std::u16string QuotedAsUtf16(std::string_view text);
