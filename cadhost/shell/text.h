// Small UTF-16 text helpers of the shell: splitting into words, base names, menu numbers.
// ASCII case and white space (platform/text/ascii_text.h) and quoting (platform/text/quoted.h) are
// the platform's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cadshell {

// Splits at white space; a word in double quotes may hold spaces ("my file.dxf"). An unclosed
// quote ends at the end of the text.
std::vector<std::u16string> splitWords(std::u16string_view text);

// Splits off the first word: {"layer", "MESH 2"} from "layer  MESH 2" (the rest is trimmed).
std::pair<std::u16string_view, std::u16string_view> splitFirstWord(std::u16string_view text);

// The base name of a path: "Vantril.mnu" from "/opt/x/Vantril.mnu".
std::u16string baseName(std::u16string_view path);
// The base name without its last extension: "Vantril" from "/opt/x/Vantril.mnu".
std::u16string stem(std::u16string_view path);

// Appends each part in turn; `a + b + c` chains of u"..." and strings trip g++ 12's -Wrestrict.
template <typename... Parts>
void appendAll(std::u16string& out, const Parts&... parts) {
  (out.append(std::u16string_view(parts)), ...);
}

// A menu number as written: one to four decimal digits, nothing else ("10" of "P10", "1" of
// "pop1").
std::optional<int> parseNumber(std::u16string_view digits);

// Readable UTF-16 in messages: u"text" + number.
std::u16string toU16(std::string_view ascii);
std::u16string toU16(long long number);
// "1 entity", "3 entities": the count and the noun that fits it.
std::u16string plural(uint64_t count, std::u16string_view one, std::u16string_view many);

}  // namespace cadshell
