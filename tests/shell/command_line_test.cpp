// Tests of the command line: prompts, echo, cancel word, end of input, queued macro answers.
#include "cadhost/shell/command_line.h"

#include <sstream>

#include <gtest/gtest.h>

using cadshell::Answer;
using cadshell::CommandLine;
using cadshell::StreamInputSource;

namespace {

// Scripted text goes in through a string stream, and the tests check both the answers that come
// back and the transcript written meanwhile. A test builds one Session from its complete input,
// asks through line, and then compares out, which gathers prompts, echoes and error messages. The
// members are initialised in declaration order, and source takes both streams while line takes
// source, so the streams must stay declared before source and source before line.
struct Session {
  explicit Session(const std::string& input) : in(input), source(in, out), line(source, out) {}
  std::istringstream in;
  std::ostringstream out;
  StreamInputSource source;
  CommandLine line;
};

}  // namespace

TEST(CommandLine, EchoesEachAnswerAfterItsPrompt) {
  // The carriage return of a "\r\n" line end is not part of the answer, and the last, blank line
  // arrives as text of length zero rather than as the end of input.
  Session s("Vantril\r\nall\n\n");
  EXPECT_EQ(s.line.askCommand().text, u"Vantril");
  EXPECT_EQ(s.line.ask(u"Select mesh objects:").text, u"all");
  const Answer last = s.line.ask(u"Select mesh objects:");
  EXPECT_TRUE(last.isText());
  EXPECT_EQ(last.text, u"");
  EXPECT_EQ(s.out.str(), "Command: Vantril\nSelect mesh objects: all\nSelect mesh objects: \n");
}

TEST(CommandLine, CancelWordCancelsAnyPrompt) {
  // The cancel word is matched after trimming blanks and without regard to case, so "  ^c "
  // cancels as "^C" does.
  Session s("^C\n  ^c \nnext\n");
  EXPECT_EQ(s.line.ask(u"File name:").kind, Answer::Kind::Cancelled);
  EXPECT_EQ(s.line.askCommand().kind, Answer::Kind::Cancelled);
  EXPECT_EQ(s.line.askCommand().text, u"next");
  EXPECT_FALSE(s.line.inputEndedInsidePrompt());
}

TEST(CommandLine, EndOfInputAtTheCommandPromptIsNoError) {
  Session s("LIST");
  EXPECT_EQ(s.line.askCommand().text, u"LIST");  // a last line without its line end still counts
  EXPECT_EQ(s.line.askCommand().kind, Answer::Kind::EndOfInput);
  EXPECT_FALSE(s.line.inputEndedInsidePrompt());
}

TEST(CommandLine, EndOfInputInsideAPromptIsRememberedAndSticks) {
  Session s("Vantril\n");
  s.line.askCommand();
  EXPECT_EQ(s.line.ask(u"Select mesh objects:").kind, Answer::Kind::EndOfInput);
  EXPECT_TRUE(s.line.inputEndedInsidePrompt());
  // Once the input has ended, a further prompt is not even printed: "Again:" is absent from the
  // transcript below.
  EXPECT_EQ(s.line.ask(u"Again:").kind, Answer::Kind::EndOfInput);
  EXPECT_EQ(s.out.str(), "Command: Vantril\nSelect mesh objects: \n");
}

TEST(CommandLine, PromptStartsOnAFreshLineAfterUnterminatedOutput) {
  Session s("QUIT\n");
  s.line.print(u"Successfully exported 3 meshes");
  s.line.askCommand();
  EXPECT_EQ(s.out.str(), "Successfully exported 3 meshes\nCommand: QUIT\n");
}

TEST(CommandLine, QueuedAnswersComeFirstAndACancelDropsTheRest) {
  Session s("typed\n^C\ntyped again\n");
  s.line.queueAnswers({u"Vantril", u"all"});
  EXPECT_EQ(s.line.askCommand().text, u"Vantril");
  EXPECT_EQ(s.line.ask(u"Select:").text, u"all");
  EXPECT_EQ(s.line.askCommand().text, u"typed");
  s.line.queueAnswers({u"one", u"two"});
  // With "one" and "two" gone, the next answer comes from the input again, where "^C" is waiting.
  s.line.dropQueuedAnswers();
  EXPECT_EQ(s.line.askCommand().kind, Answer::Kind::Cancelled);
  EXPECT_EQ(s.line.askCommand().text, u"typed again");
}

TEST(CommandLine, DecodesUtf8AndDropsAByteOrderMark) {
  // The first three bytes are the UTF-8 byte order mark, which is neither returned nor echoed. The
  // last four encode U+1F600, which takes a surrogate pair in the UTF-16 answer.
  Session s("\xEF\xBB\xBFlayer M\xC3\xBC\xF0\x9F\x98\x80\n");
  EXPECT_EQ(s.line.askCommand().text, u"layer M\u00FC\U0001F600");
  s.line.printLine(u"\u00FC");
  EXPECT_EQ(s.out.str(), "Command: layer M\xC3\xBC\xF0\x9F\x98\x80\n\xC3\xBC\n");
}

TEST(CommandLine, AnEndlessLineEndsTheInputAsAFailure) {
  const size_t limit = StreamInputSource::kMaxLineBytes;
  // The line end does not count towards the limit, so a line of exactly kMaxLineBytes passes and
  // QUIT is still read after it.
  Session fits(std::string(limit, 'x') + "\nQUIT\n");
  EXPECT_EQ(fits.line.askCommand().text.size(), limit);
  EXPECT_EQ(fits.line.askCommand().text, u"QUIT");
  EXPECT_FALSE(fits.line.inputEndedInsidePrompt());

  Session endless(std::string(limit + 1, 'x') + "\nQUIT\n");
  EXPECT_EQ(endless.line.askCommand().kind, Answer::Kind::EndOfInput);
  EXPECT_EQ(endless.out.str(),
            "Command: \nerror: input line 1 is longer than 1048576 bytes; the rest of the input is "
            "not read\n");
  // This happens at the command prompt, where a plain end of input leaves the flag false; here it
  // must tell the caller that input was lost.
  EXPECT_TRUE(endless.line.inputEndedInsidePrompt());
  EXPECT_EQ(endless.line.askCommand().kind, Answer::Kind::EndOfInput);
}
