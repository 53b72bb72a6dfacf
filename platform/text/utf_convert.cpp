// Conversion between UTF-16 and UTF-8 with U+FFFD for anything invalid.
#include "platform/text/utf_convert.h"

#include <cstdint>

namespace {

// Converts between UTF-16 and UTF-8 by way of single code points: each direction decodes one, puts
// U+FFFD in place of a malformed one, and hands it to an appender that encodes it. The appenders
// check nothing, so the decoders must pass only valid code points. Malformed input neither stops a
// conversion nor is reported to the caller.
constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    // U+1F600 leaves 0xF600: its upper ten bits, 0x3D, give D83D and its lower ten, 0x200, give
    // DE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::string ConvertUtf16ToUtf8(std::u16string_view text) {
  std::string out;
  // Enough for ASCII only; other units can take up to three bytes, and the string then grows.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        const char32_t c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                           (static_cast<char32_t>(text[i + 1]) - 0xDC00);
        AppendUtf8(out, c);
        ++i;
      } else {
        // The unit after it is not consumed: D800 0041 gives U+FFFD, then "A".
        AppendUtf8(out, kReplacement);
      }
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

std::u16string ConvertUtf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Always enough, since no sequence yields more UTF-16 units than it has bytes.
  out.reserve(text.size());
  AppendUtf8AsUtf16(text, out);
  return out;
}

void AppendUtf8AsUtf16(std::string_view text, std::u16string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int extra = 0;
    char32_t c = 0;
    // The second byte's allowed range excludes overlongs, surrogates and values above U+10FFFF,
    // so an invalid sequence is cut at its maximal valid prefix.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2;
      c = b & 0x0F;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3;
      c = b & 0x07;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      AppendUtf16(out, kReplacement);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool valid = true;
    for (int k = 0; k < extra; ++k, ++j) {
      if (j >= n) {
        valid = false;
        break;
      }
      const unsigned char next = p[j];
      // Only the second byte has the narrowed range; later ones may be any continuation byte.
      const bool inRange = k == 0 ? (next >= low && next <= high) : IsContinuation(next);
      if (!inRange) {
        valid = false;
        break;
      }
      // Each byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      c = (c << 6) | (next & 0x3F);
    }
    if (valid) {
      AppendUtf16(out, c);
    } else {
      AppendUtf16(out, kReplacement);
    }
    // After a failure j is at the byte that did not fit, which is decoded anew as a possible lead:
    // E2 82 41 gives one U+FFFD, then "A". It is at least i + 1, so the loop always advances.
    i = j;
  }
}
