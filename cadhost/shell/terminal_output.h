// The session's output on a terminal: a name in a drawing, a path or a module's text may hold
// control characters (ESC [ 2 K clears the line, and so hides the line before it); on a terminal
// they are shown escaped, line by line.
#pragma once

#include <streambuf>
#include <string>

namespace cadshell {

// Passes what is written on to `target` with the control characters of each line escaped
// (EscapeControlCharacters); line ends and tabs pass as they are. A flush passes on what is
// written so far, less the bytes of a character not yet complete.
class TerminalTextBuffer final : public std::streambuf {
 public:
  explicit TerminalTextBuffer(std::streambuf* target) : target_(target) {}
  ~TerminalTextBuffer() override { sync(); }
  TerminalTextBuffer(const TerminalTextBuffer&) = delete;
  TerminalTextBuffer& operator=(const TerminalTextBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  // Writes out the pending text up to `end`.
  void passOn(size_t end);

  std::streambuf* target_;
  std::string pending_;
};

}  // namespace cadshell
