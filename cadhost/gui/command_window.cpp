// The command window: history, prompt and input line.
#include "cadhost/gui/command_window.h"

#include "cadhost/shell/builtin.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

namespace cadgui {

// Runs the dialogue at the command line: it shows a prompt, takes the typed line and hands it to
// onAnswer or onCancel. CommandInput catches the special keys and passes them to CommandWindow,
// which holds the state. showPrompt sets waiting_, and an answer or Esc ends the wait; lines
// entered while nothing waits queue in typedAhead_ until answerTypedAhead is called. Output goes
// both to the history pane and to an optional log, where loggedPrompt_ remembers a prompt already
// written so that its echo is not logged twice.
QString commonStart(const QStringList& candidates) {
  if (candidates.isEmpty()) return {};
  QString start = candidates.front();
  for (const QString& candidate : candidates) {
    qsizetype n = 0;
    while (n < start.size() && n < candidate.size() &&
           start[n].toCaseFolded() == candidate[n].toCaseFolded())
      ++n;
    // `start` can only shrink: "LINE" and "LAYER" leave "L", and one candidate alone is returned
    // whole.
    start.truncate(n);
  }
  return start;
}

CommandInput::CommandInput(CommandWindow& window, QWidget* parent)
    : QLineEdit(parent), window_(window) {}

bool CommandInput::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
      window_.complete();
      // Reports the key as handled, so the focus stays in the input line.
      return true;
    }
  }
  return QLineEdit::event(event);
}

void CommandInput::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      window_.submit();
      return;
    case Qt::Key_Escape:
      window_.cancel();
      return;
    case Qt::Key_Up:
      window_.walkHistory(true);
      return;
    case Qt::Key_Down:
      window_.walkHistory(false);
      return;
    case Qt::Key_Space:
      // Space with a modifier, or while no command prompt waits, falls through and is typed as a
      // character.
      if (event->modifiers() == Qt::NoModifier && window_.spaceSubmits()) {
        window_.submit();
        return;
      }
      break;
    default:
      break;
  }
  QLineEdit::keyPressEvent(event);
}

CommandWindow::CommandWindow(std::optional<std::string> historyFile, QWidget* parent)
    : QDockWidget(QStringLiteral("Command Line"), parent), commands_(std::move(historyFile)) {
  setObjectName(QStringLiteral("commandWindow"));
  // Without DockWidgetClosable the user can move or float the window but not close it.
  setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(4, 2, 4, 4);
  layout->setSpacing(2);
  history_ = new QPlainTextEdit(body);
  history_->setObjectName(QStringLiteral("history"));
  history_->setReadOnly(true);
  // The history takes the focus by a click, for selecting text, but not through Tab.
  history_->setFocusPolicy(Qt::ClickFocus);
  // Beyond this many lines the oldest are dropped, which bounds the memory of a long session.
  history_->setMaximumBlockCount(20000);
  history_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  history_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  layout->addWidget(history_, 1);
  auto* line = new QHBoxLayout;
  line->setSpacing(4);
  prompt_ = new QLabel(body);
  prompt_->setObjectName(QStringLiteral("prompt"));
  prompt_->setFont(history_->font());
  input_ = new CommandInput(*this, body);
  input_->setObjectName(QStringLiteral("input"));
  input_->setFont(history_->font());
  line->addWidget(prompt_);
  line->addWidget(input_, 1);
  layout->addLayout(line);
  setWidget(body);
  // Needs prompt_, so it comes after the widgets are made.
  clearPrompt();
}

bool CommandWindow::keepLog(const std::string& path, std::string& error) {
  log_.open(path, std::ios::binary | std::ios::trunc);
  if (log_) return true;
  error = "cannot write the log '" + path + "'";
  return false;
}

void CommandWindow::writeLog(const QString& text) {
  if (!log_.is_open()) return;
  const QByteArray bytes = text.toUtf8();
  log_.write(bytes.constData(), bytes.size());
  log_.flush();
}

void CommandWindow::appendOutput(const QString& text) {
  if (text.isEmpty()) return;
  // Not empty means the log ends in this prompt. With "Command: " logged, the echo "Command: LINE"
  // adds just "LINE"; a message "Saved." goes on a new line, and the prompt is written again if it
  // still waits.
  if (!loggedPrompt_.isEmpty()) {
    // The session echoes an answer after its prompt, which the log holds already.
    if (text.startsWith(loggedPrompt_)) {
      writeLog(text.mid(loggedPrompt_.size()));
      loggedPrompt_.clear();
    } else {
      // Printed while the prompt waits: the prompt stays the last line, as a terminal redraws it.
      writeLog(QLatin1Char('\n') + text);
      if (waiting_)
        writeLog(loggedPrompt_);
      else
        loggedPrompt_.clear();
    }
  } else {
    writeLog(text);
  }
  QScrollBar* bar = history_->verticalScrollBar();
  // Taken before the insertion, which moves the maximum. A user who has scrolled up to read is not
  // pulled back to the end.
  const bool atEnd = bar->value() == bar->maximum();
  // A cursor of its own leaves the user's selection in the history alone.
  QTextCursor cursor(history_->document());
  cursor.movePosition(QTextCursor::End);
  // The last line break of the text is the end of the document's last block, not a new one.
  QString shown = text;
  shown.remove(QLatin1Char('\r'));
  cursor.insertText(shown);
  if (atEnd) bar->setValue(bar->maximum());
}

QString CommandWindow::prompt() const { return waiting_ ? prompt_->text() : QString(); }

void CommandWindow::showPrompt(const QString& prompt, cadshell::PromptKind kind,
                               const QStringList& commandNames) {
  waiting_ = true;
  kind_ = kind;
  commandNames_ = commandNames;
  prompt_->setText(prompt.trimmed());
  prompt_->setEnabled(true);
  // A prompt shown again before its echo came is not logged a second time. Without a log
  // loggedPrompt_ stays empty, and appendOutput takes its plain branch.
  if (log_.is_open() && loggedPrompt_.isEmpty()) {
    // Kept untrimmed, unlike the label, because the echo is compared with it character by
    // character.
    loggedPrompt_ = prompt;
    writeLog(prompt);
  }
  commands_.resetWalk();
}

// loggedPrompt_ stays, as the echo of the answer arrives after this call. kind_ and commandNames_
// stay too, so complete() goes by the last prompt while a command runs.
void CommandWindow::clearPrompt() {
  waiting_ = false;
  prompt_->setText(QString());
  prompt_->setEnabled(false);
}

bool CommandWindow::spaceSubmits() const {
  return waiting_ && kind_ == cadshell::PromptKind::Command;
}

void CommandWindow::submit() {
  const QString answer = input_->text();
  input_->clear();
  if (!waiting_) {
    typedAhead_ << answer;  // a command runs: the line answers the next prompt
    return;
  }
  if (kind_ == cadshell::PromptKind::Command) commands_.add(answer.toStdString());
  // Before the callback, which may show the next prompt at once; clearing afterwards would wipe
  // that one.
  clearPrompt();
  if (onAnswer) onAnswer(answer);
}

// Gives one line per call, so it is to be called again for each prompt that follows. The line
// enters the command history only here, once it is known to answer a command prompt.
bool CommandWindow::answerTypedAhead() {
  if (!waiting_ || typedAhead_.isEmpty()) return false;
  const QString answer = typedAhead_.takeFirst();
  if (kind_ == cadshell::PromptKind::Command) commands_.add(answer.toStdString());
  clearPrompt();
  if (onAnswer) onAnswer(answer);
  return true;
}

void CommandWindow::cancel() {
  input_->clear();
  typedAhead_.clear();
  // At "Command: " Esc only clears what was typed.
  if (waiting_ && kind_ == cadshell::PromptKind::Command) return;
  if (waiting_) clearPrompt();
  // Also called when no prompt waits, so that Esc reaches a running command.
  if (onCancel) onCancel();
}

void CommandWindow::walkHistory(bool older) {
  // While nothing waits the walk is allowed, to type ahead an earlier command.
  if (waiting_ && kind_ != cadshell::PromptKind::Command) return;
  const std::optional<std::string> entry = older ? commands_.older() : commands_.newer();
  // With an empty history Up leaves the line as it is; Down past the newest entry gives an empty
  // string, which clears it.
  if (entry) input_->setText(QString::fromStdString(*entry));
}

void CommandWindow::complete() {
  const QString text = input_->text();
  // At a file prompt the whole line is one path, blanks included; at a command prompt the first
  // blank ends the command word.
  if (kind_ == cadshell::PromptKind::FileName) {
    completeFileName(QString(), text);
    return;
  }
  if (kind_ != cadshell::PromptKind::Command) return;
  const qsizetype space = text.indexOf(QLatin1Char(' '));
  if (space >= 0) {
    // OPEN, LOAD, SCRIPT ...: their argument is a file.
    if (cadshell::builtinTakesFile(text.left(space).toStdU16String()))
      completeFileName(text.left(space + 1), text.mid(space + 1));
    return;
  }
  std::vector<std::string> names;
  for (const QString& name : commandNames_) names.push_back(name.toStdString());
  const cadshell::CommandCompletion completion =
      cadshell::completeCommandName(text.toStdString(), names);
  QStringList matches;
  for (const std::string& name : completion.names) matches << QString::fromStdString(name);
  matches.removeDuplicates();
  if (matches.isEmpty()) return;
  const QString prefix = QString::fromStdString(completion.prefix);
  const QString start = commonStart(matches);
  // Never shortens what was typed: if the matches share only "L" and "lin" was typed, 1 is less
  // than 3 and the line stays.
  if (start.size() >= text.size() - prefix.size()) input_->setText(prefix + start);
  if (matches.size() > 1) appendOutput(matches.join(QStringLiteral("  ")) + QLatin1Char('\n'));
}

void CommandWindow::completeFileName(const QString& before, const QString& typed) {
  QString path = typed;
  const bool quoted = path.startsWith(QLatin1Char('"'));
  if (quoted) path.remove(0, 1);
  // "plans/ho" splits into folder "plans/" and start "ho". Without a slash the index is -1, so
  // mid(0) takes the whole path and the current folder is searched.
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const QString folder = slash >= 0 ? path.left(slash + 1) : QString();
  const QString start = path.mid(slash + 1);
  const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
  QStringList matches;
  const QFileInfoList entries =
      dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  for (const QFileInfo& entry : entries)
    if (entry.fileName().startsWith(start))
      matches << entry.fileName() + (entry.isDir() ? QStringLiteral("/") : QString());
  if (matches.isEmpty()) return;
  // Each match begins with `start`, so the result is at least as long as the typed path.
  QString completed = folder + commonStart(matches);
  if (matches.size() > 1) appendOutput(matches.join(QStringLiteral("  ")) + QLatin1Char('\n'));
  const bool needsQuotes = quoted || completed.contains(QLatin1Char(' '));
  // A file name with blanks is quoted, as OPEN and Save As read it; a whole name closes it.
  if (needsQuotes) {
    completed = QLatin1Char('"') + completed;
    // A folder or one of several matches leaves the quote open, since more is to be typed: "my dr
    // may become "my drawings/ with no quote at its end.
    if (matches.size() == 1 && !completed.endsWith(QLatin1Char('/'))) completed += QLatin1Char('"');
  }
  // `before` puts back the command word and its blank, which were cut off ahead of the path.
  input_->setText(before + completed);
}

}  // namespace cadgui
