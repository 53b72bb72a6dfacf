// A cadhost session run for the window: the shell's session (commands, prompts, selection,
// scripts) on a thread of its own, so that the window repaints and stays usable while a command
// runs, meeting the window at its prompts and through the presenter.
#pragma once

#include "cadhost/gui/module_menus.h"
#include "cadhost/gui/widget_presenter.h"
#include "cadhost/shell/command_outcome.h"
#include "cadhost/shell/entity_properties.h"
#include "cadhost/shell/input_source.h"
#include "cadhost/shell/options.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace cadrt {
class Database;
}
namespace cadshell {
class Shell;
}
namespace cadview {
class ViewOwner;
}

namespace cadgui {

// A layer of the open drawing as the Layers dock shows it.
struct LayerRow {
  QString name;
  int colour = 7;  // the colour index
  bool off = false, frozen = false;
  std::size_t entities = 0;  // in model space
};

// What the window shows of the session while a prompt waits, copied on the session's thread.
struct SessionSnapshot {
  std::vector<PlacedPullDown> pullDowns;
  std::vector<std::string> modulePaths;  // absolute, in load order
  std::string drawingName;               // the open drawing's path; empty: none is open
  std::size_t entityCount = 0;           // in model space
  std::size_t storedEntities = 0;        // every space and block: EXPLODE adds to it
  std::vector<std::string> warnings;     // the reader's
  // The files the commands wrote since the prompt before this one, in the order written.
  std::vector<cadshell::WrittenFile> writtenFiles;
  std::vector<LayerRow> layers;  // in the drawing's order
  // At a selection prompt: how many entities are selected so far, and the first of them.
  std::size_t selectedCount = 0;
  std::vector<cadshell::EntityProperties> selected;
  // At "Command: ": the command before ended (a failure: what failed, as its outcome says).
  bool commandEnded = false;
  std::optional<QString> failure;
  QStringList commandNames;
  // The open drawing, for views: it may be read on the window's thread only while the prompt
  // this snapshot came with waits (the session's thread is then stopped at it); once the prompt
  // is answered the session may change or replace it. Null when none is open.
  const cadrt::Database* drawing = nullptr;
  // The session's shell, on the same terms.
  cadshell::Shell* shell = nullptr;
  // Which prompt of the session this is (WindowSession::waitingAt).
  uint64_t prompt = 0;
};

class WindowSession {
 public:
  // What the session tells the window; each runs on the window's thread (`context`'s).
  struct Callbacks {
    std::function<void(const QString& text)> output;
    std::function<void(const QString& prompt, cadshell::PromptKind kind,
                       const SessionSnapshot& snapshot)>
        prompt;
    std::function<void()> busy;  // a prompt was answered: a command runs until the next
    std::function<void(int status)> ended;
  };

  // `presenter` shows the dialogs on the window's thread; `context` is an object of that thread
  // that outlives the session's thread. The session's view state is `view`'s (the window's view
  // shows and moves the same one).
  WindowSession(cadshell::ShellOptions options, QObject* context, WidgetPresenter& presenter,
                Callbacks callbacks, std::shared_ptr<cadview::ViewOwner> view);
  // Ends the session (as end()) and waits for its thread.
  ~WindowSession();
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  void start();

  // The window's thread. Each returns false when no prompt waits for it (a command runs).
  // Answers the waiting prompt as typed; it is echoed after the prompt in the history.
  bool answer(const QString& text);
  // Answers the prompts that come, one line each, as a menu item's macro does; with `cancelFirst`
  // (a macro starting with ^C) a prompt other than "Command: " is cancelled first.
  bool runMacroLines(const QStringList& lines, bool cancelFirst);
  // Esc or Cancel: cancels the waiting prompt, or breaks the running command (the user break).
  void cancel();
  // The window closes: the session ends at its next prompt, a running command is broken.
  void end();

  // A prompt waits, unanswered: the session's thread is stopped at it until the window's thread
  // answers it.
  bool waiting() const;
  // ... and it is the prompt of that snapshot: what the snapshot points to may be read now.
  bool waitingAt(uint64_t prompt) const;
  bool finished() const;

 private:
  class Input;
  class Output;
  class SessionPresenter;
  void runOnThread();

  cadshell::ShellOptions options_;
  QPointer<QObject> context_;
  WidgetPresenter& widgets_;
  Callbacks callbacks_;
  std::shared_ptr<cadview::ViewOwner> view_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool waiting_ = false;           // a prompt waits for an answer
  bool waitingAtCommand_ = false;  // ... and it is "Command: "
  uint64_t prompt_ = 0;            // counts the prompts that waited
  std::optional<cadshell::InputLine> answer_;
  std::deque<std::string> queued_;  // macro lines for the prompts to come
  bool ending_ = false;
  bool finished_ = false;

  std::thread thread_;
};

}  // namespace cadgui
