// The terminal's line source: GNU readline in callback mode, so that Ctrl-C can end a prompt, with
// completion and a command history kept in a file.
#include "cadhost/shell/builtin.h"
#include "cadhost/shell/input_source.h"
#include "cadhost/shell/interrupt.h"
#include "cadhost/shell/user_files.h"
#include "platform/files/read_file.h"
#include "platform/files/replace_file.h"
#include "platform/text/ascii_text.h"
#include "platform/text/utf_convert.h"
#include "platform/userbreak/user_break.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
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
    std::free(text);
  }
}

// What the prompt now waiting asks for, and where Tab finds command names.
PromptKind gKind = PromptKind::Answer;
std::function<std::vector<std::string>()> gCommandNames;

// readline's generator: called with state 0 first, then until it returns null.
char* nextCommandName(const char* text, int state) {
  static std::vector<std::string> matches;
  static size_t next = 0;
  if (state == 0) {
    matches.clear();
    next = 0;
    if (gCommandNames) {
      const CommandCompletion completion = completeCommandName(text, gCommandNames());
      for (const std::string& name : completion.names) matches.push_back(completion.prefix + name);
    }
  }
  return next < matches.size() ? strdup(matches[next++].c_str()) : nullptr;
}

char** complete(const char* text, int start, int) {
  rl_attempted_completion_over = 1;  // nothing but what is chosen here
  if (gKind == PromptKind::FileName)
    return rl_completion_matches(text, rl_filename_completion_function);
  if (gKind != PromptKind::Command) return nullptr;
  const std::string_view line(rl_line_buffer, static_cast<size_t>(start));
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return rl_completion_matches(text, nextCommandName);
  const size_t end = line.find_first_of(" \t", first);
  if (builtinTakesFile(ConvertUtf8ToUtf16(line.substr(first, end - first))))
    return rl_completion_matches(text, rl_filename_completion_function);
  return nullptr;
}

// The command history lives in readline's list while a command is typed; the answers to other
// prompts have a list of their own, swapped in while they are asked.
class Histories {
 public:
  Histories() : answers_(emptyState()) {}
  ~Histories() {
    // The parked list is ours: its entries go with it. The one in readline's hands stays there.
    HISTORY_STATE*& parked = usingCommands_ ? answers_ : commands_;
    if (parked == nullptr) return;
    HISTORY_STATE* inUse = history_get_history_state();
    history_set_history_state(parked);
    clear_history();
    std::free(history_list());
    std::free(parked);
    parked = nullptr;
    history_set_history_state(inUse);
    std::free(inUse);  // a copy of readline's own state, which keeps the list
  }

  void use(PromptKind kind) {
    const bool commands = kind == PromptKind::Command;
    if (commands == usingCommands_) return;
    HISTORY_STATE*& wanted = commands ? commands_ : answers_;
    HISTORY_STATE*& parked = commands ? answers_ : commands_;
    parked = history_get_history_state();
    history_set_history_state(wanted);
    std::free(wanted);  // the list itself is readline's again
    wanted = nullptr;
    usingCommands_ = commands;
  }

 private:
  static HISTORY_STATE* emptyState() {
    return static_cast<HISTORY_STATE*>(std::calloc(1, sizeof(HISTORY_STATE)));
  }
  // The list not in use; null for the one in readline's hands.
  HISTORY_STATE* commands_ = nullptr;
  HISTORY_STATE* answers_;
  bool usingCommands_ = true;
};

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

constexpr int kKeptCommands = 1000;
// A thousand commands of the longest a line may be is far less.
constexpr uint64_t kMaxHistoryBytes = 16u << 20;

class TerminalInputSource : public InputSource {
 public:
  explicit TerminalInputSource(std::optional<std::string> historyFile)
      : historyFile_(std::move(historyFile)) {
    // The session's handler takes SIGINT; readline still follows window resizes.
    installInterruptHandler();
    rl_catch_signals = 0;
    rl_catch_sigwinch = 1;
    rl_readline_name = "cadhost";
    rl_prep_term_function = prepareTerminal;
    // deprep restores the settings saved before prep, the interrupt character included.
    rl_initialize();
    rl_bind_key(3, onCtrlCKey);
    rl_attempted_completion_function = complete;
    // A completed file name that holds spaces is put in double quotes, as OPEN and Save As read it.
    rl_completer_quote_characters = "\"";
    rl_filename_quote_characters = " \t";
    rl_variable_bind("completion-ignore-case", "on");
    stifle_history(kKeptCommands);
    // A history that is no regular file (a FIFO would hang the start, a link to /dev/zero read
    // without end) is neither read nor written.
    FileReadError refused;
    if (historyFile_ && !IsMissingOrRegularFile(*historyFile_, kMaxHistoryBytes, refused)) {
      std::fprintf(stderr, "warning: cannot read the history '%s': %s; commands are not kept\n",
                   historyFile_->c_str(), refused.reason.c_str());
      historyFile_.reset();
    }
    if (historyFile_) read_history(historyFile_->c_str());
  }

  ~TerminalInputSource() override {
    histories_.use(PromptKind::Command);
    if (historyFile_) history_truncate_file(historyFile_->c_str(), kKeptCommands);
  }

  void setCommandNames(std::function<std::vector<std::string>()> names) override {
    gCommandNames = std::move(names);
  }

  InputLine readLine(std::string_view prompt, PromptKind kind) override {
    gKind = kind;
    histories_.use(kind);
    InputLine line = readOneLine(prompt);
    if (line.kind == InputLine::Kind::Line &&
        line.text.find_first_not_of(" \t") != std::string::npos) {
      add_history(line.text.c_str());
      if (kind == PromptKind::Command) keepCommand();
    }
    return line;
  }

  bool echoesAnswers() const override { return false; }

 private:
  // Appends the command just added to the history file, so that it is kept even if the session
  // does not end well.
  void keepCommand() {
    std::string problem;
    if (!historyFile_ || !CreateParentFolders(*historyFile_, problem)) return;
    const int fd = ::open(historyFile_->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ::close(fd);
    append_history(1, historyFile_->c_str());
  }

  InputLine readOneLine(std::string_view prompt) {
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

  std::optional<std::string> historyFile_;
  Histories histories_;
};

}  // namespace

std::unique_ptr<InputSource> makeTerminalInputSource(std::optional<std::string> historyFile) {
  return std::make_unique<TerminalInputSource>(std::move(historyFile));
}

}  // namespace cadshell
