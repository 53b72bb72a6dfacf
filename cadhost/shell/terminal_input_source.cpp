// The terminal's line source: GNU readline in callback mode, so that Ctrl-C can end a prompt.
#include "cadhost/shell/input_source.h"
#include "cadhost/shell/interrupt.h"
#include "platform/userbreak/user_break.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <poll.h>
#include <readline/history.h>
#include <readline/readline.h>
#include <termios.h>
#include <unistd.h>

namespace cadshell {
namespace {

// Ctrl-C typed at the prompt; a SIGINT sent while the prompt waits raises the user break instead.
bool gCtrlCKey = false;

// readline's callback interface reports a finished line through a plain function.
struct PendingLine {
  bool done = false;
  bool endOfInput = false;
  std::string text;
};
PendingLine* gPending = nullptr;

void onLine(char* text) {
  // Removing the handler here keeps readline from showing the prompt again.
  rl_callback_handler_remove();
  gPending->done = true;
  if (text == nullptr) {
    gPending->endOfInput = true;
  } else {
    gPending->text = text;
    if (!gPending->text.empty()) add_history(text);
    std::free(text);
  }
}

// Ctrl-C typed at a prompt arrives as a key, not as a signal: the terminal's interrupt character
// is switched off while readline owns the terminal. A keyboard SIGINT would make the terminal
// discard the unread input, and readline, woken for that input, would then wait in a read of its
// own that no signal can end (it retries reads interrupted by signals it does not handle itself).
void prepareTerminal(int meta) {
  rl_prep_terminal(meta);
  const int fd = fileno(rl_instream ? rl_instream : stdin);
  termios settings{};
  if (tcgetattr(fd, &settings) == 0) {
    settings.c_cc[VINTR] = _POSIX_VDISABLE;
    tcsetattr(fd, TCSADRAIN, &settings);
  }
}

int onCtrlCKey(int, int) {
  gCtrlCKey = true;
  return 0;
}

class TerminalInputSource : public InputSource {
 public:
  TerminalInputSource() {
    // The session's handler takes SIGINT; readline still follows window resizes.
    installInterruptHandler();
    rl_catch_signals = 0;
    rl_catch_sigwinch = 1;
    rl_readline_name = "cadhost";
    rl_prep_term_function = prepareTerminal;
    // deprep restores the settings saved before prep, the interrupt character included.
    rl_initialize();
    rl_bind_key(3, onCtrlCKey);
  }

  InputLine readLine(std::string_view prompt) override {
    std::fflush(stdout);
    PendingLine pending;
    gPending = &pending;
    gCtrlCKey = false;

    // SIGINT stays blocked except inside ppoll(), which unblocks it atomically: a SIGINT that
    // arrives between the test of the break and the wait is delivered when the wait starts and
    // ends it, instead of being handled just before a wait that then never ends.
    sigset_t withInterrupt;
    sigset_t outside;
    sigemptyset(&withInterrupt);
    sigaddset(&withInterrupt, SIGINT);
    sigprocmask(SIG_BLOCK, &withInterrupt, &outside);
    sigset_t duringWait = outside;
    sigdelset(&duringWait, SIGINT);

    const std::string promptText(prompt);
    rl_callback_handler_install(promptText.c_str(), onLine);
    bool interrupted = false;
    while (!pending.done) {
      if (gCtrlCKey || UserBreakRaised()) {
        interrupted = true;
        break;
      }
      pollfd fd{fileno(rl_instream ? rl_instream : stdin), POLLIN, 0};
      const int ready = ppoll(&fd, 1, nullptr, &duringWait);
      if (ready < 0) {
        if (errno == EINTR) continue;
        pending.endOfInput = true;
        break;
      }
      if (fd.revents & (POLLIN | POLLHUP | POLLERR)) rl_callback_read_char();
    }
    if (!pending.done) {
      // Ended by Ctrl-C or a read error: drop the half-typed line and leave the terminal sane.
      rl_free_line_state();
      rl_callback_sigcleanup();
      rl_callback_handler_remove();
      std::fputs("\n", stdout);
      std::fflush(stdout);
    }
    sigprocmask(SIG_SETMASK, &outside, nullptr);
    gPending = nullptr;

    InputLine line;
    if (interrupted) {
      line.kind = InputLine::Kind::Interrupted;
    } else if (!pending.endOfInput) {
      line.kind = InputLine::Kind::Line;
      line.text = std::move(pending.text);
    } else {
      std::fputs("\n", stdout);  // Ctrl-D leaves the cursor after the prompt
    }
    return line;
  }

  bool echoesAnswers() const override { return false; }
};

}  // namespace

std::unique_ptr<InputSource> makeTerminalInputSource() {
  return std::make_unique<TerminalInputSource>();
}

}  // namespace cadshell
