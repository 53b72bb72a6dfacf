// OdString: the host's text type, UTF-16 code units, with conversions from narrow text and to and
// from UTF-8 for the operating-system boundary.
#pragma once

#include "host/od_types.h"

#include <string>
#include <string_view>

// The code page the module passes for its ASCII command names. Bytes 0x00..0x7F map to themselves
// under every code page; the host reads bytes 0x80..0xFF as Latin-1 (U+0080..U+00FF) whatever the
// code page id.
constexpr int CP_ANSI_1252 = 45;

class ODHOST_API OdString {
 public:
  static const OdString kEmpty;

  OdString() = default;
  // Wide text up to its terminating zero; null gives the empty text.
  OdString(const char16_t* text);
  explicit OdString(std::u16string_view text);
  explicit OdString(std::u16string text);
  // Narrow single-byte text up to its terminating zero, decoded with the given code page id (see
  // CP_ANSI_1252 above); null gives the empty text.
  OdString(const char* text, int codePage);

  // UTF-8 at the operating-system boundary. Ill-formed bytes become U+FFFD; characters beyond the
  // BMP become surrogate pairs.
  static OdString fromUtf8(std::string_view utf8);
  // Well-formed surrogate pairs become one 4-byte sequence; an unpaired surrogate becomes U+FFFD.
  std::string toUtf8() const;

  // Never null; valid until the text is changed or destroyed.
  const char16_t* c_str() const { return m_text.c_str(); }
  std::u16string_view view() const { return m_text; }
  const std::u16string& str() const { return m_text; }
  int getLength() const { return static_cast<int>(m_text.size()); }
  bool isEmpty() const { return m_text.empty(); }

  // Code-unit order; iCompare folds ASCII letters only (command names are ASCII).
  int compare(const OdString& other) const;
  int iCompare(const OdString& other) const;

  friend bool operator==(const OdString& a, const OdString& b) { return a.m_text == b.m_text; }
  friend bool operator!=(const OdString& a, const OdString& b) { return a.m_text != b.m_text; }
  friend bool operator<(const OdString& a, const OdString& b) { return a.m_text < b.m_text; }
  friend bool operator==(const OdString& a, const char16_t* b) {
    return a.m_text == std::u16string_view(b ? b : u"");
  }
  friend bool operator!=(const OdString& a, const char16_t* b) { return !(a == b); }

  OdString& operator+=(const OdString& other) {
    m_text += other.m_text;
    return *this;
  }
  friend OdString operator+(OdString a, const OdString& b) { return a += b; }

 private:
  std::u16string m_text;
};
