// cadhost on a terminal (a pseudo-terminal): readline editing and history, Ctrl-C cancelling a
// prompt, Ctrl-D ending the session.
#include "session_fixture.h"

#include <chrono>
#include <csignal>
#include <cstdlib>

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
  explicit Terminal(std::vector<std::string> args) {
    pid_ = forkpty(&fd_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      setenv("TERM", "dumb", 1);
      setenv("INPUTRC", "/dev/null", 1);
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
    char buffer[4096];
    while (read(fd_, buffer, sizeof buffer) > 0) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& seen() const { return seen_; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  bool exited_ = false;
  std::string seen_;
  size_t consumed_ = 0;
};

class TerminalSession : public shelltest::SessionTest {};

}  // namespace

TEST_F(TerminalSession, CtrlCCancelsThePromptHistoryRecallsAndCtrlDEnds) {
  Terminal t(
      {CADHOST_BINARY, "--load", shelltest::kModule, file("small.dxf", shelltest::kSmallDrawing)});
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
