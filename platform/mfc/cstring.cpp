// CString: the framework's UTF-16 text value.
#include "platform/mfc/cstring.h"

#include "platform/text/ascii_text.h"
#include "platform/text/format_wide.h"
#include "platform/text/utf_convert.h"

#include <algorithm>

namespace {

// A null pointer becomes an empty view, because building a string_view from null is undefined
// behaviour. Other text is measured by scanning to its first 0.
std::u16string_view ViewOf(const char16_t* text) {
  return text != nullptr ? std::u16string_view(text) : std::u16string_view();
}

}  // namespace

CString::CString(const char16_t* text) : m_text(ViewOf(text)) {}

// Takes exactly `length` units, so a 0 inside them is kept and the caller must have that many
// readable. Null text, or a zero or negative length, leaves the string empty.
CString::CString(const char16_t* text, int length) {
  if (text != nullptr && length > 0) m_text.assign(text, static_cast<std::size_t>(length));
}

CString::CString(std::u16string_view text) : m_text(text) {}

CString& CString::operator=(const char16_t* text) {
  m_text.assign(ViewOf(text));  // safe when `text` points into this string
  return *this;
}

CString& CString::operator=(char16_t unit) {
  m_text.assign(1, unit);
  return *this;
}

CString& CString::operator+=(const CString& text) {
  m_text.append(text.m_text);
  return *this;
}

CString& CString::operator+=(const char16_t* text) {
  m_text.append(ViewOf(text));
  return *this;
}

CString& CString::operator+=(char16_t unit) {
  m_text.push_back(unit);
  return *this;
}

char16_t CString::GetAt(int index) const {
  // An index equal to the length is already out of range, so a returned 0 can mean either that or
  // a stored 0 unit.
  return index >= 0 && static_cast<std::size_t>(index) < m_text.size() ? m_text[index] : 0;
}

void CString::Format(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::FormatV(const char16_t* format, va_list args) {
  // Arguments may point into this string, so format first and assign afterwards.
  std::u16string text = FormatWideV(format, args);
  m_text = std::move(text);
}

void CString::AppendFormat(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  // The result is complete before m_text changes, so an argument may be this string's own
  // GetString().
  std::u16string text = FormatWideV(format, args);
  va_end(args);
  m_text += text;
}

int CString::Compare(const char16_t* text) const {
  // The whole of m_text takes part, but `text` ends at its first 0, so a string holding an
  // embedded 0 compares greater than the same text cut there.
  const int c = std::u16string_view(m_text).compare(ViewOf(text));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CString::CompareNoCase(const char16_t* text) const {
  return CompareIgnoringAsciiCase(m_text, ViewOf(text));
}

LPWSTR CString::GetBuffer(int minLength) {
  // The buffer only grows, and added units are 0. "abc" with minLength 10 has length 10 until
  // ReleaseBuffer() finds the 0 at index 3 and cuts it back to 3.
  if (minLength > 0 && static_cast<std::size_t>(minLength) > m_text.size())
    m_text.resize(static_cast<std::size_t>(minLength));
  return m_text.data();
}

void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    // The search covers only the string's own units; without a 0 among them the length stays as it
    // is.
    const std::size_t end = m_text.find(u'\0');
    if (end != std::u16string::npos) m_text.resize(end);
  } else if (static_cast<std::size_t>(newLength) <= m_text.size()) {
    // A length beyond the current size is ignored instead of growing the text.
    m_text.resize(static_cast<std::size_t>(newLength));
  }
}

std::string CString::ToUtf8() const { return ConvertUtf16ToUtf8(m_text); }

CString CString::FromUtf8(std::string_view text) { return CString(ConvertUtf8ToUtf16(text)); }

bool operator==(const CString& a, const CString& b) { return a.View() == b.View(); }

// A null `b` equals an empty string, since Compare reads null as empty text.
bool operator==(const CString& a, const char16_t* b) { return a.Compare(b) == 0; }

CString operator+(const CString& a, const CString& b) {
  CString result(a);
  result += b;
  return result;
}

CString operator+(const CString& a, const char16_t* b) {
  CString result(a);
  result += b;
  return result;
}

CString operator+(const char16_t* a, const CString& b) {
  CString result(a);
  result += b;
  return result;
}
