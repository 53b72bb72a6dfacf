// The C run time's wide-text helpers: _wsplitpath, _wtoi and the bounded formatters.
#include "platform/mfc/win32.h"
#include "platform/text/format_wide.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

namespace {

// Splits paths, parses integers and formats wide text into buffers the caller supplies. Both copy
// helpers keep one unit for the terminator, so their capacity must be at least 1: with 0, the
// subtraction would wrap to a huge limit. CopyPart cuts silently, while CopyFitting reports the
// cut. The formatters let FormatWideV build the whole text first and copy it out afterwards.
void CopyPart(char16_t* out, std::size_t capacity, std::u16string_view part) {
  if (out == nullptr) return;
  const std::size_t n = std::min(part.size(), capacity - 1);
  std::copy_n(part.data(), n, out);
  out[n] = 0;
}

// Copies as much of `text` as fits and terminates it; false when it was cut.
bool CopyFitting(char16_t* buffer, std::size_t count, std::u16string_view text) {
  const std::size_t n = std::min(text.size(), count - 1);
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
  return n == text.size();
}

}  // namespace

void _wsplitpath(const char16_t* path, char16_t* drive, char16_t* dir, char16_t* fname,
                 char16_t* ext) {
  const std::u16string_view text = path != nullptr ? std::u16string_view(path) : u"";
  const std::size_t slash = text.rfind(u'/');
  const std::size_t nameStart = slash == std::u16string_view::npos ? 0 : slash + 1;
  const std::u16string_view last = text.substr(nameStart);
  // The dot is sought only after the last slash, so "/a.b/c" has no extension. "/a/b.c.txt" gives
  // "/a/", "b.c" and ".txt"; ".profile" gives an empty name and the extension ".profile".
  const std::size_t dot = last.rfind(u'.');
  const std::size_t extStart = dot == std::u16string_view::npos ? last.size() : dot;
  CopyPart(drive, _MAX_DRIVE, u"");
  CopyPart(dir, _MAX_DIR, text.substr(0, nameStart));
  CopyPart(fname, _MAX_FNAME, last.substr(0, extStart));
  CopyPart(ext, _MAX_EXT, last.substr(extStart));
}

int _wtoi(const char16_t* text) {
  if (text == nullptr) return 0;
  const char16_t* p = text;
  while (*p == u' ' || (*p >= u'\t' && *p <= u'\r')) ++p;
  bool negative = false;
  if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
  long long value = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    value = value * 10 + (*p - u'0');
    // Holding the value at INT_MAX + 1 keeps the next multiplication within long long however many
    // digits follow. The extra 1 lets "-2147483648" come out exact; the clamp below brings the
    // positive case back to INT_MAX.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// A cut result still leaves a terminated prefix: with count 4, "hello" stores "hel" and returns
// -1. A text that fits returns its length without the terminator.
int _vsnwprintf_s(char16_t* buffer, std::size_t count, const char16_t* format, va_list args) {
  if (buffer == nullptr || count == 0) return -1;
  const std::u16string text = FormatWideV(format, args);
  return CopyFitting(buffer, count, text) ? static_cast<int>(text.size()) : -1;
}

int swprintf_s(char16_t* buffer, std::size_t count, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = _vsnwprintf_s(buffer, count, format, args);
  va_end(args);
  return written;
}

int _vswprintf_unbounded(char16_t* buffer, const char16_t* format, va_list args) {
  if (buffer == nullptr) return -1;
  const std::u16string text = FormatWideV(format, args);
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  return static_cast<int>(text.size());
}
