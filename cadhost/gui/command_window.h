// The command window docked at the bottom of the main window: the history of prompts and
// messages, the prompt waiting for an answer, and the line the answer is typed in, with the
// terminal's habits (Tab completion, Up/Down through the command history, Enter or Space at
// "Command:" to give or repeat a command, Esc to cancel).
#pragma once

#include "cadhost/gui/command_history.h"
#include "cadhost/shell/input_source.h"

#include <QDockWidget>
#include <QLineEdit>
#include <QStringList>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QPlainTextEdit;

namespace cadgui {

class CommandWindow;

// The input line: keys with a meaning at a prompt go to the command window.
class CommandInput final : public QLineEdit {
 public:
  explicit CommandInput(CommandWindow& window, QWidget* parent);

 protected:
  bool event(QEvent* event) override;  // Tab, before the focus chain takes it
  void keyPressEvent(QKeyEvent* event) override;

 private:
  CommandWindow& window_;
};

class CommandWindow final : public QDockWidget {
 public:
  // `historyFile`: the terminal's command history (nullopt: none kept).
  CommandWindow(std::optional<std::string> historyFile, QWidget* parent);

  // Text printed by the session, as it comes (it need not end a line).
  void appendOutput(const QString& text);
  // A prompt waits for an answer; `commandNames` are what Tab completes at "Command: ".
  void showPrompt(const QString& prompt, cadshell::PromptKind kind,
                  const QStringList& commandNames);
  // The answer was given (or a command runs): no prompt waits.
  void clearPrompt();
  bool waiting() const { return waiting_; }
  cadshell::PromptKind promptKind() const { return kind_; }
  QString prompt() const;

  // What an answer goes to: the text as typed (empty: Enter alone). Esc goes to onCancel.
  std::function<void(const QString& answer)> onAnswer;
  std::function<void()> onCancel;

  // Keeps a log of the command window in `path` (replaced): the history as it grows and each
  // prompt when it waits, as a terminal's transcript reads; written at once, so that another
  // program can follow the session. False with `error` set when the file cannot be written.
  bool keepLog(const std::string& path, std::string& error);

  CommandInput* input() const { return input_; }
  QPlainTextEdit* history() const { return history_; }
  CommandHistory& commandHistory() { return commands_; }

  // Lines given while a command ran (type-ahead), for the prompts that come, in order; Esc drops
  // them. Answers the waiting prompt with the first one; false when none waits or none was typed.
  bool answerTypedAhead();

  // Keys of CommandInput.
  void submit();
  void cancel();
  void complete();
  void walkHistory(bool older);
  // Space ends the answer at "Command: " (a command word), but is a character of answers that
  // may hold blanks (file names, the selection language).
  bool spaceSubmits() const;

 private:
  void completeFileName(const QString& before, const QString& typed);
  void writeLog(const QString& text);

  QPlainTextEdit* history_;
  QLabel* prompt_;
  CommandInput* input_;
  CommandHistory commands_;
  QStringList commandNames_;
  QStringList typedAhead_;
  bool waiting_ = false;
  cadshell::PromptKind kind_ = cadshell::PromptKind::Command;
  std::ofstream log_;
  QString loggedPrompt_;  // the waiting prompt, written to the log before its answer
};

// The longest start all of `candidates` share, ignoring case (the case of the first one).
QString commonStart(const QStringList& candidates);

}  // namespace cadgui
