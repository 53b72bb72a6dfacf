// End-to-end runs of the cadhost program: options, a script file, a pipe, exit statuses.
#include "session_fixture.h"
#include "testsupport/child_process.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using shelltest::SessionResult;

class Cadhost : public shelltest::SessionTest {
 protected:
  // Runs cadhost with `args`, `stdinText` as its standard input and `environment` added to its
  // environment; stdout and stderr together.
  SessionResult runCadhost(std::vector<std::string> args, const std::string& stdinText = "",
                           std::vector<std::pair<std::string, std::string>> environment = {}) {
    testsupport::ChildRun run;
    run.argv = {CADHOST_BINARY};
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    run.env = std::move(environment);
    // Standard input is a file in each run, so with the default empty text the program meets the
    // end of its input at once and does not wait for a terminal.
    run.standardInput = file("stdin.txt", stdinText);
    const testsupport::ChildResult child = testsupport::runChild(run);
    // A child that did not exit by itself, such as one ended by a signal, is reported as -1, which
    // matches none of the statuses expected below.
    return {child.exited ? child.status : -1, child.output};
  }
};

}  // namespace

// Two failure statuses are told apart: 2 when the command line itself is wrong, with a hint to use
// --help, and 1 when the options are fine but the work fails, as with a script that cannot be
// read.
TEST_F(Cadhost, HelpVersionAndBadOptions) {
  auto result = runCadhost({"--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, cadshell::usageText());
  result = runCadhost({"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "cadhost 1.0.0 (host API 2.5)\n");
  result = runCadhost({"--bogus"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "cadhost: error: unknown option '--bogus'\nTry 'cadhost --help'.\n");
  result = runCadhost({"--jobs", "0"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out,
            "cadhost: error: option '--jobs' must be a number of threads from 1 to 256, not '0'\n"
            "Try 'cadhost --help'.\n");
  result = runCadhost({"--script", path("none.scr")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "cadhost: error: cannot read script '" + path("none.scr") +
                            "': No such file or directory\n");
}

// The variable is refused with status 2 like a bad option, but without the --help hint. When
// --jobs is given it wins, and the bad value in the environment no longer matters.
TEST_F(Cadhost, RefusesABadThreadCountInTheEnvironmentUnlessJobsIsGiven) {
  auto result = runCadhost({}, "QUIT\n", {{"VANTRIL_JOBS", "lots"}});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out,
            "cadhost: error: VANTRIL_JOBS must be a number of threads from 1 to 256, not 'lots'\n");
  result = runCadhost({"--jobs", "3"}, "QUIT\n", {{"VANTRIL_JOBS", "lots"}});
  EXPECT_EQ(result.status, 0) << result.out;
  result = runCadhost({}, "QUIT\n", {{"VANTRIL_JOBS", "2"}});
  EXPECT_EQ(result.status, 0) << result.out;
}

TEST_F(Cadhost, RunsAScriptAgainstADrawingWithAModule) {
  const std::string drawing = file("small.dxf", shelltest::kSmallDrawing);
  // The lines end in CRLF on purpose; the transcript expected below has no carriage returns, so
  // they must be stripped. The second line answers the module's first prompt, and the empty line
  // answers the next one and so ends the selection.
  const std::string script = file("s.scr", "ShellTestSelect\r\ntype 3DFACE\r\n\r\nQUIT\r\n");
  const auto result = runCadhost({"--load", shelltest::kModule, drawing, "--script", script});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(
      result.out.find("Command: ShellTestSelect\nPick things: type 3DFACE\n1 found\nPick things: \n"
                      "picked 1: 2F/AcDbFace\nCommand: QUIT\n"),
      std::string::npos)
      << result.out;
}

TEST_F(Cadhost, ReadsAPipeLikeAScriptAndFailsOnAnUnknownCommand) {
  const auto result = runCadhost({}, "GETVAR _VERNUM\nNOSUCH\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "Command: GETVAR _VERNUM\n_VERNUM = 10.0\nCommand: NOSUCH\n"
            "<stdin>:2: error: unknown command 'NOSUCH'; HELP lists the commands\n");
}
