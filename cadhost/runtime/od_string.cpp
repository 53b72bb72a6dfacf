// OdString: construction from wide and narrow text, comparison, and UTF-8 <-> UTF-16 conversion.
#include "host/od_string.h"

#include "platform/mfc/ascii_text.h"
#include "platform/mfc/utf_convert.h"

#include <algorithm>

const OdString OdString::kEmpty;

OdString::OdString(const char16_t* text) : m_text(text ? text : u"") {}
OdString::OdString(std::u16string_view text) : m_text(text) {}
OdString::OdString(std::u16string text) : m_text(std::move(text)) {}

OdString::OdString(const char* text, int /*codePage*/) {
  if (!text) return;
  // ASCII maps to itself under every code page this host knows; the upper half is read as Latin-1.
  for (const char* p = text; *p; ++p)
    m_text.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
}

OdString OdString::fromUtf8(std::string_view utf8) { return OdString(ConvertUtf8ToUtf16(utf8)); }
std::string OdString::toUtf8() const { return ConvertUtf16ToUtf8(m_text); }

int OdString::compare(const OdString& other) const {
  return m_text.compare(other.m_text) < 0 ? -1 : (m_text == other.m_text ? 0 : 1);
}

int OdString::iCompare(const OdString& other) const {
  return CompareIgnoringAsciiCase(m_text, other.m_text);
}

// One UTF-8 codec serves the host and the framework: the platform library's.
