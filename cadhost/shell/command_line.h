// The shell's command line: prompts and answers through one line source, and what gets printed.
#pragma once

#include "cadhost/shell/input_source.h"

#include <deque>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace cadshell {

// One answer to a prompt.
struct Answer {
  enum class Kind { Text, Cancelled, EndOfInput };
  Kind kind = Kind::EndOfInput;
  std::u16string text;  // only for Kind::Text

  bool isText() const { return kind == Kind::Text; }
};

class CommandLine {
 public:
  CommandLine(InputSource& source, std::ostream& out);

  // The "Command: " prompt. End of input here ends the session; it is not an error.
  Answer askCommand();
  // Any other prompt (a selection, a dialog field, a command's argument). The cancel word or
  // Ctrl-C gives Kind::Cancelled, and so does a pending user break (a Ctrl-C while the command
  // ran: the prompt is then not shown); end of input gives Kind::EndOfInput and is remembered, as a
  // script that ends inside a prompt did not finish what it started. Input that broke off (the
  // source's failure(), e.g. an endless line) is reported and remembered the same way at any
  // prompt, the "Command: " prompt included.
  Answer ask(std::u16string_view prompt, PromptKind kind = PromptKind::Answer);
  // A prompt for a file name: the same, with file names for Tab on a terminal.
  Answer askFileName(std::u16string_view prompt);

  // An answer that the prompt `question` ("Replace it? [Yes/No]") does not take, for
  // `why` (empty: it is none of the answers). Interactively shows why and what the prompt takes
  // (`accepted`) and returns true: ask again. In a script the lines that follow were written for
  // the question that should have been answered, so it reports
  // "build.scr:5: error: 'yess' is not an answer to "Replace it? [Yes/No]"" (with
  // ": why" when given), ends the input as failed and returns false.
  bool refuseAnswer(std::u16string_view answer, std::u16string_view question,
                    std::u16string_view why, std::u16string_view accepted);
  // "?" at a prompt: what it takes, and that the cancel word cancels it.
  void showAnswers(std::u16string_view accepted);

  // An answer that starts with an apostrophe ("'ZOOM E") at a prompt other than "Command: " goes
  // to `run` with the rest of the line; when run says it took the line, the prompt is asked again.
  void setTransparentCommands(std::function<bool(std::u16string_view line)> run) {
    transparent_ = std::move(run);
  }

  // Queued answers (from a menu macro) are used before the line source, echoed like a script.
  void queueAnswers(std::deque<std::u16string> answers);
  void dropQueuedAnswers() { queued_.clear(); }

  // Prints host text as it comes (a module may print a line without its line end);
  // the next prompt starts on a fresh line.
  void print(std::u16string_view text);
  // Prints one line of the shell's own.
  void printLine(std::u16string_view text);

  bool inputEndedInsidePrompt() const { return inputEndedInsidePrompt_; }
  // The line that refused the last answer a script gave (refuseAnswer), empty when none was; and
  // the same without the script's place and the "error: " before it.
  const std::u16string& refusal() const { return refusal_; }
  const std::u16string& refusalReason() const { return refusalReason_; }
  void forgetInputEndedInsidePrompt() {
    inputEndedInsidePrompt_ = false;
    refusal_.clear();
    refusalReason_.clear();
  }
  // Where the line last read came from ("build.scr:5"); empty on a terminal.
  std::string position() const { return source_->position(); }
  bool interactive() const { return !source_->echoesAnswers(); }
  // Reads from `source` from now on, as if its input had not ended yet; returns the previous one.
  InputSource& useSource(InputSource& source);
  std::ostream& out() { return out_; }

 private:
  Answer read(std::u16string_view prompt, PromptKind kind);
  Answer readOnce(std::u16string_view prompt, PromptKind kind);
  void startFreshLine();

  InputSource* source_;
  std::ostream& out_;
  std::deque<std::u16string> queued_;
  bool atLineStart_ = true;
  bool lastAnswerQueued_ = false;  // the last answer came from a macro, not from the input
  bool endOfInput_ = false;
  bool inputEndedInsidePrompt_ = false;
  std::u16string refusal_;
  std::u16string refusalReason_;
  std::function<bool(std::u16string_view line)> transparent_;
};

// "Select objects:" is shown as "Select objects: ".
std::u16string promptText(std::u16string_view prompt);
// The question a prompt asks, as diagnostics quote it: "Select objects" of "Select objects: ".
std::u16string questionOf(std::u16string_view prompt);

}  // namespace cadshell
