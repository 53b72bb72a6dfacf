// The session's output on a terminal: control characters escaped line by line, line ends and tabs
// as they are, a character cut between two writes passed on whole.
#include "cadhost/shell/terminal_output.h"

#include <ostream>
#include <sstream>

#include <gtest/gtest.h>

namespace {

TEST(TerminalOutput, ControlCharactersAreShownEscaped) {
  std::ostringstream target;
  cadshell::TerminalTextBuffer buffer(target.rdbuf());
  std::ostream out(&buffer);
  // A drawing name that would clear its own line and move up to hide the one before it.
  out << "a\x1b[2K\x1b[1Ab.dxf: error: not a regular file\n";
  EXPECT_EQ(target.str(), "a\\x1b[2K\\x1b[1Ab.dxf: error: not a regular file\n");
  out << "col\tumn\n";
  EXPECT_EQ(target.str().substr(target.str().find("col")), "col\tumn\n");
  // A prompt without a line end shows at a flush; a character cut in two waits for its end.
  out << "Command: \xc3";
  out.flush();
  EXPECT_EQ(target.str().substr(target.str().find("Command")), "Command: ");
  out << "\xa4 bad\xff" << std::flush;
  EXPECT_EQ(target.str().substr(target.str().find("Command")), "Command: \xc3\xa4 bad\\xff");
}

}  // namespace
