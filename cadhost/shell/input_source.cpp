// Where the shell's input lines come from: a stream (script file or pipe).
#include "cadhost/shell/input_source.h"

#include <ios>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>

namespace cadshell {

// Takes bytes straight from the stream's buffer until a line end, the length limit or the end of
// the input, and writes prompt and answer to `out_` so the output reads like a typed session.
StreamInputSource::StreamInputSource(std::istream& in, std::ostream& out, std::string name)
    : in_(in), out_(out), name_(std::move(name)) {}

InputLine StreamInputSource::readLine(std::string_view prompt, PromptKind) {
  InputLine line;
  if (quietEnd_ && in_.rdbuf() != nullptr && in_.rdbuf()->sgetc() == std::char_traits<char>::eof())
    return line;
  out_ << prompt;
  ++lineNumber_;
  bool gotAny = false;
  bool tooLong = false;
  bool readError = false;
  if (std::streambuf* buffer = in_.rdbuf()) {
    try {
      for (int c = buffer->sbumpc(); c != std::char_traits<char>::eof(); c = buffer->sbumpc()) {
        gotAny = true;
        if (c == '\n') break;
        if (line.text.size() == kMaxLineBytes) {
          tooLong = true;
          break;
        }
        line.text.push_back(static_cast<char>(c));
      }
    } catch (const std::ios_base::failure& e) {
      // A file buffer throws when the system's read fails (EIO; EISDIR for a folder).
      readError = true;
      failure_ = "cannot read input line " + std::to_string(lineNumber_) + ": " +
                 e.code().message() + "; the rest of the input is not read";
    }
  }
  if (!gotAny || tooLong || readError) {
    // The transcript shows where the input ran out.
    out_ << '\n';
    out_.flush();
    line.text.clear();
    if (tooLong) {
      failure_ = "input line " + std::to_string(lineNumber_) + " is longer than " +
                 std::to_string(kMaxLineBytes) + " bytes; the rest of the input is not read";
    }
    return line;
  }
  if (atStart_) {
    atStart_ = false;
    if (line.text.rfind("\xEF\xBB\xBF", 0) == 0) line.text.erase(0, 3);
  }
  if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
  line.kind = InputLine::Kind::Line;
  out_ << line.text << '\n';
  out_.flush();
  return line;
}

}  // namespace cadshell
