// Small UTF-16 text helpers of the shell: splitting into words, base names, menu numbers.
#include "cadhost/shell/text.h"

#include "platform/text/ascii_text.h"

namespace cadshell {

// Cuts command text and paths into pieces by plain left-to-right scans, and builds short texts
// from counts. splitWords copies its words out, while splitFirstWord hands back views into the
// caller's text, which must outlive them. stem builds on baseName, and plural on toU16 and
// appendAll.
std::vector<std::u16string> splitWords(std::u16string_view text) {
  std::vector<std::u16string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsAsciiSpace(text[i])) ++i;
    if (i == text.size()) break;
    std::u16string word;
    // A quote counts only at the start of a word: ab"c d" gives ab"c and d", while "" gives one
    // empty word.
    if (text[i] == u'"') {
      ++i;
      while (i < text.size() && text[i] != u'"') word += text[i++];
      if (i < text.size()) ++i;  // the closing quote
    } else {
      while (i < text.size() && !IsAsciiSpace(text[i])) word += text[i++];
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::pair<std::u16string_view, std::u16string_view> splitFirstWord(std::u16string_view text) {
  text = TrimAsciiSpace(text);
  size_t end = 0;
  while (end < text.size() && !IsAsciiSpace(text[end])) ++end;
  return {text.substr(0, end), TrimAsciiSpace(text.substr(end))};
}

std::u16string baseName(std::u16string_view path) {
  const auto slash = path.find_last_of(u'/');
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

std::u16string stem(std::u16string_view path) {
  std::u16string name = baseName(path);
  const auto dot = name.find_last_of(u'.');
  // A leading dot belongs to the name, so .cadrc stays whole; a.tar.gz gives a.tar.
  if (dot != std::u16string::npos && dot > 0) name.resize(dot);
  return name;
}

std::optional<int> parseNumber(std::u16string_view digits) {
  // With four digits at most the value stays within 9999, so the int cannot overflow.
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  int value = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
  }
  return value;
}

// Widens each char by itself without decoding UTF-8, so the input must be ASCII.
std::u16string toU16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::u16string toU16(long long number) { return toU16(std::to_string(number)); }

std::u16string plural(uint64_t count, std::u16string_view one, std::u16string_view many) {
  std::u16string text = toU16(std::to_string(count));
  appendAll(text, u" ", count == 1 ? one : many);
  return text;
}

}  // namespace cadshell
