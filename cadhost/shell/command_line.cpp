// The shell's command line: prompts and answers through one line source, and what gets printed.
#include "cadhost/shell/command_line.h"

#include "cadhost/shell/cancel_word.h"
#include "cadhost/shell/text.h"
#include "platform/text/ascii_text.h"
#include "platform/text/utf_convert.h"
#include "platform/userbreak/user_break.h"

#include <ostream>

namespace cadshell {

// Turns prompts into answers and keeps the output in whole lines. A read tries in turn a pending
// user break, a queued answer, an input that has already ended, and last the line source; a loop
// around it lets an apostrophe command run and then asks again. An answer that is not text empties
// the queue. Refusing an answer in a script marks the input as ended, which lasts until another
// source is set.
std::u16string promptText(std::u16string_view prompt) {
  std::u16string text(prompt);
  if (!text.empty() && !IsAsciiSpace(text.back())) text += u' ';
  return text;
}

// Strips blanks and colons in any mix from the end, so "Point : " gives "Point"; a prompt made
// only of these gives an empty text.
std::u16string questionOf(std::u16string_view prompt) {
  while (!prompt.empty() && (IsAsciiSpace(prompt.back()) || prompt.back() == u':'))
    prompt.remove_suffix(1);
  return std::u16string(prompt);
}

CommandLine::CommandLine(InputSource& source, std::ostream& out) : source_(&source), out_(out) {}

// Clears the end-of-input mark only: queued answers, a recorded refusal and
// inputEndedInsidePrompt_ outlast the switch. The source is kept by pointer, so it must live for
// as long as it is read from.
InputSource& CommandLine::useSource(InputSource& source) {
  InputSource& previous = *source_;
  source_ = &source;
  endOfInput_ = false;
  return previous;
}

Answer CommandLine::askCommand() { return read(u"Command: ", PromptKind::Command); }

Answer CommandLine::ask(std::u16string_view prompt, PromptKind kind) {
  return read(promptText(prompt), kind);
}

Answer CommandLine::askFileName(std::u16string_view prompt) {
  return read(promptText(prompt), PromptKind::FileName);
}

// Goes backwards because each answer is pushed to the front: A and B queued while C still waits
// are read as A, B, C. Answers queued by a nested macro thus come before the rest of the outer
// one.
void CommandLine::queueAnswers(std::deque<std::u16string> answers) {
  for (auto it = answers.rbegin(); it != answers.rend(); ++it) queued_.push_front(std::move(*it));
}

Answer CommandLine::read(std::u16string_view prompt, PromptKind kind) {
  while (true) {
    Answer answer = readOnce(prompt, kind);
    // The handler gets the line without its apostrophe. If it returns false, the caller gets the
    // answer with the apostrophe still on it; if true, the loop shows the same prompt again.
    if (kind == PromptKind::Command || !transparent_ || !answer.isText() ||
        !answer.text.starts_with(u'\'') ||
        !transparent_(std::u16string_view(answer.text).substr(1)))
      return answer;
  }
}

Answer CommandLine::readOnce(std::u16string_view prompt, PromptKind kind) {
  const bool commandPrompt = kind == PromptKind::Command;
  startFreshLine();
  Answer answer;
  if (!commandPrompt && UserBreakRaised()) {
    // Ctrl-C while the command ran: its next prompt is cancelled without being shown.
    answer.kind = Answer::Kind::Cancelled;
  } else if (!queued_.empty()) {
    answer.kind = Answer::Kind::Text;
    answer.text = std::move(queued_.front());
    queued_.pop_front();
    lastAnswerQueued_ = true;
    // The line source never sees a queued answer, so the prompt and the answer are both written
    // here, as one line.
    out_ << ConvertUtf16ToUtf8(prompt) << ConvertUtf16ToUtf8(answer.text) << '\n';
    out_.flush();
  } else if (endOfInput_) {
    // Once the input has ended every further prompt ends at once, without showing itself again.
    answer.kind = Answer::Kind::EndOfInput;
  } else {
    lastAnswerQueued_ = false;
    out_.flush();  // what the session said shows before the prompt waits
    InputLine line = source_->readLine(ConvertUtf16ToUtf8(prompt), kind);
    if (line.kind == InputLine::Kind::EndOfInput) {
      endOfInput_ = true;
      answer.kind = Answer::Kind::EndOfInput;
      // Input that broke off (an endless line) did not finish what it started, whatever the prompt.
      if (const std::string failure = source_->failure(); !failure.empty()) {
        out_ << "error: " << failure << '\n';
        out_.flush();
        inputEndedInsidePrompt_ = true;
      }
    } else if (line.kind == InputLine::Kind::Interrupted) {
      answer.kind = Answer::Kind::Cancelled;
    } else {
      answer.kind = Answer::Kind::Text;
      answer.text = ConvertUtf8ToUtf16(line.text);
    }
  }
  // Holds for every branch: a queued answer wrote its own line end, a prompt that was not shown
  // left the fresh line untouched, and a line read from the source counts as ended.
  atLineStart_ = true;
  // Tests queued and typed answers alike, and before the queue is cleared below, so a "^C" inside
  // a macro also drops the answers after it.
  if (answer.kind == Answer::Kind::Text && isCancelWord(answer.text)) {
    answer.kind = Answer::Kind::Cancelled;
    answer.text.clear();
  }
  if (answer.kind == Answer::Kind::EndOfInput && !commandPrompt) inputEndedInsidePrompt_ = true;
  if (answer.kind != Answer::Kind::Text) queued_.clear();  // a cancel ends a running macro too
  return answer;
}

bool CommandLine::refuseAnswer(std::u16string_view answer, std::u16string_view question,
                               std::u16string_view why, std::u16string_view accepted) {
  if (interactive()) {
    std::u16string text;
    if (why.empty()) {
      appendAll(text, u"'", answer, u"' is not an answer");
    } else {
      text = why;
    }
    if (!accepted.empty()) appendAll(text, u"; ", accepted);
    printLine(text);
    return true;
  }
  std::u16string said;
  appendAll(said, u"'", answer, u"' is not an answer to \"", question, u"\"");
  if (!why.empty()) {
    // A reason written to be shown on its own starts with a capital; after a colon it does not.
    std::u16string reason(why);
    // Lowers the first letter only if the second is not a capital: "Not a number" becomes "not a
    // number", while "DWG files only" keeps its abbreviation.
    if (reason.size() > 1 && reason[0] >= u'A' && reason[0] <= u'Z' &&
        !(reason[1] >= u'A' && reason[1] <= u'Z'))
      reason[0] = static_cast<char16_t>(reason[0] - u'A' + u'a');
    appendAll(said, u": ", reason);
  }
  std::u16string text;
  // A queued answer did not come from the source, so the source's position would point at an
  // unrelated line.
  if (!lastAnswerQueued_) appendAll(text, ConvertUtf8ToUtf16(source_->position()), u": ");
  appendAll(text, u"error: ", said);
  printLine(text);
  refusal_ = text;
  refusalReason_ = std::move(said);
  // Later prompts now end without reading the script's next lines. The queue must be emptied as
  // well, because readOnce looks at it before this mark.
  endOfInput_ = true;
  inputEndedInsidePrompt_ = true;
  queued_.clear();
  return false;
}

void CommandLine::showAnswers(std::u16string_view accepted) {
  std::u16string text(accepted);
  appendAll(text, u"; ", ConvertUtf8ToUtf16(kCancelWord), u" cancels");
  printLine(text);
}

void CommandLine::print(std::u16string_view text) {
  if (text.empty()) return;
  out_ << ConvertUtf16ToUtf8(text);
  out_.flush();
  // Text without a line end leaves this false, and the next prompt or printLine then breaks the
  // line first.
  atLineStart_ = text.back() == u'\n';
}

void CommandLine::printLine(std::u16string_view text) {
  startFreshLine();
  out_ << ConvertUtf16ToUtf8(text) << '\n';
  out_.flush();
  atLineStart_ = true;
}

void CommandLine::startFreshLine() {
  if (!atLineStart_) {
    out_ << '\n';
    atLineStart_ = true;
  }
}

}  // namespace cadshell
