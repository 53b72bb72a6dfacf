// OdString: construction from wide and narrow text, comparison, and UTF-8 <-> UTF-16 conversion.
#include "host/od_string.h"

#include "platform/text/ascii_text.h"
#include "platform/text/utf_convert.h"

#include <algorithm>

constinit const OdString OdString::kEmpty;

const std::u16string& OdString::emptyText() {
  static const std::u16string empty;
  return empty;
}

void OdString::adopt(std::u16string&& text) {
  if (!text.empty()) m_data = new Shared{{1}, std::move(text)};
}

OdString::OdString(const char16_t* text) {
  if (text && *text) adopt(std::u16string(text));
}
OdString::OdString(std::u16string_view text) {
  if (!text.empty()) adopt(std::u16string(text));
}
OdString::OdString(std::u16string text) { adopt(std::move(text)); }

OdString::OdString(const char* text, int /*codePage*/) {
  if (!text) return;
  // ASCII maps to itself under every code page this host knows; the upper half is read as Latin-1.
  std::u16string wide;
  for (const char* p = text; *p; ++p)
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
  adopt(std::move(wide));
}

OdString OdString::fromUtf8(std::string_view utf8) { return OdString(ConvertUtf8ToUtf16(utf8)); }
std::string OdString::toUtf8() const { return ConvertUtf16ToUtf8(view()); }

int OdString::compare(const OdString& other) const {
  const int order = view().compare(other.view());
  return order < 0 ? -1 : (order == 0 ? 0 : 1);
}

int OdString::iCompare(const OdString& other) const {
  return CompareIgnoringAsciiCase(view(), other.view());
}

OdString& OdString::operator+=(const OdString& other) {
  if (!other.m_data) return *this;
  if (!m_data) return *this = other;
  // The only holder may change its text in place; a shared text is left as the others see it.
  if (m_data->holders.load(std::memory_order_acquire) == 1) {
    m_data->text += other.view();
    return *this;
  }
  std::u16string joined;
  joined.reserve(m_data->text.size() + other.m_data->text.size());
  joined.append(m_data->text).append(other.m_data->text);
  OdString(std::move(joined)).swap(*this);
  return *this;
}

// One UTF-8 codec serves the host and the framework: the platform library's.
