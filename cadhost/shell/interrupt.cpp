// Ctrl-C for the whole session: SIGINT raises the user break; twice within a second ends the
// process at once.
#include "cadhost/shell/interrupt.h"

#include "platform/userbreak/user_break.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <termios.h>
#include <unistd.h>

namespace cadshell {
namespace {

bool gInstalled = false;
bool gHaveTerminal = false;
termios gTerminalAtStart{};

// Only the handler touches these, and SIGINT is blocked while it runs.
bool gHavePrevious = false;
timespec gPrevious{};

bool withinASecond(const timespec& earlier, const timespec& later) {
  const long long nanoseconds =
      (static_cast<long long>(later.tv_sec) - earlier.tv_sec) * 1000000000LL +
      (later.tv_nsec - earlier.tv_nsec);
  return nanoseconds < 1000000000LL;
}

void endAtOnce() {
  RemovePartialFile();
  if (gHaveTerminal) tcsetattr(STDIN_FILENO, TCSANOW, &gTerminalAtStart);
  static const char kMessage[] = "\ncadhost: ended by a second Ctrl-C\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  endByInterrupt();
}

void onInterrupt(int) {
  const int savedErrno = errno;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (gHavePrevious && withinASecond(gPrevious, now)) endAtOnce();
  gPrevious = now;
  gHavePrevious = true;
  RaiseUserBreak();
  errno = savedErrno;
}

}  // namespace

void installInterruptHandler() {
  if (gInstalled) return;
  gInstalled = true;
  gHaveTerminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &gTerminalAtStart) == 0;
  struct sigaction interrupt {};
  interrupt.sa_handler = onInterrupt;
  sigemptyset(&interrupt.sa_mask);
  // Reads of a script or pipe go on after the handler; the command notices the break itself.
  interrupt.sa_flags = SA_RESTART;
  sigaction(SIGINT, &interrupt, nullptr);
}

void endByInterrupt() {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(SIGINT, &byDefault, nullptr);
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
  raise(SIGINT);
  _exit(128 + SIGINT);
}

}  // namespace cadshell
