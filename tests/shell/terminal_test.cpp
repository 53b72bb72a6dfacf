// cadhost on a terminal (a pseudo-terminal): readline editing and history, Ctrl-C cancelling a
// prompt or a running command, Ctrl-D ending the session.
#include "session_fixture.h"
#include "testsupport/files.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The program on the far side of a pseudo-terminal. Waiting for output gives up after a generous
// while, so that a broken build fails instead of hanging; it measures nothing.
class Terminal {
 public:
  // Runs in `home`, which also holds the history and the configuration (never the user's own).
  Terminal(const std::filesystem::path& home, std::vector<std::string> args,
           std::vector<std::pair<std::string, std::string>> environment = {}) {
    pid_ = forkpty(&fd_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      setenv("TERM", "dumb", 1);
      setenv("INPUTRC", "/dev/null", 1);
      setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
      setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
      if (chdir(home.c_str()) != 0) _exit(126);
      for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv;
      for (auto& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~Terminal() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }

  bool started() const { return pid_ > 0; }

  // Reads until `text` appears after what earlier waits consumed.
  bool waitFor(const std::string& text) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (true) {
      const auto at = seen_.find(text, consumed_);
      if (at != std::string::npos) {
        consumed_ = at + text.size();
        return true;
      }
      if (std::chrono::steady_clock::now() > giveUp) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return seen_.find(text, consumed_) != std::string::npos;
      seen_.append(buffer, static_cast<size_t>(n));
    }
  }

  void send(const std::string& keys) {
    ASSERT_EQ(write(fd_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  int exitStatus() {
    const int status = waitStatus();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The signal that ended the program; 0 when it exited.
  int endingSignal() {
    const int status = waitStatus();
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

  const std::string& seen() const { return seen_; }

 private:
  int waitStatus() {
    char buffer[4096];
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;)
      seen_.append(buffer, static_cast<size_t>(n));
    int status = 0;
    waitpid(pid_, &status, 0);
    exited_ = true;
    return status;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  bool exited_ = false;
  std::string seen_;
  size_t consumed_ = 0;
};

class TerminalSession : public shelltest::SessionTest {};

bool hasTemporaryFiles(const std::filesystem::path& dir) {
  const std::vector<std::string> names = testsupport::folderEntries(dir);
  return std::any_of(names.begin(), names.end(),
                     [](const std::string& name) { return name.starts_with("."); });
}

}  // namespace

TEST_F(TerminalSession, CtrlCCancelsThePromptHistoryRecallsAndCtrlDEnds) {
  Terminal t(dir_, {CADHOST_BINARY, "--load", shelltest::kModule,
                    file("small.dxf", shelltest::kSmallDrawing)});
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("shelltestselect\r");
  ASSERT_TRUE(t.waitFor("Pick things: ")) << t.seen();
  t.send("all\r");
  ASSERT_TRUE(t.waitFor("3 found")) << t.seen();
  ASSERT_TRUE(t.waitFor("Pick things: ")) << t.seen();
  t.send("lay");  // half typed, then Ctrl-C
  t.send("\x03");
  ASSERT_TRUE(t.waitFor("*Cancel*")) << t.seen();
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("GETVAR _VERNUM\r");
  ASSERT_TRUE(t.waitFor("_VERNUM = 10.0")) << t.seen();
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("\x10\r");  // Ctrl-P: the previous line again
  ASSERT_TRUE(t.waitFor("_VERNUM = 10.0")) << t.seen();
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("\x03");  // at the command prompt
  ASSERT_TRUE(t.waitFor("*Cancel*")) << t.seen();
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("\x04");  // Ctrl-D on an empty line
  ASSERT_TRUE(t.waitFor("shell test module: deleted")) << t.seen();
  EXPECT_EQ(t.exitStatus(), 0);  // an interactive session ends well even after a cancel
}

TEST_F(TerminalSession, CtrlCDuringTheWalkCancelsTheCommandNotTheSession) {
  Terminal t(dir_, {CADHOST_BINARY, "--load", shelltest::kModule,
                    file("small.dxf", shelltest::kSmallDrawing)});
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("shelltestwalk\r");
  ASSERT_TRUE(t.waitFor("Walk over: ")) << t.seen();
  t.send("all\r");
  ASSERT_TRUE(t.waitFor("Walk over: ")) << t.seen();
  t.send("\r");
  ASSERT_TRUE(t.waitFor("walking")) << t.seen();
  t.send("\x03");  // the walk never ends by itself
  ASSERT_TRUE(t.waitFor("*Cancel*")) << t.seen();
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("GETVAR _VERNUM\r");  // the session goes on, and the next command is not cancelled
  ASSERT_TRUE(t.waitFor("_VERNUM = 10.0")) << t.seen();
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("quit\r");
  EXPECT_EQ(t.exitStatus(), 0);
}

TEST_F(TerminalSession, CtrlCDuringTheWriteKeepsTheOldFileAndLeavesNoTemporary) {
  const std::string target = file("out.obj", "old file\n");
  Terminal t(dir_, {CADHOST_BINARY, "--load", shelltest::kModule});
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("shelltestwrite\r");
  ASSERT_TRUE(t.waitFor("<Test.obj>: ")) << t.seen();
  t.send(target + "\r");
  ASSERT_TRUE(t.waitFor("Replace it? [Yes/No] <No>: ")) << t.seen();
  t.send("y\r");
  ASSERT_TRUE(t.waitFor("writing")) << t.seen();
  t.send("\x03");
  ASSERT_TRUE(t.waitFor("Failure [write to '" + target + "' cancelled by the user]")) << t.seen();
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("quit\r");
  EXPECT_EQ(t.exitStatus(), 0);
  EXPECT_EQ(testsupport::readFile(target), "old file\n");
  EXPECT_FALSE(hasTemporaryFiles(dir_));
}

TEST_F(TerminalSession, SecondCtrlCWithinASecondEndsTheProgramAndRemovesThePartialFile) {
  const std::string partial = path(".partial.obj.x1y2z3");
  Terminal t(dir_, {CADHOST_BINARY, "--load", shelltest::kModule},
             {{"SHELL_TEST_PARTIAL", partial}});
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("shelltesthang\r");
  ASSERT_TRUE(t.waitFor("busy")) << t.seen();
  ASSERT_TRUE(std::filesystem::exists(partial));
  t.send("\x03");
  ASSERT_TRUE(t.waitFor("still busy")) << t.seen();
  t.send("\x03");  // at once: the first one is seen to, and the command goes on regardless
  // The farewell line is not looked for: the terminal discards pending output on Ctrl-C, and may
  // do so after the handler wrote it.
  EXPECT_EQ(t.endingSignal(), SIGINT) << t.seen();
  EXPECT_FALSE(std::filesystem::exists(partial));
}

TEST_F(TerminalSession, CtrlCDuringAScriptEndsItAfterTheSessionIsClosed) {
  const std::string script = file("walk.scr", "ShellTestWalk\nall\n\nGETVAR _VERNUM\n");
  Terminal t(dir_, {CADHOST_BINARY, "--load", shelltest::kModule,
                    file("small.dxf", shelltest::kSmallDrawing), "--script", script});
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("walking")) << t.seen();
  t.send("\x03");
  ASSERT_TRUE(t.waitFor("*Cancel*")) << t.seen();
  ASSERT_TRUE(t.waitFor("error: interrupted by Ctrl-C; the rest of the input is not read"))
      << t.seen();
  ASSERT_TRUE(t.waitFor("shell test module: deleted")) << t.seen();
  // As an interrupted program ends, so that a calling shell's loop stops too.
  EXPECT_EQ(t.endingSignal(), SIGINT) << t.seen();
  EXPECT_EQ(t.seen().find("_VERNUM ="), std::string::npos) << t.seen();
}

TEST_F(TerminalSession, AWrongAnswerSaysWhatIsAcceptedAndAsksAgain) {
  Terminal t(dir_, {CADHOST_BINARY, "--load", shelltest::kModule,
                    file("small.dxf", shelltest::kSmallDrawing)});
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("shelltestask\r");
  ASSERT_TRUE(t.waitFor("Yes/No <Yes>: ")) << t.seen();
  t.send("maybe\r");
  ASSERT_TRUE(t.waitFor("'maybe' is not an answer; Yes or No (y, n); Enter takes Yes")) << t.seen();
  ASSERT_TRUE(t.waitFor("Yes/No <Yes>: ")) << t.seen();
  t.send("?\r");
  ASSERT_TRUE(t.waitFor("Yes or No (y, n); Enter takes Yes; ^C cancels")) << t.seen();
  ASSERT_TRUE(t.waitFor("Yes/No <Yes>: ")) << t.seen();
  t.send("n\r");
  ASSERT_TRUE(t.waitFor("answer no")) << t.seen();
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("shelltestselect\r");
  ASSERT_TRUE(t.waitFor("Pick things: ")) << t.seen();
  t.send("?\r");
  ASSERT_TRUE(
      t.waitFor("answer all, layer NAME, type NAME [NAME ...], handle H [H ...], or an "
                "empty line to finish; ^C cancels"))
      << t.seen();
  t.send("bogus\r");
  ASSERT_TRUE(t.waitFor("unknown selection 'bogus'; answer all")) << t.seen();
  ASSERT_TRUE(t.waitFor("Pick things: ")) << t.seen();
  t.send("\r");
  ASSERT_TRUE(t.waitFor("picked 0:")) << t.seen();
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("quit\r");
  EXPECT_EQ(t.exitStatus(), 0);
}

TEST_F(TerminalSession, EnterRepeatsTheLastCommand) {
  std::filesystem::create_directories(dir_ / "config" / "cadhost");
  file("config/cadhost/startup.scr", "GETVAR _VERNUM\n");
  Terminal t(dir_, {CADHOST_BINARY, "--load", shelltest::kModule});
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("Command: GETVAR _VERNUM\r\n_VERNUM = 10.0")) << t.seen();  // start-up
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  // Nothing typed yet, so nothing to repeat: the start-up script's lines do not count.
  t.send("\r");
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("shelltestvernum\r");
  ASSERT_TRUE(t.waitFor("_VERNUM is 10.0")) << t.seen();
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("\r");
  ASSERT_TRUE(t.waitFor("shelltestvernum\r\n_VERNUM is 10.0")) << t.seen();
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("GETVAR _VERNUM\r");  // repeated by its name alone: it asks for its argument again
  ASSERT_TRUE(t.waitFor("_VERNUM = 10.0")) << t.seen();
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("  \r");
  ASSERT_TRUE(t.waitFor("GETVAR\r\nVariable name: ")) << t.seen();
  t.send("_vernum\r");
  ASSERT_TRUE(t.waitFor("_vernum = 10.0")) << t.seen();
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("quit\r");
  EXPECT_EQ(t.exitStatus(), 0);
}

TEST_F(TerminalSession, TabCompletesCommandNamesAndQuotedFileNames) {
  file("my drawing.dxf", shelltest::kSmallDrawing);
  Terminal t(dir_, {CADHOST_BINARY, "--load", shelltest::kModule});
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("shelltestv\t\r");  // a module's command, any case
  ASSERT_TRUE(t.waitFor("_VERNUM is 10.0")) << t.seen();
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("_getv\t_VERNUM\r");  // a built-in, with the leading underscore
  ASSERT_TRUE(t.waitFor("_VERNUM = 10.0")) << t.seen();
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("OPEN my\t\r");  // a file argument, quoted for its space
  ASSERT_TRUE(t.waitFor("my drawing.dxf: 3 entities in model space")) << t.seen();
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("OPEN\r");
  ASSERT_TRUE(t.waitFor("Drawing to open: ")) << t.seen();
  t.send("my\t\r");  // a file prompt
  ASSERT_TRUE(t.waitFor("my drawing.dxf: 3 entities in model space")) << t.seen();
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("quit\r");
  EXPECT_EQ(t.exitStatus(), 0);
}

TEST_F(TerminalSession, CommandsAreKeptBetweenSessionsAndAnswersAreNot) {
  {
    Terminal t(dir_, {CADHOST_BINARY, "--load", shelltest::kModule});
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
    t.send("GETVAR _VERNUM\r");
    ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
    t.send("shelltestask\r");
    ASSERT_TRUE(t.waitFor("Yes/No <Yes>: ")) << t.seen();
    t.send("no\r");
    ASSERT_TRUE(t.waitFor("answer no")) << t.seen();
    ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
    t.send("\x10\x10\r");  // Ctrl-P twice: the commands only, the answer "no" is not among them
    ASSERT_TRUE(t.waitFor("_VERNUM = 10.0")) << t.seen();
    ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
    t.send("quit\r");
    EXPECT_EQ(t.exitStatus(), 0);
  }
  EXPECT_EQ(testsupport::readFile(dir_ / "state" / "cadhost" / "history"),
            "GETVAR _VERNUM\nshelltestask\nGETVAR _VERNUM\nquit\n");

  Terminal t(dir_, {CADHOST_BINARY, "--load", shelltest::kModule});
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("\x10\x10\r");  // the last session's commands: quit, then GETVAR _VERNUM
  ASSERT_TRUE(t.waitFor("_VERNUM = 10.0")) << t.seen();
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("quit\r");
  EXPECT_EQ(t.exitStatus(), 0);
}
