// The terminal's line source: GNU readline in callback mode, so that Ctrl-C can end a prompt.
#include "cadhost/shell/input_source.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <poll.h>
#include <unistd.h>

#include <readline/history.h>
#include <readline/readline.h>

namespace cadshell {
namespace {

volatile std::sig_atomic_t gInterrupted = 0;

void onInterrupt(int) { gInterrupted = 1; }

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

class TerminalInputSource : public InputSource {
 public:
  TerminalInputSource() {
    // The shell handles SIGINT itself while reading; readline still follows window resizes.
    rl_catch_signals = 0;
    rl_catch_sigwinch = 1;
    rl_readline_name = "cadhost";
  }

  InputLine readLine(std::string_view prompt) override {
    std::fflush(stdout);
    PendingLine pending;
    gPending = &pending;
    gInterrupted = 0;

    // No SA_RESTART: Ctrl-C must wake poll() up.
    struct sigaction interrupt {};
    struct sigaction previous {};
    interrupt.sa_handler = onInterrupt;
    sigemptyset(&interrupt.sa_mask);
    sigaction(SIGINT, &interrupt, &previous);

    const std::string promptText(prompt);
    rl_callback_handler_install(promptText.c_str(), onLine);
    bool interrupted = false;
    while (!pending.done) {
      if (gInterrupted) {
        interrupted = true;
        break;
      }
      pollfd fd{fileno(rl_instream ? rl_instream : stdin), POLLIN, 0};
      const int ready = poll(&fd, 1, -1);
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
    sigaction(SIGINT, &previous, nullptr);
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

std::unique_ptr<InputSource> makeTerminalInputSource() { return std::make_unique<TerminalInputSource>(); }

}  // namespace cadshell
