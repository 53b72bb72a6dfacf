// The window's session: the shell on its own thread, prompts and dialogs handed to the window.
#include "cadhost/gui/window_session.h"

#include "cadhost/runtime/drawing_store.h"
#include "cadhost/runtime/runtime.h"
#include "cadhost/shell/expert_level.h"
#include "cadhost/shell/presenter_lines.h"
#include "cadhost/shell/shell.h"
#include "cadhost/shell/shell_view.h"
#include "platform/userbreak/progress.h"
#include "platform/userbreak/user_break.h"

#include <QMetaObject>
#include <QThread>
#include <cstddef>
#include <map>
#include <ostream>
#include <streambuf>
#include <utility>

namespace cadgui {

// A selection lists the properties of this many of its entities.
constexpr size_t kListedProperties = 500;

// Runs `work` on the window's thread and waits for it; on that thread already, runs it at once.
template <typename Work>
static auto onWindowThread(QObject* context, Work work) -> decltype(work()) {
  using Result = decltype(work());
  // A blocking queued call to the caller's own thread would wait for itself for ever, so that case
  // runs directly. Without a context there is no thread to go to, and `work` runs on the caller's.
  if (context == nullptr || QThread::currentThread() == context->thread()) return work();
  if constexpr (std::is_void_v<Result>) {
    QMetaObject::invokeMethod(context, work, Qt::BlockingQueuedConnection);
  } else {
    // The result travels in an optional, so that Result needs no default constructor. The lambda
    // may take this local by reference because the calling thread stands still until it has run.
    std::optional<Result> result;
    QMetaObject::invokeMethod(
        context, [&] { result.emplace(work()); }, Qt::BlockingQueuedConnection);
    return std::move(*result);
  }
}

// The session's output: what the terminal would print goes to the history, a flush at a time.
class WindowSession::Output final : public std::streambuf {
 public:
  explicit Output(WindowSession& session) : session_(session) {}

 protected:
  // No put area is set, so single characters arrive here and longer text in xsputn. Both only
  // collect; nothing goes to the window before sync. An end-of-file value is not stored.
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) pending_.push_back(static_cast<char>(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, static_cast<std::size_t>(count));
    return count;
  }
  int sync() override {
    if (pending_.empty()) return 0;
    // Whole UTF-8 sequences only: a character cut at a flush would be lost in the conversion.
    std::size_t end = pending_.size();
    // The loop steps back over continuation bytes (10xxxxxx), so that pending_[start - 1] is the
    // last byte that is not one: an ASCII byte or the lead of the last character.
    std::size_t start = end;
    while (start > 0 && (static_cast<unsigned char>(pending_[start - 1]) & 0xC0) == 0x80) --start;
    if (start > 0 && static_cast<unsigned char>(pending_[start - 1]) >= 0xC0) {
      const unsigned char lead = static_cast<unsigned char>(pending_[start - 1]);
      const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      // An "a" and the first byte of "é" are 61 C3: the lead C3 asks for 2 bytes and 1 is there,
      // so `end` drops from 2 to 1, "a" goes out and C3 waits for the next flush.
      if (end - (start - 1) < length) end = start - 1;
    }
    const QString text = QString::fromUtf8(pending_.data(), static_cast<qsizetype>(end));
    pending_.erase(0, end);
    if (session_.context_ && session_.callbacks_.output) {
      // The posted call may run after this buffer is gone, so it carries copies of the callback
      // and the text and no `this`.
      auto output = session_.callbacks_.output;
      QMetaObject::invokeMethod(
          session_.context_, [output, text] { output(text); }, Qt::QueuedConnection);
    }
    return 0;
  }

 private:
  WindowSession& session_;
  std::string pending_;
};

// The prompts of the session, answered in the window.
class WindowSession::Input final : public cadshell::InputSource {
 public:
  Input(WindowSession& session, std::ostream& out) : session_(session), out_(out) {}

  void setShell(cadshell::Shell& shell) { shell_ = &shell; }
  void setCommandNames(std::function<std::vector<std::string>()> names) override {
    names_ = std::move(names);
  }
  // readLine writes the prompt and the answer to the history itself, through echo.
  bool echoesAnswers() const override { return false; }

  cadshell::InputLine readLine(std::string_view prompt, cadshell::PromptKind kind) override {
    std::unique_lock lock(session_.mutex_);
    if (session_.ending_) return {};
    // A macro line already queued answers at once: the window gets no prompt callback and no
    // snapshot, and the prompt is not counted.
    if (!session_.queued_.empty()) {
      cadshell::InputLine line{cadshell::InputLine::Kind::Line,
                               std::move(session_.queued_.front())};
      session_.queued_.pop_front();
      lock.unlock();
      echo(prompt, line.text);
      return line;
    }
    session_.waiting_ = true;
    session_.waitingAtCommand_ = kind == cadshell::PromptKind::Command;
    session_.answer_.reset();
    // waiting_ is true while the snapshot is still being made, but the window gets this number
    // only with the finished snapshot. The number also tells a late snapshot apart: when prompt 6
    // waits, waitingAt(5) is false although waiting() is true.
    const uint64_t number = ++session_.prompt_;
    // Released while the snapshot is made, which can walk the whole drawing: waiting(), answer()
    // and cancel() take the same mutex and would block the window's thread.
    lock.unlock();

    SessionSnapshot snapshot = takeSnapshot(kind);
    snapshot.prompt = number;
    const QString shown = QString::fromUtf8(prompt.data(), static_cast<qsizetype>(prompt.size()));
    if (session_.context_ && session_.callbacks_.prompt) {
      auto callback = session_.callbacks_.prompt;
      QMetaObject::invokeMethod(
          session_.context_,
          [callback, shown, kind, snapshot = std::move(snapshot)] {
            callback(shown, kind, snapshot);
          },
          Qt::QueuedConnection);
    }

    lock.lock();
    // An answer, a macro or end() may have come while the lock was free. The predicate is tested
    // before sleeping, so such an early wake-up is not lost.
    session_.wake_.wait(lock, [this] {
      return session_.answer_.has_value() || session_.ending_ || !session_.queued_.empty();
    });
    session_.waiting_ = false;
    cadshell::InputLine line;
    // An answer goes before the macro lines. After runMacroLines with "LINE" and cancelFirst at a
    // prompt inside a command, this prompt returns Interrupted and "LINE" stays queued for the
    // next one.
    if (session_.answer_) {
      line = std::move(*session_.answer_);
      session_.answer_.reset();
    } else if (!session_.ending_ && !session_.queued_.empty()) {
      line = {cadshell::InputLine::Kind::Line, std::move(session_.queued_.front())};
      session_.queued_.pop_front();
    }
    lock.unlock();
    ClearProgress();  // what the last command read or wrote is not the next one's
    if (session_.context_ && session_.callbacks_.busy)
      QMetaObject::invokeMethod(session_.context_, session_.callbacks_.busy, Qt::QueuedConnection);
    if (line.kind == cadshell::InputLine::Kind::Line) echo(prompt, line.text);
    return line;
  }

 private:
  // The history shows each answer after its prompt, as a terminal's transcript does.
  void echo(std::string_view prompt, const std::string& text) {
    out_ << prompt << text << '\n';
    // The flush posts the line now, ahead of whatever the command prints next.
    out_.flush();
  }

  SessionSnapshot takeSnapshot(cadshell::PromptKind kind) {
    SessionSnapshot snapshot;
    if (names_)
      for (const std::string& name : names_())
        snapshot.commandNames << QString::fromStdString(name);
    if (shell_ == nullptr) return snapshot;
    snapshot.shell = shell_;
    snapshot.pullDowns = placedPullDowns(shell_->menuBar());
    snapshot.modulePaths = shell_->modulePaths();
    const std::vector<cadshell::WrittenFile>& written = shell_->writtenFiles();
    if (filesHanded_ > written.size()) filesHanded_ = 0;  // the session started afresh
    // With 5 files written and 3 handed out before, the snapshot gets the last 2. After a reset to
    // 0 it gets the whole list.
    snapshot.writtenFiles.assign(written.begin() + static_cast<std::ptrdiff_t>(filesHanded_),
                                 written.end());
    filesHanded_ = written.size();
    if (const cadrt::Database* drawing = shell_->drawing()) {
      snapshot.drawing = drawing;
      snapshot.drawingName = drawing->name();
      snapshot.entityCount = drawing->modelSpaceCount();
      snapshot.storedEntities = drawing->store().records.size();
      snapshot.warnings = drawing->warnings();
      snapshot.layers = layerRows(*drawing);
    }
    if (kind == cadshell::PromptKind::Selection || kind == cadshell::PromptKind::ModuleSelection) {
      // The count is the full number even where the listing stops: 800 selected entities give a
      // selectedCount of 800 and 500 entries in `selected`.
      const std::vector<uint32_t>& selected = shell_->selectionSoFar();
      snapshot.selectedCount = selected.size();
      if (const cadrt::Database* drawing = shell_->drawing())
        for (size_t i = 0; i < selected.size() && i < kListedProperties; ++i)
          snapshot.selected.push_back(cadshell::propertiesOf(*drawing, selected[i]));
    }
    if (kind == cadshell::PromptKind::Command) {
      snapshot.commandEnded = true;
      // `failure` stays unset unless the last command failed. An outcome without a message still
      // names its command: LINE gives "LINE failed".
      const cadshell::CommandOutcome& outcome = shell_->lastOutcome();
      if (outcome.failed())
        snapshot.failure = QString::fromStdU16String(
            outcome.message.empty() ? outcome.command + u" failed" : outcome.message);
    }
    return snapshot;
  }

  // The layers with their counts; the counts walk model space, so they are counted again only
  // when the drawing is another or EXPLODE changed it.
  std::vector<LayerRow> layerRows(const cadrt::Database& drawing) {
    const uint64_t serial = shell_->view().owner->drawing();
    const std::size_t records = drawing.store().records.size();
    // countedRecords_ starts at SIZE_MAX, so the first drawing is counted whatever its serial.
    if (serial != countedDrawing_ || records != countedRecords_) {
      layerCounts_ = drawing.countByLayer();
      countedDrawing_ = serial;
      countedRecords_ = records;
    }
    std::vector<LayerRow> rows;
    rows.reserve(drawing.layers().size());
    for (const cadrt::LayerInfo& layer : drawing.layers()) {
      LayerRow row;
      row.name = QString::fromStdU16String(layer.name);
      row.colour = layer.colour;
      row.off = layer.off;
      row.frozen = layer.frozen;
      if (const auto it = layerCounts_.find(layer.name); it != layerCounts_.end())
        row.entities = it->second;
      rows.push_back(std::move(row));
    }
    return rows;
  }

  WindowSession& session_;
  std::ostream& out_;
  cadshell::Shell* shell_ = nullptr;
  std::function<std::vector<std::string>()> names_;
  size_t filesHanded_ = 0;  // of the shell's written files, those given to earlier prompts
  std::map<std::u16string, std::size_t> layerCounts_;
  uint64_t countedDrawing_ = 0;
  std::size_t countedRecords_ = SIZE_MAX;
};

// The presenter installed for the module: the window's widgets, reached on the window's thread,
// while a person answers; the terminal presenter while a script's lines answer.
class WindowSession::SessionPresenter final : public Presenter {
 public:
  SessionPresenter(WindowSession& session, cadshell::ShellPresenter& terminal,
                   cadshell::CommandLine& commandLine)
      : session_(session), terminal_(terminal), commandLine_(commandLine) {}

  std::optional<int> runDialog(DialogSession& dialog) override {
    if (scripted()) return terminal_.runDialog(dialog);
    return onWindowThread(session_.context_, [&] { return session_.widgets_.runDialog(dialog); });
  }
  std::optional<std::u16string> askFileName(const FileDialogRequest& request) override {
    if (scripted()) return terminal_.askFileName(request);
    // EXPERT is read here, on the session's thread. The widgets get it in the same call that opens
    // the dialog, so it is in place for this request.
    const bool silently = cadshell::expertLevel() >= 2;
    return onWindowThread(session_.context_, [&] {
      session_.widgets_.setReplaceSilently(silently);
      return session_.widgets_.askFileName(request);
    });
  }
  std::optional<bool> confirmReplace(const std::u16string& path, HWND owner) override {
    // EXPERT 2 answers Yes and says so on the command line, in the window too.
    if (scripted() || cadshell::expertLevel() >= 2) return terminal_.confirmReplace(path, owner);
    return onWindowThread(session_.context_,
                          [&] { return session_.widgets_.confirmReplace(path, owner); });
  }
  bool refuseFileName(const FileDialogRequest& request, const std::u16string& answer,
                      const std::u16string& why) override {
    if (scripted()) return terminal_.refuseFileName(request, answer, why);
    return Presenter::refuseFileName(request, answer, why);
  }
  void noteFileChosen(const FileDialogRequest& request, const std::u16string& path) override {
    terminal_.noteFileChosen(request, path);  // for the "wrote ..." line after the command
  }
  int showMessageBox(const MessageBoxRequest& request) override {
    if (scripted()) return terminal_.showMessageBox(request);
    return onWindowThread(session_.context_,
                          [&] { return session_.widgets_.showMessageBox(request); });
  }
  void showAbout(const AboutBoxRequest& request) override {
    if (scripted()) return terminal_.showAbout(request);
    onWindowThread(session_.context_, [&] { session_.widgets_.showAbout(request); });
  }
  // The desktop's opener on this thread (it may wait for the opener's verdict); a help file that
  // no viewer takes goes to the window's help window, which does not wait for anyone.
  int openDocument(const std::u16string& path, HWND owner) override {
    const int code = Presenter::openDocument(path, owner);
    // A code above 32 counts as opened and passes unchanged. Otherwise the help window is tried:
    // 42 reports its success because it lies above the same limit, and if it shows nothing the
    // caller gets the opener's own code.
    if (code > 32 || !session_.context_) return code;
    const bool shown =
        onWindowThread(session_.context_, [&] { return session_.widgets_.showHelpWindow(path); });
    return shown ? 42 : code;
  }

 private:
  // Without a context object there is no thread to show widgets on, so the terminal presenter
  // answers then too.
  bool scripted() const { return !commandLine_.interactive() || !session_.context_; }

  WindowSession& session_;
  cadshell::ShellPresenter& terminal_;
  cadshell::CommandLine& commandLine_;
};

WindowSession::WindowSession(cadshell::ShellOptions options, QObject* context,
                             WidgetPresenter& presenter, Callbacks callbacks,
                             std::shared_ptr<cadview::ViewOwner> view)
    : options_(std::move(options)),
      context_(context),
      widgets_(presenter),
      callbacks_(std::move(callbacks)),
      view_(std::move(view)) {}

// end() has to come first: a session stopped at a prompt would not finish by itself, and join()
// would wait for ever. A session that was never started has nothing to join.
WindowSession::~WindowSession() {
  end();
  if (thread_.joinable()) thread_.join();
}

// To be called once: assigning to a std::thread that is still joinable terminates the program.
void WindowSession::start() {
  thread_ = std::thread([this] { runOnThread(); });
}

void WindowSession::runOnThread() {
  // `out` writes to `buffer` and `input` to `out`, so each is declared after the one it uses and
  // destroyed before it.
  Output buffer(*this);
  std::ostream out(&buffer);
  Input input(*this, out);
  // Declared out here because the hook hands over a bare pointer: the presenter has to live until
  // runShell has returned.
  std::unique_ptr<SessionPresenter> presenter;
  cadshell::SessionHooks hooks;
  hooks.presenter = [&](cadshell::ShellPresenter& terminal, cadshell::CommandLine& commandLine) {
    presenter = std::make_unique<SessionPresenter>(*this, terminal, commandLine);
    return presenter.get();
  };
  hooks.started = [&](cadshell::Shell& shell) {
    input.setShell(shell);
    if (view_) shell.shareView(view_);
    shell.keepSelectionSoFar();  // the view highlights it
  };
  hooks.scriptInSession = true;
  const int status = cadshell::runShell(options_, input, out, hooks);
  // Posts the last complete text before `ended` is posted, so the window gets it first.
  out.flush();
  {
    std::lock_guard lock(mutex_);
    // Set before the callback is posted, so finished() is already true when `ended` runs. From
    // here on cancel() and end() raise no break.
    finished_ = true;
  }
  if (context_ && callbacks_.ended) {
    auto ended = callbacks_.ended;
    QMetaObject::invokeMethod(
        context_, [ended, status] { ended(status); }, Qt::QueuedConnection);
  }
}

bool WindowSession::answer(const QString& text) {
  std::lock_guard lock(mutex_);
  if (!waiting_ || answer_) return false;
  answer_ = cadshell::InputLine{cadshell::InputLine::Kind::Line, text.toStdString()};
  wake_.notify_all();
  return true;
}

bool WindowSession::runMacroLines(const QStringList& lines, bool cancelFirst) {
  std::lock_guard lock(mutex_);
  if (!waiting_ || answer_) return false;
  for (const QString& line : lines) queued_.push_back(line.toStdString());
  // "Command: " has no command to cancel, so there the first macro line answers the prompt
  // directly.
  if (cancelFirst && !waitingAtCommand_)
    answer_ = cadshell::InputLine{cadshell::InputLine::Kind::Interrupted, {}};
  wake_.notify_all();
  return true;
}

void WindowSession::cancel() {
  std::lock_guard lock(mutex_);
  // An answer that is given but not yet taken can no longer be cancelled. The call then raises the
  // break, as it does while a command runs.
  if (waiting_ && !answer_) {
    answer_ = cadshell::InputLine{cadshell::InputLine::Kind::Interrupted, {}};
    wake_.notify_all();
    return;
  }
  if (!finished_) RaiseUserBreakFor("interrupted by Cancel");
}

void WindowSession::end() {
  std::lock_guard lock(mutex_);
  // A repeated call does nothing, so the window may call end() and the destructor may call it
  // again.
  if (finished_ || ending_) return;
  ending_ = true;
  queued_.clear();
  // A waiting prompt needs no break: the notify below wakes it, and readLine sees ending_.
  if (!waiting_) RaiseUserBreakFor("the window was closed");
  wake_.notify_all();
}

bool WindowSession::waiting() const {
  std::lock_guard lock(mutex_);
  // queued_ counts too: after runMacroLines, waiting_ stays true until the session's thread wakes,
  // but the prompt already has its line.
  return waiting_ && !answer_ && queued_.empty() && !ending_;
}

bool WindowSession::waitingAt(uint64_t prompt) const {
  std::lock_guard lock(mutex_);
  return waiting_ && !answer_ && queued_.empty() && !ending_ && prompt_ == prompt;
}

bool WindowSession::finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

}  // namespace cadgui
