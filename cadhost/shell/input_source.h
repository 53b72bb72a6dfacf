// Where the shell's input lines come from: a stream (script file or pipe) or a terminal.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cadshell {

struct InputLine {
  enum class Kind { Line, Interrupted, EndOfInput };
  Kind kind = Kind::EndOfInput;
  std::string text;  // UTF-8 as read, without the line terminator; only for Kind::Line
};

// What a prompt asks for, set by the shell where it asks, so that no reader of a prompt needs its
// text: on a terminal it decides what Tab completes and which history the arrow keys walk
// (commands are kept between sessions, answers to other prompts are not); a window's view picks
// at a selection prompt.
enum class PromptKind {
  Command,          // "Command: "
  FileName,         // a file name: a built-in's file argument, a file dialog answered on the line
  Selection,        // entities in the selection language, asked by a built-in command (EXPLODE)
  ModuleSelection,  // the same, asked by a module's command (the export's selection)
  Answer,           // any other answer: a built-in's argument, a dialog's field
};

// Shows a prompt and reads the answer. The prompt is UTF-8 and shown as given.
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual InputLine readLine(std::string_view prompt, PromptKind kind) = 0;
  // The command names Tab completes at the "Command: " prompt, asked for when completing.
  virtual void setCommandNames(std::function<std::vector<std::string>()> names) { (void)names; }
  // True when the answers are echoed after their prompts, so a transcript reads like a session.
  virtual bool echoesAnswers() const = 0;
  // Why the input ended before its end, once readLine gave Kind::EndOfInput; empty when it ended.
  virtual std::string failure() const { return {}; }
  // Where the line last read came from, as diagnostics name it ("build.scr:5"); empty for a
  // terminal.
  virtual std::string position() const { return {}; }
};

// Reads lines from a stream and echoes each answer after its prompt on `out`. Accepts "\n" and
// "\r\n" line ends, a UTF-8 byte-order mark at the start, and a last line without a line end.
// A line longer than kMaxLineBytes ends the input with a failure (a script or pipe of endless
// bytes must not grow one line without bound).
class StreamInputSource : public InputSource {
 public:
  // name: what diagnostics call the input, the script's path or "<stdin>".
  StreamInputSource(std::istream& in, std::ostream& out, std::string name = "<stdin>");
  InputLine readLine(std::string_view prompt, PromptKind kind) override;
  bool echoesAnswers() const override { return true; }
  std::string failure() const override { return failure_; }
  std::string position() const override { return name_ + ":" + std::to_string(lineNumber_); }
  // At the end of the input the prompt is not shown (for a start-up script, whose end is not
  // worth a line in the session's transcript).
  void endQuietly() { quietEnd_ = true; }

  static constexpr size_t kMaxLineBytes = 1u << 20;

 private:
  std::istream& in_;
  std::ostream& out_;
  std::string name_;
  bool atStart_ = true;
  bool quietEnd_ = false;
  size_t lineNumber_ = 0;
  std::string failure_;
};

// Reads a terminal with GNU readline: line editing, Tab completion (command names at "Command: "
// and for the file argument of the built-ins that take one, file names at file prompts, quoted when
// they hold spaces) and two histories, commands and answers. Command lines are appended to
// `historyFile` (when given) as they are read and loaded from it at the start, so they outlive
// the session. Ctrl-C while reading, or a user break raised before or while the prompt waits (a
// SIGINT from elsewhere; installs the session's interrupt handler), gives Kind::Interrupted;
// Ctrl-D on an empty line gives Kind::EndOfInput. Only one may exist at a time.
std::unique_ptr<InputSource> makeTerminalInputSource(std::optional<std::string> historyFile);

}  // namespace cadshell
