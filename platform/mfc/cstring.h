// CString: the framework's UTF-16 text value, with printf-style formatting and UTF-8 conversion.
#pragma once

#include "platform/mfc/win_types.h"

#include <cstdarg>
#include <string>
#include <string_view>

// A UTF-16 text value. A null `const char16_t*` is taken as empty text. GetString() and the
// conversion to LPCWSTR never return null; the pointer stays valid until the text is changed or
// destroyed.
//
// Pass a CString to Format or any "..." function as GetString() (or (LPCWSTR)text): g++ passes a
// class object through "..." by hidden reference, so "%s" would read the object, not its text.
// -Wconditionally-supported reports such calls.
class CString {
 public:
  CString() = default;
  CString(const char16_t* text);  // NOLINT: implicit, as the framework's
  CString(const char16_t* text, int length);
  explicit CString(std::u16string_view text);
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  ~CString() = default;

  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(const char16_t* text);
  CString& operator=(char16_t unit);

  CString& operator+=(const CString& text);
  CString& operator+=(const char16_t* text);
  CString& operator+=(char16_t unit);

  LPCWSTR GetString() const { return m_text.c_str(); }
  operator LPCWSTR() const { return m_text.c_str(); }  // NOLINT
  int GetLength() const { return static_cast<int>(m_text.size()); }
  BOOL IsEmpty() const { return m_text.empty() ? TRUE : FALSE; }
  void Empty() { m_text.clear(); }
  // The code unit at `index`; 0 when out of range.
  char16_t GetAt(int index) const;

  // Replaces the text by the formatted result; see FormatWideV for the conversions.
  void Format(const char16_t* format, ...);
  void FormatV(const char16_t* format, va_list args);
  void AppendFormat(const char16_t* format, ...);

  // Ordinal comparison by code unit: < 0, 0 or > 0.
  int Compare(const char16_t* text) const;
  // Comparison ignoring the case of ASCII letters.
  int CompareNoCase(const char16_t* text) const;

  // A writable buffer of at least `minLength` code units plus the terminator; call ReleaseBuffer
  // afterwards (-1: the text ends at the first 0).
  LPWSTR GetBuffer(int minLength);
  void ReleaseBuffer(int newLength = -1);

  std::u16string_view View() const { return m_text; }
  // The text in UTF-8 (a lone surrogate becomes U+FFFD).
  std::string ToUtf8() const;
  // Text from UTF-8; invalid input becomes U+FFFD.
  static CString FromUtf8(std::string_view text);

 private:
  std::u16string m_text;
};

bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, const char16_t* b);
CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const char16_t* b);
CString operator+(const char16_t* a, const CString& b);
