// Single-quoted names for messages.
#include "platform/text/quoted.h"

#include "platform/text/utf_convert.h"

// Reserves room for the text and both quotes, then appends the three parts; the mixed-encoding
// forms convert before quoting, so malformed input shows as U+FFFD between the quotes.
std::string Quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  out += text;
  out += '\'';
  return out;
}

std::u16string Quoted(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + 2);
  out += u'\'';
  out += text;
  out += u'\'';
  return out;
}

std::string QuotedAsUtf8(std::u16string_view text) { return Quoted(ConvertUtf16ToUtf8(text)); }

std::u16string QuotedAsUtf16(std::string_view text) { return Quoted(ConvertUtf8ToUtf16(text)); }
