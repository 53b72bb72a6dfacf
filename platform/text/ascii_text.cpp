// ASCII case folding and trimming.
#include "platform/text/ascii_text.h"

namespace {

// Folds, compares and trims text by ASCII rules alone, for char and char16_t alike. The templates
// hold lower-casing, equality and trimming once, and the public overloads choose the character
// type and pass their views on. No state or locale is involved, so a result depends on the
// arguments alone.
template <typename Char>
Char Lower(Char c) {
  return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

template <typename Char>
bool EqualsFolded(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  // Folding never changes a length, so unequal sizes settle it, and the loop may index b by a's
  // size.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

template <typename Char>
std::basic_string_view<Char> Trim(std::basic_string_view<Char> text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsAsciiSpace(text[begin])) ++begin;
  while (end > begin && IsAsciiSpace(text[end - 1])) --end;
  // The view points into the caller's text, which must outlive it; text of white space alone ends
  // with begin == end and gives an empty view.
  return text.substr(begin, end - begin);
}

}  // namespace

char ToLowerAscii(char c) { return Lower(c); }
char16_t ToLowerAscii(char16_t c) { return Lower(c); }
char16_t ToUpperAscii(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

std::string ToUpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::u16string ToUpperAscii(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = ToUpperAscii(c);
  return out;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) { return EqualsFolded(a, b); }
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  return EqualsFolded(a, b);
}

int CompareIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Folding to lower case puts u'_' (0x5F) before u'A', which is compared as 0x61.
    const char16_t x = Lower(a[i]);
    const char16_t y = Lower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // The shared units matched, so the shorter text sorts first: u"AB" against u"abc" gives -1.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool IsAsciiSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

std::string_view TrimAsciiSpace(std::string_view text) { return Trim(text); }
std::u16string_view TrimAsciiSpace(std::u16string_view text) { return Trim(text); }
