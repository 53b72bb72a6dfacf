// OdString: construction from wide and narrow text, comparison, and UTF-8 <-> UTF-16 conversion.
#include "host/od_string.h"

#include <algorithm>

const OdString OdString::kEmpty;

OdString::OdString(const char16_t* text) : m_text(text ? text : u"") {}
OdString::OdString(std::u16string_view text) : m_text(text) {}
OdString::OdString(std::u16string text) : m_text(std::move(text)) {}

OdString::OdString(const char* text, int /*codePage*/) {
  if (!text) return;
  // ASCII maps to itself under every code page this host knows; the upper half is read as Latin-1.
  for (const char* p = text; *p; ++p) m_text.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
}

OdString OdString::fromUtf8(std::string_view utf8) { return OdString(odUtf8ToUtf16(utf8)); }
std::string OdString::toUtf8() const { return odUtf16ToUtf8(m_text); }

int OdString::compare(const OdString& other) const { return m_text.compare(other.m_text) < 0 ? -1 : (m_text == other.m_text ? 0 : 1); }

static char16_t foldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

int OdString::iCompare(const OdString& other) const {
  const size_t n = std::min(m_text.size(), other.m_text.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t a = foldAscii(m_text[i]), b = foldAscii(other.m_text[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (m_text.size() == other.m_text.size()) return 0;
  return m_text.size() < other.m_text.size() ? -1 : 1;
}

static void appendUtf8(std::string& out, char32_t c) {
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

std::string odUtf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      appendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      appendUtf8(out, 0xFFFD);  // unpaired surrogate
    } else {
      appendUtf8(out, c);
    }
  }
  return out;
}

std::u16string odUtf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    char32_t c;
    size_t len;
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      c = b & 0x1F, len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      c = b & 0x0F, len = 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
      c = b & 0x07, len = 4;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    size_t k = 1;
    for (; k < len && i + k < n && (s[i + k] & 0xC0) == 0x80; ++k) c = (c << 6) | (s[i + k] & 0x3F);
    const bool overlong = (len == 3 && c < 0x800) || (len == 4 && c < 0x10000);
    if (k < len || overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(0xFFFD);
      i += std::max<size_t>(k, 1);  // skip the lead byte and the continuation bytes seen
      continue;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += len;
  }
  return out;
}
