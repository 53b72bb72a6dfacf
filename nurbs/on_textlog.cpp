// ON_TextLog: printf-style collection of diagnostic text.
#include "nurbs/on_textlog.h"

#include <cstdarg>
#include <cstdio>

void ON_TextLog::Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  // Measuring uses up its argument list, so it works on a copy and args stays fresh for the
  // writing pass.
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  // Empty output or a negative error result leaves the text unchanged.
  if (length > 0) {
    const std::size_t old_size = m_text.size();
    // The extra char holds vsnprintf's terminating null, trimmed below: 5 old characters plus 3
    // new give 9, then 8.
    m_text.resize(old_size + static_cast<std::size_t>(length) + 1);
    std::vsnprintf(m_text.data() + old_size, static_cast<std::size_t>(length) + 1, format, args);
    m_text.resize(old_size + static_cast<std::size_t>(length));
  }
  va_end(args);
}
