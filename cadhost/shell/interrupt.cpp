// Ctrl-C for the whole session: SIGINT raises the user break; twice within a second ends the
// process at once.
#include "cadhost/shell/interrupt.h"

#include "platform/userbreak/user_break.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <initializer_list>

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

// SIGTERM and SIGHUP (a kill, the terminal gone) end the session at once, as a second Ctrl-C
// does: the writer's temporary file is removed, the terminal restored, and the process ends by
// the same signal (status 143, 129).
void onEndRequest(int signal) {
  RemovePartialFile();
  if (gHaveTerminal) tcsetattr(STDIN_FILENO, TCSANOW, &gTerminalAtStart);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signal, &byDefault, nullptr);
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, signal);
  pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
  raise(signal);
  _exit(128 + signal);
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
  struct sigaction endRequest {};
  endRequest.sa_handler = onEndRequest;
  sigemptyset(&endRequest.sa_mask);
  for (const int signal : {SIGTERM, SIGHUP}) {
    // A signal ignored when the session started (nohup) stays ignored.
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &endRequest, nullptr);
  }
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
