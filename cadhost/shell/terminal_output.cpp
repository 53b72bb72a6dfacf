// The session's output on a terminal, its control characters escaped.
#include "cadhost/shell/terminal_output.h"

#include "platform/text/terminal_text.h"

namespace cadshell {
namespace {

// Where the pending text may be cut: before the bytes of a UTF-8 sequence that has not come whole.
size_t completeEnd(const std::string& text) {
  for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    // Only C2-F4 lead a sequence; any other byte stands alone (escaped if it is no UTF-8).
    const size_t length = byte > 0xF4    ? 1
                          : byte >= 0xF0 ? 4
                          : byte >= 0xE0 ? 3
                          : byte >= 0xC2 ? 2
                                         : 1;
    return length > back ? text.size() - back : text.size();
  }
  return text.size();
}

}  // namespace

void TerminalTextBuffer::passOn(size_t end) {
  std::string shown;
  size_t start = 0;
  for (size_t i = 0; i < end; ++i) {
    if (pending_[i] != '\n' && pending_[i] != '\t') continue;
    shown += EscapeControlCharacters(std::string_view(pending_).substr(start, i - start));
    shown += pending_[i];
    start = i + 1;
  }
  shown += EscapeControlCharacters(std::string_view(pending_).substr(start, end - start));
  target_->sputn(shown.data(), static_cast<std::streamsize>(shown.size()));
  pending_.erase(0, end);
}

TerminalTextBuffer::int_type TerminalTextBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  pending_.push_back(traits_type::to_char_type(c));
  if (c == '\n') passOn(pending_.size());
  return c;
}

std::streamsize TerminalTextBuffer::xsputn(const char* s, std::streamsize n) {
  pending_.append(s, static_cast<size_t>(n));
  if (const size_t lineEnd = pending_.rfind('\n'); lineEnd != std::string::npos)
    passOn(lineEnd + 1);
  return n;
}

int TerminalTextBuffer::sync() {
  passOn(completeEnd(pending_));
  return target_->pubsync();
}

}  // namespace cadshell
