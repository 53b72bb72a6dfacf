// Where the shell's input lines come from: a stream (script file or pipe).
#include "cadhost/shell/input_source.h"

#include <istream>
#include <ostream>

namespace cadshell {

StreamInputSource::StreamInputSource(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

InputLine StreamInputSource::readLine(std::string_view prompt) {
  out_ << prompt;
  InputLine line;
  if (!std::getline(in_, line.text)) {
    // The transcript shows where the input ran out.
    out_ << '\n';
    out_.flush();
    line.text.clear();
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
