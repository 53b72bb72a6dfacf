// printf-style formatting of UTF-16 text.
#include "platform/text/format_wide.h"

#include "platform/text/utf_convert.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// Formats UTF-16 text from a printf-style format and a variable argument list. FormatWideV scans
// the format once, collects flags, width and precision of each conversion in a Spec, reads the
// argument in the type its length modifier names, and passes it to the integer, float or text
// branch. These end in AppendPadded, which alone applies the width. Arguments are taken strictly
// in format order, star widths and precisions before the value, so a read of the wrong type would
// spoil the ones after it.
struct Spec {
  bool left = false;
  bool zero = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  int width = 0;
  int precision = -1;  // -1: none given
};

// The integer conversions use this to pick the argument type. Text conversions look at wideText
// instead, and floating-point ones read a double whatever the modifier.
enum class Length { None, Char, Short, Long, LongLong, Size, Max, PtrDiff };

// Pads `body` (sign or prefix already split off) to the width.
void AppendPadded(std::u16string& out, std::u16string_view prefix, std::u16string_view body,
                  const Spec& spec, bool zeroPadAllowed) {
  const std::size_t length = prefix.size() + body.size();
  const std::size_t width = spec.width > 0 ? static_cast<std::size_t>(spec.width) : 0;
  const std::size_t pad = width > length ? width - length : 0;
  // With width 6, prefix "-" and body "42" the pad is 3: "-42   " when left-aligned, "-00042" with
  // zeros, "   -42" otherwise. Left alignment is tested first, so it overrides the zero flag, and
  // zeros go after the sign.
  if (spec.left) {
    out.append(prefix);
    out.append(body);
    out.append(pad, u' ');
  } else if (spec.zero && zeroPadAllowed) {
    out.append(prefix);
    out.append(pad, u'0');
    out.append(body);
  } else {
    out.append(pad, u' ');
    out.append(prefix);
    out.append(body);
  }
}

// Appends the ASCII digits of `text`, letters upper-cased when `upper` (%X, %E, %G, ...).
void AppendDigits(std::u16string& body, std::string_view text, bool upper) {
  for (char c : text) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    body.push_back(static_cast<unsigned char>(c));
  }
}

// The sign shown before a number: "-", or "+" / " " when the flags ask for one, or nothing.
std::u16string_view SignOf(bool negative, const Spec& spec) {
  if (negative) return u"-";
  if (spec.plus) return u"+";
  if (spec.space) return u" ";
  return {};
}

void AppendInteger(std::u16string& out, const Spec& spec, bool negative, std::uint64_t magnitude,
                   int base, bool upper, std::u16string_view basePrefix) {
  // Room for any 64-bit value in the bases used here; octal is the longest with 22 digits.
  char digits[72];
  auto result = std::to_chars(digits, digits + sizeof digits, magnitude, base);
  std::u16string body;
  std::string_view text(digits, static_cast<std::size_t>(result.ptr - digits));
  // An explicit precision of 0 prints the value 0 as no digits at all; sign and padding still
  // apply.
  if (spec.precision == 0 && magnitude == 0) text = {};
  // Precision is a minimum digit count: %.5d of 42 gives 00042, and longer numbers are not cut.
  if (spec.precision > static_cast<int>(text.size()))
    body.append(static_cast<std::size_t>(spec.precision) - text.size(), u'0');
  AppendDigits(body, text, upper);
  std::u16string prefix(SignOf(negative, spec));
  if (magnitude != 0) prefix.append(basePrefix);
  // A given precision already fixes the digit count, so it turns zero padding off: %06.3d of 7
  // gives three spaces and 007.
  AppendPadded(out, prefix, body, spec, spec.precision < 0);
}

void AppendFloat(std::u16string& out, const Spec& spec, double value, char conversion) {
  const bool upper = conversion >= 'A' && conversion <= 'Z';
  const char lower = static_cast<char>(upper ? conversion - 'A' + 'a' : conversion);
  // Negative zero compares equal to 0, so its sign has to come from signbit; a NaN fails both
  // tests and gets no minus sign.
  const bool negative = value < 0 || (value == 0 && std::signbit(value));
  const double magnitude = negative ? -value : value;
  std::string text;
  bool finite = true;
  if (value != value) {
    text = "nan";
    finite = false;
  } else if (magnitude > 1.7976931348623157e308) {
    text = "inf";
    finite = false;
  } else {
    const int precision = spec.precision < 0 ? 6 : spec.precision;
    std::chars_format format = lower == 'e'   ? std::chars_format::scientific
                               : lower == 'f' ? std::chars_format::fixed
                                              : std::chars_format::general;
    // The largest double has 309 digits before the point in fixed form, so 400 characters beyond
    // the precision hold every format and to_chars cannot run out of room.
    std::string buffer(static_cast<std::size_t>(precision) + 400, '\0');
    // For %g a precision of 0 counts as 1 significant digit.
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, format,
                                lower == 'g' && precision == 0 ? 1 : precision);
    text.assign(buffer.data(), result.ptr);
  }
  std::u16string body;
  AppendDigits(body, text, upper);
  AppendPadded(out, SignOf(negative, spec), body, spec, finite);
}

std::uint64_t ReadUnsigned(va_list& args, Length length) {
  switch (length) {
    case Length::Char:
      // Variable arguments narrower than int arrive promoted, so they are read at int size and
      // then cut down: %hhu of 300 gives 44.
      return static_cast<unsigned char>(va_arg(args, unsigned int));
    case Length::Short:
      return static_cast<unsigned short>(va_arg(args, unsigned int));
    case Length::Long:
      return va_arg(args, unsigned long);
    case Length::LongLong:
      return va_arg(args, unsigned long long);
    case Length::Size:
      return va_arg(args, std::size_t);
    case Length::Max:
      return va_arg(args, std::uintmax_t);
    case Length::PtrDiff:
      return static_cast<std::uint64_t>(va_arg(args, std::ptrdiff_t));
    case Length::None:
      break;
  }
  return va_arg(args, unsigned int);
}

std::int64_t ReadSigned(va_list& args, Length length) {
  switch (length) {
    case Length::Char:
      // The narrowing brings the sign back: %hhd of 200 gives -56.
      return static_cast<signed char>(va_arg(args, int));
    case Length::Short:
      return static_cast<short>(va_arg(args, int));
    case Length::Long:
      return va_arg(args, long);
    case Length::LongLong:
      return va_arg(args, long long);
    case Length::Size:
      return static_cast<std::int64_t>(va_arg(args, std::size_t));
    case Length::Max:
      return va_arg(args, std::intmax_t);
    case Length::PtrDiff:
      return va_arg(args, std::ptrdiff_t);
    case Length::None:
      break;
  }
  return va_arg(args, int);
}

// Reads a decimal number of at most a few digits; stops growing at a sane bound.
int ReadNumber(const char16_t*& p) {
  int value = 0;
  while (*p >= u'0' && *p <= u'9') {
    // Digits past the bound are still consumed but dropped, so 1234567 reads as 123456 and the int
    // cannot overflow. Without digits the result is 0, which makes "%.f" mean precision 0.
    if (value < 100000) value = value * 10 + (*p - u'0');
    ++p;
  }
  return value;
}

std::size_t LimitUnits(std::u16string_view text, int precision) {
  // After this return n is below the size, so text[n] in the surrogate test is in range.
  if (precision < 0 || static_cast<std::size_t>(precision) >= text.size()) return text.size();
  std::size_t n = static_cast<std::size_t>(precision);
  // Never cut a surrogate pair in half.
  if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF && text[n] >= 0xDC00 &&
      text[n] <= 0xDFFF)
    --n;
  return n;
}

}  // namespace

std::u16string FormatWideV(const char16_t* format, va_list argsIn) {
  std::u16string out;
  if (format == nullptr) return out;
  va_list args;
  // Working on a copy leaves the caller's list to the caller. It also gives the Read functions a
  // real va_list to bind to, since a parameter of that type decays to a pointer where va_list is
  // an array.
  va_copy(args, argsIn);
  const char16_t* p = format;
  while (*p != 0) {
    if (*p != u'%') {
      out.push_back(*p++);
      continue;
    }
    // Keeps the position of the '%', so that an unknown conversion can be copied out whole.
    const char16_t* start = p++;
    if (*p == u'%') {
      out.push_back(u'%');
      ++p;
      continue;
    }
    Spec spec;
    for (;; ++p) {
      if (*p == u'-')
        spec.left = true;
      else if (*p == u'0')
        spec.zero = true;
      else if (*p == u'+')
        spec.plus = true;
      else if (*p == u' ')
        spec.space = true;
      else if (*p == u'#')
        spec.alternate = true;
      else
        break;
    }
    if (*p == u'*') {
      int w = va_arg(args, int);
      if (w < 0) {
        spec.left = true;
        // INT_MIN has no positive counterpart in int, so negating it would overflow.
        w = w == INT_MIN ? INT_MAX : -w;
      }
      spec.width = w > 100000 ? 100000 : w;
      ++p;
    } else {
      spec.width = ReadNumber(p);
    }
    if (*p == u'.') {
      ++p;
      if (*p == u'*') {
        int prec = va_arg(args, int);
        // A negative star precision counts as none given, so the conversion's default applies.
        spec.precision = prec < 0 ? -1 : (prec > 100000 ? 100000 : prec);
        ++p;
      } else {
        spec.precision = ReadNumber(p);
      }
    }
    Length length = Length::None;
    bool wideText = true;
    if (*p == u'h') {
      ++p;
      length = Length::Short;
      // A single h also marks %hs and %hc as narrow.
      wideText = false;
      if (*p == u'h') {
        length = Length::Char;
        ++p;
      }
    } else if (*p == u'l') {
      ++p;
      length = Length::Long;
      if (*p == u'l') {
        length = Length::LongLong;
        ++p;
      }
    } else if (*p == u'I' && p[1] == u'6' && p[2] == u'4') {
      p += 3;
      length = Length::LongLong;
    } else if (*p == u'z') {
      ++p;
      length = Length::Size;
    } else if (*p == u'j') {
      ++p;
      length = Length::Max;
    } else if (*p == u't') {
      ++p;
      length = Length::PtrDiff;
    }
    char16_t conversion = *p;
    // In the wide printf family %S and %C take narrow text and a narrow character.
    if (conversion == u'S' || conversion == u'C') {
      wideText = false;
      conversion = conversion == u'S' ? u's' : u'c';
    }
    switch (conversion) {
      case u'd':
      case u'i': {
        const std::int64_t v = ReadSigned(args, length);
        // Subtracting in unsigned arithmetic gives the magnitude even of the lowest value, 2^63,
        // which a signed negation could not hold.
        const std::uint64_t magnitude =
            v < 0 ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(v)
                  : static_cast<std::uint64_t>(v);
        AppendInteger(out, spec, v < 0, magnitude, 10, false, u"");
        break;
      }
      case u'u':
        spec.plus = spec.space = false;  // sign flags belong to signed conversions
        AppendInteger(out, spec, false, ReadUnsigned(args, length), 10, false, u"");
        break;
      case u'o':
        spec.plus = spec.space = false;
        AppendInteger(out, spec, false, ReadUnsigned(args, length), 8, false,
                      spec.alternate ? u"0" : u"");
        break;
      case u'x':
        spec.plus = spec.space = false;
        AppendInteger(out, spec, false, ReadUnsigned(args, length), 16, false,
                      spec.alternate ? u"0x" : u"");
        break;
      case u'X':
        spec.plus = spec.space = false;
        AppendInteger(out, spec, false, ReadUnsigned(args, length), 16, true,
                      spec.alternate ? u"0X" : u"");
        break;
      case u'p': {
        const auto v = reinterpret_cast<std::uintptr_t>(va_arg(args, void*));
        Spec pointerSpec = spec;
        // Replaces any given precision, so pointers print at full width: 0x1A2B becomes
        // 0000000000001A2B where pointers have 8 bytes.
        pointerSpec.precision = static_cast<int>(2 * sizeof(void*));
        AppendInteger(out, pointerSpec, false, v, 16, true, u"");
        break;
      }
      case u'c': {
        const unsigned int v = va_arg(args, unsigned int);
        // Going through unsigned char keeps a negative narrow character within 0 to 0xFF instead
        // of extending its sign.
        const char16_t unit = wideText ? static_cast<char16_t>(v)
                                       : static_cast<char16_t>(static_cast<unsigned char>(v));
        AppendPadded(out, u"", std::u16string_view(&unit, 1), spec, false);
        break;
      }
      case u's': {
        if (wideText) {
          const char16_t* s = va_arg(args, const char16_t*);
          std::u16string_view text = s != nullptr ? std::u16string_view(s) : u"(null)";
          AppendPadded(out, u"", text.substr(0, LimitUnits(text, spec.precision)), spec, false);
        } else {
          const char* s = va_arg(args, const char*);
          // Converted before the limit is applied, so precision counts UTF-16 units here too, not
          // UTF-8 bytes.
          const std::u16string text = ConvertUtf8ToUtf16(s != nullptr ? s : "(null)");
          AppendPadded(out, u"",
                       std::u16string_view(text).substr(0, LimitUnits(text, spec.precision)), spec,
                       false);
        }
        break;
      }
      case u'e':
      case u'E':
      case u'f':
      case u'F':
      case u'g':
      case u'G':
        AppendFloat(out, spec, va_arg(args, double), static_cast<char>(conversion));
        break;
      default:
        // Unknown, unsupported (%n) or cut off at the end: copy what was written, consume nothing.
        if (conversion == 0) {
          // p stays on the terminator, which ends the outer loop; stepping over it would read past
          // the format.
          out.append(start, p);
        } else {
          out.append(start, p + 1);
          ++p;
        }
        // Continues the outer while loop, skipping the step over the conversion character below,
        // as p has already been placed.
        continue;
    }
    ++p;
  }
  va_end(args);
  return out;
}

std::u16string FormatWide(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string out = FormatWideV(format, args);
  va_end(args);
  return out;
}
