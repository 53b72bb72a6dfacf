// Text bound for a terminal, its control characters escaped.
#include "platform/text/terminal_text.h"

#include <cstdint>

namespace {

// Walks a string one UTF-8 sequence at a time and either copies the sequence whole or writes an
// ASCII escape for it. The escaper and the yes/no check share one decoder and the same control
// tests, so they agree on what needs escaping. Both test for length 0, a malformed byte, before
// they look at anything else.
constexpr char kHex[] = "0123456789abcdef";

void appendByteEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// The length of the well-formed UTF-8 sequence at `text[i]` (1 to 4), or 0 when it is not one.
size_t wellFormedLength(std::string_view text, size_t i) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = at(i);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 80-9F would spell a value that fits in two bytes; E0 A0 80 is U+0800, the first to need
    // three.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must come before the reads below, which would otherwise run past the end of a truncated
  // sequence.
  if (i + length > text.size()) return 0;
  if (at(i + 1) < low || at(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  return length;
}

bool isC0OrDelete(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// U+0080-U+009F, encoded as C2 80 - C2 9F.
bool isC1(std::string_view text, size_t i, size_t length) {
  // No lower bound is needed: a well-formed second byte is at least 0x80.
  return length == 2 && static_cast<unsigned char>(text[i]) == 0xC2 &&
         static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

}  // namespace

std::string EscapeControlCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    const size_t length = wellFormedLength(text, i);
    // Only one byte is consumed, so the next is judged afresh: E2 82 41 becomes \xe2\x82A.
    if (length == 0) {
      appendByteEscape(out, byte);
      ++i;
    } else if (length == 1 && isC0OrDelete(byte)) {
      if (byte == '\t') {
        out += "\\t";
      } else if (byte == '\n') {
        out += "\\n";
      } else if (byte == '\r') {
        out += "\\r";
      } else {
        appendByteEscape(out, byte);
      }
      ++i;
    } else if (isC1(text, i, length)) {
      const unsigned char code = static_cast<unsigned char>(text[i + 1]);
      out += "\\u00";
      out += kHex[code >> 4];
      out += kHex[code & 0xF];
      i += 2;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

bool IsPrintableText(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t length = wellFormedLength(text, i);
    if (length == 0 || (length == 1 && isC0OrDelete(static_cast<unsigned char>(text[i]))) ||
        isC1(text, i, length))
      return false;
    i += length;
  }
  return true;
}
