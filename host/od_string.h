// OdString: the host's text type, UTF-16 code units, with conversions from narrow text and to and
// from UTF-8 for the operating-system boundary.
#pragma once

#include "host/od_types.h"

#include <atomic>
#include <string>
#include <string_view>
#include <utility>

// The code page the module passes for its ASCII command names. Bytes 0x00..0x7F map to themselves
// under every code page; the host reads bytes 0x80..0xFF as Latin-1 (U+0080..U+00FF) whatever the
// code page id.
constexpr int CP_ANSI_1252 = 45;

// Copies share one immutable, reference-counted text: copying or assigning is a counter
// increment, never an allocation, so a class name or a command name handed out by value costs
// nothing per call. A change (+=) gives the string a text of its own unless it is the only holder.
// The counter is atomic: strings of one text may be copied and dropped on several threads.
class ODHOST_API OdString {
 public:
  static const OdString kEmpty;

  constexpr OdString() = default;
  // Wide text up to its terminating zero; null gives the empty text.
  OdString(const char16_t* text);
  explicit OdString(std::u16string_view text);
  explicit OdString(std::u16string text);
  // Narrow single-byte text up to its terminating zero, decoded with the given code page id (see
  // CP_ANSI_1252 above); null gives the empty text.
  OdString(const char* text, int codePage);

  OdString(const OdString& other) noexcept : m_data(other.m_data) { hold(); }
  OdString(OdString&& other) noexcept : m_data(std::exchange(other.m_data, nullptr)) {}
  OdString& operator=(const OdString& other) noexcept {
    OdString(other).swap(*this);
    return *this;
  }
  OdString& operator=(OdString&& other) noexcept {
    OdString(std::move(other)).swap(*this);
    return *this;
  }
  ~OdString() { drop(); }
  void swap(OdString& other) noexcept { std::swap(m_data, other.m_data); }

  // UTF-8 at the operating-system boundary. Ill-formed bytes become U+FFFD; characters beyond the
  // BMP become surrogate pairs.
  static OdString fromUtf8(std::string_view utf8);
  // Well-formed surrogate pairs become one 4-byte sequence; an unpaired surrogate becomes U+FFFD.
  std::string toUtf8() const;

  // Never null; valid until the text is changed or destroyed.
  const char16_t* c_str() const { return m_data ? m_data->text.c_str() : u""; }
  std::u16string_view view() const {
    return m_data ? std::u16string_view(m_data->text) : std::u16string_view();
  }
  const std::u16string& str() const { return m_data ? m_data->text : emptyText(); }
  int getLength() const { return m_data ? static_cast<int>(m_data->text.size()) : 0; }
  bool isEmpty() const { return m_data == nullptr; }

  // Code-unit order; iCompare folds ASCII letters only (command names are ASCII).
  int compare(const OdString& other) const;
  int iCompare(const OdString& other) const;

  friend bool operator==(const OdString& a, const OdString& b) {
    return a.m_data == b.m_data || a.view() == b.view();
  }
  friend bool operator!=(const OdString& a, const OdString& b) { return !(a == b); }
  friend bool operator<(const OdString& a, const OdString& b) { return a.view() < b.view(); }
  friend bool operator==(const OdString& a, const char16_t* b) {
    return a.view() == std::u16string_view(b ? b : u"");
  }
  friend bool operator!=(const OdString& a, const char16_t* b) { return !(a == b); }

  OdString& operator+=(const OdString& other);
  friend OdString operator+(OdString a, const OdString& b) { return a += b; }

 private:
  // One text and the number of strings holding it. Never empty: the empty text is no block at all.
  struct Shared {
    std::atomic<long> holders;
    std::u16string text;
  };

  // Takes the text; an empty one becomes no block.
  void adopt(std::u16string&& text);
  void hold() const noexcept {
    if (m_data) m_data->holders.fetch_add(1, std::memory_order_relaxed);
  }
  void drop() noexcept {
    if (m_data && m_data->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete m_data;
    m_data = nullptr;
  }
  static const std::u16string& emptyText();

  Shared* m_data = nullptr;
};
