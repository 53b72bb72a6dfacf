// printf-style formatting of UTF-16 text, as the framework's CString::Format and the C run time's
// wide printf family do it.
#pragma once

#include <cstdarg>
#include <string>

// Formats `format` with `args` into UTF-16 text.
// Conversions: %s and %ls (UTF-16 text, const char16_t*; null prints "(null)"), %hs (UTF-8 text,
// const char*; also %S), %c (one UTF-16 code unit; %hc and %C a narrow character), %d %i %u %o %x
// %X (int; h, hh, l, ll, I64, z, j, t modifiers), %p, %e %E %f %F %g %G (double,
// locale-independent), %%. Flags "-", "0", "+", " ",
// "#"; widths and precisions, also as "*". Precision limits the code units of %s. An unknown or
// unsupported conversion (including %n) is copied to the output as written and consumes no
// argument. `format` may be null (empty result).
std::u16string FormatWideV(const char16_t* format, va_list args);
std::u16string FormatWide(const char16_t* format, ...);
