// cadhost on a terminal (a pseudo-terminal): readline editing and history, Ctrl-C cancelling a
// prompt or a running command, Ctrl-D ending the session.
#include "session_fixture.h"
#include "testsupport/files.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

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
  pid_t pid() const { return pid_; }

  // Whether `text` has appeared after what earlier waits consumed, reading what is there now.
  bool seenNow(const std::string& text) {
    for (pollfd p{fd_, POLLIN, 0}; poll(&p, 1, 0) > 0;) {
      char buffer[4096];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      seen_.append(buffer, static_cast<size_t>(n));
    }
    return seen_.find(text, consumed_) != std::string::npos;
  }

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

// Where the process has read the file at `path` to, if it has it open: the "pos:" of its fdinfo.
std::optional<uint64_t> readPosition(pid_t pid, const std::string& path) {
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(fds, ignored)) {
    std::error_code gone;  // the descriptor may close while it is looked at
    if (std::filesystem::read_symlink(entry.path(), gone) != path || gone) continue;
    std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" +
                       entry.path().filename().string());
    std::string key;
    uint64_t pos = 0;
    if (info >> key >> pos && key == "pos:") return pos;
  }
  return std::nullopt;
}

// The process's virtual memory in KiB (VmSize).
uint64_t virtualKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmSize:")) return std::stoull(line.substr(7));
  return 0;
}

// A drawing of `megabytes` MB: one long comment line, then a point.
std::string largeDrawing(size_t megabytes) {
  return "999\n" + std::string(megabytes << 20, 'x') +
         "\n0\nSECTION\n2\nENTITIES\n0\nPOINT\n5\n10\n8\n0\n10\n1\n20\n2\n30\n3\n0\nENDSEC\n0\nEOF"
         "\n";
}

// Block Quad holds four 3D faces; model space holds a columns x rows MINSERT of it.
std::string arrayDrawing(int columns, int rows) {
  std::string dxf =
      "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n5\n20\n8\n0\n2\nQuad\n70\n0\n10\n0\n20\n0\n30\n0\n";
  for (int i = 0; i < 4; ++i)
    dxf += "0\n3DFACE\n5\n" + std::to_string(21 + i) + "\n8\n0\n10\n" + std::to_string(i) +
           "\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n1\n22\n1\n32\n0\n13\n0\n23\n1\n33\n0\n";
  dxf +=
      "0\nENDBLK\n5\n30\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
      "0\nINSERT\n5\n40\n8\n0\n2\nQuad\n10\n0\n20\n0\n30\n0\n70\n" +
      std::to_string(columns) + "\n71\n" + std::to_string(rows) +
      "\n44\n10\n45\n10\n0\nENDSEC\n0\nEOF\n";
  return dxf;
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
      t.waitFor("answer all, layer NAME, type NAME [NAME ...], color N, handle H [H ...], remove "
                "handle H [H ...], or an empty line to finish; ^C cancels"))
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

TEST_F(TerminalSession, AFailureInTheStartUpScriptIsShownAndTheSessionGoesOn) {
  std::filesystem::create_directories(dir_ / "config" / "cadhost");
  const std::string startup = file("config/cadhost/startup.scr", "FROB\nGETVAR _VERNUM\n");
  Terminal t(dir_, {CADHOST_BINARY});
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor(startup + ":1: error: unknown command 'FROB'")) << t.seen();
  ASSERT_TRUE(t.waitFor("_VERNUM = 10.0")) << t.seen();
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("frob\r");  // typed: the message has no script line, and the session goes on
  ASSERT_TRUE(t.waitFor("\nerror: unknown command 'frob'")) << t.seen();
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
  // An unknown command is not repeated: Enter runs the last command that is known.
  t.send("getvra\r");
  ASSERT_TRUE(t.waitFor("unknown command 'getvra'")) << t.seen();
  ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
  t.send("\r");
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

// Ctrl-C while OPEN reads: the read stops, the drawing open before stays. The program is stopped
// (SIGSTOP) where it has read part of the file and not all, so that the Ctrl-C comes mid-read
// whatever the machine's speed; a read that ends before it is caught is tried again.
TEST_F(TerminalSession, CtrlCDuringOpenKeepsTheDrawingThatWasOpen) {
  const std::string big = file("big.dxf", largeDrawing(48));
  const uint64_t size = std::filesystem::file_size(big);
  bool caught = false;
  for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
    Terminal t(dir_, {CADHOST_BINARY, "--jobs", "1", file("small.dxf", shelltest::kSmallDrawing)});
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
    t.send("OPEN big.dxf\r");
    for (int look = 0; look < 100000 && !caught; ++look) {
      ASSERT_EQ(kill(t.pid(), SIGSTOP), 0);
      const std::optional<uint64_t> pos = readPosition(t.pid(), big);
      if (pos && *pos > 0 && *pos < size) {
        t.send("\x03");  // delivered once the program goes on
        caught = true;
      }
      ASSERT_EQ(kill(t.pid(), SIGCONT), 0);
      if (!caught && t.seenNow("1 entity in model space")) break;  // read whole: try again
      if (!caught) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (!caught) continue;
    ASSERT_TRUE(t.waitFor("*Cancel*")) << t.seen();
    ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
    t.send("LIST\r");
    ASSERT_TRUE(t.waitFor("Drawing " + path("small.dxf"))) << t.seen();
    ASSERT_TRUE(t.waitFor("3 entities in model space")) << t.seen();
    ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
    t.send("quit\r");
    EXPECT_EQ(t.exitStatus(), 0);
    EXPECT_EQ(t.seen().find("big.dxf: 1 entity"), std::string::npos) << t.seen();
  }
  EXPECT_TRUE(caught) << "the read always ended before the program could be stopped in it";
}

// Ctrl-C while EXPLODE makes the parts: what was made is taken back. The Ctrl-C is sent once the
// room for the parts is taken (the memory grows at once); an explode that ends before it comes is
// tried again.
TEST_F(TerminalSession, CtrlCDuringExplodeKeepsTheDrawingAsItWas) {
  const std::string drawing = file("array.dxf", arrayDrawing(400, 400));
  bool cancelled = false;
  for (int attempt = 0; attempt < 10 && !cancelled; ++attempt) {
    Terminal t(dir_, {CADHOST_BINARY, drawing});
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
    t.send("EXPLODE\r");
    ASSERT_TRUE(t.waitFor("Select objects: ")) << t.seen();
    t.send("all\r");
    ASSERT_TRUE(t.waitFor("1 found")) << t.seen();
    ASSERT_TRUE(t.waitFor("Select objects: ")) << t.seen();
    const uint64_t before = virtualKiB(t.pid());
    t.send("\r");
    // 640,000 faces take some 60 MB; the room is taken before the first is made.
    while (virtualKiB(t.pid()) < before + 30 * 1024 && !t.seenNow("exploded"))
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    t.send("\x03");
    ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
    cancelled = t.seen().find("*Cancel*") != std::string::npos;
    EXPECT_TRUE(cancelled ||
                t.seen().find("1 exploded, 640000 entities created") != std::string::npos)
        << t.seen();
    t.send("LIST\r");
    ASSERT_TRUE(t.waitFor(cancelled ? "1 entity in model space" : "640000 entities in model space"))
        << t.seen();
    ASSERT_TRUE(t.waitFor("Command: ")) << t.seen();
    t.send("quit\r");
    EXPECT_EQ(t.exitStatus(), 0);
  }
  EXPECT_TRUE(cancelled) << "every explode ended before the Ctrl-C came";
}
