// The main window of cadhost-gui.
#include "cadhost/gui/main_window.h"

#include "cadhost/gui/tool_icons.h"
#include "cadhost/shell/menu_bar.h"
#include "cadhost/shell/options.h"
#include "platform/files/read_file.h"
#include "platform/userbreak/progress.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <utility>

namespace cadgui {
namespace {

// Joins the command line, menus, docks and status bar to one WindowSession. User actions become
// lines handed to the session, and the methods that hand them over first check that a prompt
// waits. The session calls back: onBusy while it works, onPrompt with a snapshot from which the
// widgets are refreshed, and onEnded, which closes the window. A close asked for by the user
// therefore goes round through the session and comes back as onEnded.
constexpr int kRecentFiles = 8;
constexpr int kStatusMessageMs = 5000;

// The window's settings are small: a few geometry blobs and the recent files.
constexpr uint64_t kMaxWindowSettingsBytes = 1u << 20;

QSettings windowSettings() {
  // $XDG_CONFIG_HOME/cadhost/cadhost-gui.ini. A file (or a link to one) that is no regular file
  // is neither read (a FIFO would hang the start, /dev/zero fill the memory) nor written (Qt's
  // save renames over the link's target, the device node itself): the settings then live only in
  // this session, which is said once.
  const std::string file =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() +
      "/cadhost/cadhost-gui.ini";
  FileReadError refused;
  if (!IsMissingOrRegularFile(file, kMaxWindowSettingsBytes, refused)) {
    static bool said = false;
    // The exchange returns the old flag while setting it, so the warning appears at the first
    // call, though this function runs again for later reads and writes of the settings.
    if (!std::exchange(said, true))
      std::fprintf(stderr,
                   "warning: cannot use the window's settings '%s': %s; they are neither read nor "
                   "saved\n",
                   file.c_str(), refused.reason.c_str());
    return QSettings(QString(), QSettings::IniFormat);
  }
  // These names must lead to the same file that was checked above; changing one without the other
  // would check one file and use another. QSettings cannot be copied or moved, so it is built
  // directly in the return statement.
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("cadhost"),
                   QStringLiteral("cadhost-gui"));
}

// The drawing a drop brings: the first local file that OPEN reads (DXF, DWG, or an OBJ to look
// at); empty when the drop brings none.
QString droppedDrawing(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    // Web addresses are passed over, so a mixed drop still yields its first usable local file; any
    // files after that one are ignored.
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    // suffix() is what follows the last dot: PLAN.DXF counts as dxf, plan.dxf.bak does not.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("dxf") || suffix == QLatin1String("dwg") ||
        suffix == QLatin1String("obj"))
      return path;
  }
  return {};
}

// A widget where typed text belongs to it, not to the command line.
bool takesText(const QWidget* widget) {
  if (widget == nullptr) return false;
  // A read-only field takes no typing, so its keys may go to the command line; the same goes for
  // the two text editors and for a combo box with fixed choices.
  if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
  if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
  if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->isEditable();
  return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

}  // namespace

QString noDrawingHint() {
  return QStringLiteral(
      "No drawing is open.\n\nOpen one with File > Open... (Ctrl+O), drop a DXF, DWG or OBJ file "
      "here, or type OPEN and the file's name below.");
}

// The order matters: the docks come before the menus, which use their toggle actions, and the
// named docks and toolbar come before the saved state is restored. The session is built last
// because its callbacks use these widgets; it does not run until start().
MainWindow::MainWindow(cadshell::ShellOptions options, std::optional<std::string> historyFile)
    : options_(std::move(options)), presenter_(this) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(QStringLiteral("cadhost"));
  auto* placeholder = new QLabel(noDrawingHint(), this);
  placeholder->setObjectName(QStringLiteral("centralPlaceholder"));
  placeholder->setAlignment(Qt::AlignCenter);
  placeholder->setWordWrap(true);
  placeholder->setMinimumSize(480, 240);
  setCentralWidget(placeholder);

  commandWindow_ = new CommandWindow(std::move(historyFile), this);
  addDockWidget(Qt::BottomDockWidgetArea, commandWindow_);
  layersDock_ = new LayersDock(this);
  addDockWidget(Qt::RightDockWidgetArea, layersDock_);
  layersDock_->onCommand = [this](const QString& line) { return runViewCommands({line}); };
  propertiesDock_ = new PropertiesDock(this);
  addDockWidget(Qt::RightDockWidgetArea, propertiesDock_);
  // One column of docks beside the view, Layers in front, as CAD programs start.
  tabifyDockWidget(layersDock_, propertiesDock_);
  layersDock_->raise();
  setAcceptDrops(true);
  // The presenter asks for a starting folder and reports the chosen file through the window, so
  // its dialogs share the remembered folder with those of chooseFile.
  presenter_.setStartFolder([this] { return startFolder(); });
  presenter_.setFileChosen([this](const QString& path) { rememberFolder(path); });
  commandWindow_->onAnswer = [this](const QString& answer) {
    // The command window exists before the session is made and outlives it in the destructor,
    // hence the check.
    if (session_) session_->answer(answer);
  };
  commandWindow_->onCancel = [this] {
    if (session_) session_->cancel();
  };
  buildMenus();
  buildStatusBar();
  // Installed on the application, the filter sees events for all its widgets, in other windows
  // too; eventFilter sorts out the ones meant for this window.
  qApp->installEventFilter(this);

  QSettings settings = windowSettings();
  // Without usable saved geometry, as at a first start, restoreGeometry returns false and the
  // default size applies.
  if (!restoreGeometry(settings.value(QStringLiteral("window/geometry")).toByteArray()))
    resize(960, 720);
  // Docks and toolbars are matched by object name, so renaming one loses its saved place.
  restoreState(settings.value(QStringLiteral("window/state")).toByteArray());

  WindowSession::Callbacks callbacks;
  callbacks.output = [this](const QString& text) { commandWindow_->appendOutput(text); };
  callbacks.prompt = [this](const QString& prompt, cadshell::PromptKind kind,
                            const SessionSnapshot& snapshot) { onPrompt(prompt, kind, snapshot); };
  callbacks.busy = [this] { onBusy(); };
  callbacks.ended = [this](int status) { onEnded(status); };
  session_ =
      std::make_unique<WindowSession>(options_, this, presenter_, std::move(callbacks), viewOwner_);
}

MainWindow::~MainWindow() {
  qApp->removeEventFilter(this);
  // Reset by hand while the widgets still exist, since the session's callbacks reach into them.
  session_.reset();  // ends the session and waits for its thread
}

void MainWindow::start() {
  // Shows the busy state from the outset; the first prompt takes it down.
  onBusy();
  session_->start();
  commandWindow_->input()->setFocus();
}

void MainWindow::setCentralView(QWidget* view) {
  view->setParent(this);
  // The main window takes ownership of the view and disposes of the widget it replaces, at first
  // the placeholder label, so no pointer to the old one may be kept.
  setCentralWidget(view);
}

void MainWindow::buildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("fileMenu"));
  QAction* open = file->addAction(QStringLiteral("&Open..."), this, [this] {
    const QString path =
        chooseFile(QStringLiteral("Open Drawing"),
                   QStringLiteral("Drawings (*.dwg *.dxf *.DWG *.DXF);;DWG drawings (*.dwg *.DWG);;"
                                  "DXF drawings (*.dxf *.DXF);;"
                                  "Wavefront OBJ files, to look at (*.obj *.OBJ)"));
    // An empty path means the dialog was cancelled; the module and script entries below follow the
    // same rule.
    if (!path.isEmpty()) openFile(path);
  });
  open->setShortcut(QKeySequence::Open);
  recentMenu_ = file->addMenu(QStringLiteral("Open &Recent"));
  recentMenu_->setObjectName(QStringLiteral("recentMenu"));
  fillRecentMenu();
  file->addSeparator();
  // Goes through close(), and so through closeEvent, which lets the session end before the window
  // goes.
  QAction* quit = file->addAction(QStringLiteral("&Quit"), this, [this] { close(); });
  quit->setShortcut(QKeySequence::Quit);

  viewMenu_ = menuBar()->addMenu(QStringLiteral("&View"));
  viewMenu_->setObjectName(QStringLiteral("viewMenu"));
  viewMenu_->addAction(commandWindow_->toggleViewAction());
  viewMenu_->addAction(layersDock_->toggleViewAction());
  viewMenu_->addAction(propertiesDock_->toggleViewAction());
  toolBar_ = addToolBar(QStringLiteral("Standard"));
  toolBar_->setObjectName(QStringLiteral("mainToolBar"));
  toolBar_->setIconSize(QSize(24, 24));
  // Without focus, a click on the toolbar leaves the keyboard where it was, usually on the command
  // line.
  toolBar_->setFocusPolicy(Qt::NoFocus);
  open->setIcon(toolIcon({QStringLiteral("document-open")}, ToolPicture::Open));
  toolBar_->addAction(open);
  viewMenu_->addAction(toolBar_->toggleViewAction());

  QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
  tools->setObjectName(QStringLiteral("toolsMenu"));
  tools->addAction(QStringLiteral("&Load Module..."), this, [this] {
    const QString path =
        chooseFile(QStringLiteral("Load Module"), QStringLiteral("Modules (*.drx *.so)"));
    if (!path.isEmpty()) runWithPath(QStringLiteral("LOAD"), path);
  });
  unloadMenu_ = tools->addMenu(QStringLiteral("&Unload"));
  unloadMenu_->setObjectName(QStringLiteral("unloadMenu"));
  // Starts empty and so disabled; onPrompt refills it from the snapshot's module paths.
  fillUnloadMenu({});
  tools->addAction(QStringLiteral("Run &Script..."), this, [this] {
    const QString path =
        chooseFile(QStringLiteral("Run Script"), QStringLiteral("Scripts (*.scr *.SCR)"));
    if (!path.isEmpty()) runWithPath(QStringLiteral("SCRIPT"), path);
  });

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("helpMenu"));
  help->addAction(QStringLiteral("&Commands"), this,
                  [this] { runCommand(QStringLiteral("HELP")); });
  help->addAction(QStringLiteral("&About cadhost"), this, [this] {
    QMessageBox::about(
        this, QStringLiteral("About cadhost"),
        QString::fromStdString(cadshell::versionText()).trimmed() +
            QStringLiteral("\nThe desktop form of the CAD host: open DWG and DXF drawings, "
                           "load modules and run their commands."));
  });

  moduleMenus_ = std::make_unique<ModuleMenus>(
      menuBar(), QList<QAction*>{file->menuAction(), viewMenu_->menuAction(), tools->menuAction()},
      help->menuAction());
}

void MainWindow::buildStatusBar() {
  drawingLabel_ = new QLabel(QStringLiteral("No drawing"), this);
  drawingLabel_->setObjectName(QStringLiteral("drawingLabel"));
  countLabel_ = new QLabel(this);
  countLabel_->setObjectName(QStringLiteral("countLabel"));
  warningsButton_ = new QToolButton(this);
  warningsButton_->setObjectName(QStringLiteral("warningsButton"));
  warningsButton_->setAutoRaise(true);
  warningsButton_->setToolTip(QStringLiteral("List the reader's warnings"));
  warningsButton_->hide();
  connect(warningsButton_, &QToolButton::clicked, this, [this] { showWarnings(); });
  failureLabel_ = new QLabel(this);
  failureLabel_->setObjectName(QStringLiteral("failureLabel"));
  failureLabel_->hide();
  selectedLabel_ = new QLabel(this);
  selectedLabel_->setObjectName(QStringLiteral("selectedLabel"));
  selectedLabel_->hide();
  cursorLabel_ = new QLabel(this);
  cursorLabel_->setObjectName(QStringLiteral("cursorLabel"));
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("progress"));
  progress_->setMaximumWidth(200);
  progress_->hide();
  // The reader and the writer report how far they are (platform/userbreak/progress.h); the bar
  // looks a few times a second while a command runs.
  progressTimer_ = new QTimer(this);
  progressTimer_->setInterval(100);
  connect(progressTimer_, &QTimer::timeout, this, [this] { showProgress(); });
  cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancelButton_->setObjectName(QStringLiteral("cancelButton"));
  cancelButton_->setFocusPolicy(Qt::NoFocus);
  cancelButton_->setEnabled(false);
  connect(cancelButton_, &QPushButton::clicked, this, [this] {
    if (session_) session_->cancel();
  });
  statusBar()->addWidget(drawingLabel_);
  statusBar()->addWidget(countLabel_);
  statusBar()->addWidget(warningsButton_);
  statusBar()->addWidget(selectedLabel_);
  // The stretch of 1 gives the failure text the spare width of the bar.
  statusBar()->addWidget(failureLabel_, 1);
  // Permanent widgets are not covered by showMessage's temporary texts, so the progress bar and
  // Cancel stay visible while "A command is running" is shown.
  statusBar()->addPermanentWidget(cursorLabel_);
  statusBar()->addPermanentWidget(progress_);
  statusBar()->addPermanentWidget(cancelButton_);
}

QString MainWindow::chooseFile(const QString& title, const QString& filter) {
  const QString path = QFileDialog::getOpenFileName(this, title, startFolder(), filter, nullptr,
                                                    QFileDialog::DontUseNativeDialog);
  // A cancelled dialog leaves the remembered folder as it was.
  if (!path.isEmpty()) rememberFolder(path);
  return path;
}

QString MainWindow::startFolder() const {
  // The order is the folder last chosen in a dialog, the open drawing's, the one saved by an
  // earlier run, then the working directory. showDrawing clears the first when the drawing
  // changes, so the new drawing's folder takes over.
  if (!chosenFolder_.isEmpty()) return chosenFolder_;
  if (!drawingFolder_.isEmpty()) return drawingFolder_;
  const QString last = windowSettings().value(QStringLiteral("lastFolder")).toString();
  // The saved folder may have been removed or unmounted since, so it is used only if it is still a
  // directory.
  return !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::currentPath();
}

void MainWindow::rememberFolder(const QString& path) {
  // The argument is a file, and its parent is kept: /work/plans/a.dwg gives /work/plans.
  chosenFolder_ = QFileInfo(path).absolutePath();
  QSettings settings = windowSettings();
  settings.setValue(QStringLiteral("lastFolder"), chosenFolder_);
}

// Gives the text to whatever prompt is shown, without cancelling anything. Unlike runCommand it
// says nothing when no prompt waits and just returns false.
bool MainWindow::answerPrompt(const QString& answer) {
  if (!session_ || !commandWindow_->waiting()) return false;
  commandWindow_->clearPrompt();
  if (session_->answer(answer)) return true;
  return false;
}

bool MainWindow::runCommand(const QString& line) {
  if (!session_ || !session_->waiting()) {
    statusBar()->showMessage(QStringLiteral("A command is running; Cancel or Esc stops it"),
                             kStatusMessageMs);
    return false;
  }
  // Read while the prompt is still shown, before clearPrompt takes it away.
  const bool atCommand = commandWindow_->promptKind() == cadshell::PromptKind::Command;
  commandWindow_->clearPrompt();
  if (atCommand) return session_->answer(line);
  // At another prompt the line would be taken as that prompt's answer. The true is the argument
  // runMacro fills with cancelsFirst: the waiting command is cancelled, then the line runs as a
  // new one.
  return session_->runMacroLines({line}, true);
}

bool MainWindow::runWithPath(const QString& command, const QString& path) {
  if (!session_ || !session_->waiting()) {
    statusBar()->showMessage(QStringLiteral("A command is running; Cancel or Esc stops it"),
                             kStatusMessageMs);
    return false;
  }
  // The path answers the command's file prompt, where it is taken whole: put on the command line
  // in quotes, a name holding a double quote would be cut apart there.
  commandWindow_->clearPrompt();
  // Two lines are sent, such as OPEN and then the path as the answer to its prompt, after
  // cancelling any command that waits.
  return session_->runMacroLines({command, path}, true);
}

bool MainWindow::runMacro(const QString& macro) {
  if (!session_ || !session_->waiting()) {
    statusBar()->showMessage(QStringLiteral("A command is running; Cancel or Esc stops it"),
                             kStatusMessageMs);
    return false;
  }
  const cadshell::MenuMacro parsed = cadshell::parseMacro(macro.toStdU16String());
  QStringList answers;
  for (const std::u16string& line : parsed.lines) answers << QString::fromStdU16String(line);
  // Tested before clearPrompt: clearing the prompt and then sending nothing would leave the
  // session waiting with no prompt on show.
  if (answers.isEmpty()) return false;
  commandWindow_->clearPrompt();
  return session_->runMacroLines(answers, parsed.cancelsFirst);
}

bool MainWindow::openFile(const QString& path) {
  // The question is put for OBJ files alone, whatever the case of the suffix; other files go
  // straight to OPEN. onPrompt sets drawingChanged_.
  if (drawingChanged_ &&
      QFileInfo(path).suffix().compare(QLatin1String("obj"), Qt::CaseInsensitive) == 0) {
    QMessageBox ask(QMessageBox::Question,
                    QStringLiteral("Open %1").arg(QFileInfo(path).fileName()),
                    QStringLiteral("EXPLODE has changed %1, and its changes are in no file. "
                                   "Opening %2 to look at it replaces the drawing.")
                        .arg(drawingLabel_->text(), QFileInfo(path).fileName()),
                    QMessageBox::Open | QMessageBox::Cancel, this);
    ask.setObjectName(QStringLiteral("replaceChangedDrawing"));
    // Enter or Esc thus keeps the drawing.
    ask.setDefaultButton(QMessageBox::Cancel);
    // exec() runs an event loop of its own, so the session may have moved on by the time it
    // returns; runWithPath checks again that a prompt waits.
    if (ask.exec() != QMessageBox::Open) return false;
  }
  return runWithPath(QStringLiteral("OPEN"), path);
}

bool MainWindow::runViewCommands(const QStringList& lines) {
  // The false returned here is what makes the Layers dock put its boxes back.
  if (!promptWaits()) {
    statusBar()->showMessage(QStringLiteral("A command is running; Cancel or Esc stops it"),
                             kStatusMessageMs);
    return false;
  }
  const bool atCommand = commandWindow_->promptKind() == cadshell::PromptKind::Command;
  QStringList answers;
  // Within another command a leading apostrophe makes the line transparent: -LAYER OFF "Walls" is
  // sent as '-LAYER OFF "Walls". The waiting command then goes on afterwards, which is also why
  // the call below passes false and cancels nothing.
  for (const QString& line : lines) answers << (atCommand ? line : QLatin1Char('\'') + line);
  commandWindow_->clearPrompt();
  return session_->runMacroLines(answers, false);
}

void MainWindow::showProgress() {
  const Progress progress = CurrentProgress();
  // The test for a zero total also guards the division below.
  if (progress.kind == ProgressKind::None || progress.total == 0) {
    // An empty range makes Qt draw a moving busy bar without a percentage.
    progress_->setRange(0, 0);  // how far the command is, is not known
    progress_->setTextVisible(false);
    return;
  }
  progress_->setRange(0, 1000);
  // In thousandths: 3 of 8 gives 3000 / 8 = 375, shown as 37%. A count that runs past its total is
  // held at 1000, and multiplying before dividing keeps the fraction.
  progress_->setValue(
      static_cast<int>(std::min<uint64_t>(progress.done, progress.total) * 1000 / progress.total));
  progress_->setFormat(progress.kind == ProgressKind::Reading ? QStringLiteral("Reading %p%")
                                                              : QStringLiteral("Writing %p%"));
  progress_->setTextVisible(true);
}

void MainWindow::onPrompt(const QString& prompt, cadshell::PromptKind kind,
                          const SessionSnapshot& snapshot) {
  // A prompt answered before the window got to show it (a menu chosen the moment it came): the
  // session has moved on, and what the snapshot points to may be gone. The next prompt follows.
  if (!promptWaitsAt(snapshot)) return;
  progressTimer_->stop();
  progress_->hide();
  cancelButton_->setEnabled(false);
  commandWindow_->showPrompt(prompt, kind, snapshot.commandNames);
  // Comes before showModuleTool, which picks its action out of these menus.
  moduleMenus_->show(snapshot.pullDowns, [this](const QString& macro) { runMacro(macro); });
  fillUnloadMenu(snapshot.modulePaths);
  showDrawing(snapshot);
  // The entity count at the first prompt after a drawing is opened becomes the baseline. It has to
  // be set before the comparison below, or a newly opened drawing would be measured against the
  // previous one's count.
  if (viewOwner_->drawing() != drawingServed_) {  // a drawing was opened (or closed)
    drawingServed_ = viewOwner_->drawing();
    storedAtOpen_ = snapshot.storedEntities;
  }
  // With 120 entities stored at opening and 164 after EXPLODE the flag is set, and openFile then
  // asks before replacing the drawing. It is recomputed at each prompt shown, so a count back at
  // 120 clears it.
  drawingChanged_ = snapshot.drawing && snapshot.storedEntities != storedAtOpen_;
  showModuleTool();
  showOutcome(snapshot);
  layersDock_->showLayers(snapshot.layers);
  const bool selecting =
      kind == cadshell::PromptKind::Selection || kind == cadshell::PromptKind::ModuleSelection;
  selectedLabel_->setVisible(selecting);
  selectedLabel_->setText(QStringLiteral("%1 selected").arg(snapshot.selectedCount));
  // Other prompts, such as one for text, leave the properties as they stand. At the command prompt
  // the count is passed as 0, since no selection is in progress.
  if (selecting || kind == cadshell::PromptKind::Command)
    propertiesDock_->showEntities(snapshot.selected, selecting ? snapshot.selectedCount : 0);
  for (const PromptListener& listener : promptListeners_) listener(prompt, kind, snapshot);
  // Last on purpose: an answer typed ahead can move the session on, after which the things the
  // snapshot points to may be gone. Widgets and listeners must have finished with it by then.
  commandWindow_->answerTypedAhead();
}

void MainWindow::onBusy() {
  commandWindow_->clearPrompt();
  // Called at once rather than at the first timer tick, so the bar does not appear with the
  // previous command's percentage.
  showProgress();
  progress_->show();
  progressTimer_->start();
  cancelButton_->setEnabled(true);
  for (const auto& listener : busyListeners_) listener();
}

void MainWindow::onEnded(int status) {
  exitStatus_ = status;
  progressTimer_->stop();
  progress_->hide();
  cancelButton_->setEnabled(false);
  commandWindow_->clearPrompt();
  // Set before close(), so that closeEvent accepts this time instead of asking the session to end
  // again.
  closing_ = true;
  close();
  // Called after close() has saved the geometry and dock layout, because the listener set in
  // main() exits the event loop.
  if (onSessionEnded) onSessionEnded(status);
}

void MainWindow::showCursorPosition(const QString& text) { cursorLabel_->setText(text); }

void MainWindow::showModuleTool() {
  // The first item of the first module pull-down that has one (Export to OBJ...).
  QAction* first = nullptr;
  for (QMenu* menu : moduleMenus_->menus()) {
    // Separators and entries that open a submenu are passed over, as neither runs a command when
    // clicked.
    for (QAction* action : menu->actions())
      if (!action->isSeparator() && action->menu() == nullptr) {
        first = action;
        break;
      }
    if (first) break;
  }
  // The same action keeps its button, so the toolbar is left alone at most prompts; a different
  // one, or none, first takes the old button away.
  if (first == moduleTool_) return;
  if (moduleTool_) toolBar_->removeAction(moduleTool_);
  moduleTool_ = first;
  if (!first) return;
  first->setIcon(toolIcon({QStringLiteral("document-export"), QStringLiteral("document-save-as")},
                          ToolPicture::Export));
  QList<QAction*> tools = toolBar_->actions();
  // Open stands at index 0, so inserting before index 1 puts the module's tool right after it.
  // When Open is alone, nullptr appends. The old tool was removed above and so does not shift the
  // positions.
  toolBar_->insertAction(tools.size() > 1 ? tools[1] : nullptr, first);
}

void MainWindow::showOutcome(const SessionSnapshot& snapshot) {
  // A failed command stays in the error colour until the next command: the command window's
  // line is easy to miss.
  if (!snapshot.failure) {
    // A prompt in the middle of a command leaves the earlier failure on show; a command that ended
    // without one hides it.
    if (snapshot.commandEnded) failureLabel_->hide();
    return;
  }
  failureLabel_->setText(*snapshot.failure);
  failureLabel_->setToolTip(*snapshot.failure);
  failureLabel_->setStyleSheet(QStringLiteral("QLabel { color: #d03030; font-weight: bold; }"));
  failureLabel_->show();
}

void MainWindow::showWarnings() {
  // A dialog of their own: the command window would bury them among everything LIST prints.
  auto* dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("warningsDialog"));
  // The dialog is shown without blocking and deletes itself when closed. It holds a copy of the
  // warnings, so it keeps its text if another drawing is opened meanwhile.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("Reader warnings - %1").arg(drawingLabel_->text()));
  auto* text = new QPlainTextEdit(dialog);
  text->setObjectName(QStringLiteral("warningsText"));
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  QStringList lines;
  for (const std::string& warning : warnings_) lines << QString::fromStdString(warning);
  text->setPlainText(lines.join(QLatin1Char('\n')));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  // A Close button has the reject role, so its click arrives as rejected.
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(text);
  layout->addWidget(buttons);
  dialog->resize(720, 360);
  dialog->show();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Qt delivers the drop only if the drag was accepted here, so a drag without a usable drawing is
  // refused before it is released.
  if (!droppedDrawing(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QString path = droppedDrawing(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  openFile(path);
}

void MainWindow::showDrawing(const SessionSnapshot& snapshot) {
  // An empty name stands for no drawing: the labels go back to their starting state and the old
  // warnings are dropped.
  if (snapshot.drawingName.empty()) {
    setWindowTitle(QStringLiteral("cadhost"));
    drawingLabel_->setText(QStringLiteral("No drawing"));
    countLabel_->clear();
    warningsButton_->hide();
    warnings_.clear();
    return;
  }
  const QString path = QString::fromStdString(snapshot.drawingName);
  const QString name = QFileInfo(path).fileName();
  setWindowTitle(name + QStringLiteral(" - cadhost"));
  drawingLabel_->setText(name);
  drawingLabel_->setToolTip(QFileInfo(path).absoluteFilePath());
  // 1,000,000 entities: digits grouped as the messages in English are.
  const QString count = QLocale(QLocale::English).toString(qulonglong(snapshot.entityCount));
  countLabel_->setText(snapshot.entityCount == 1 ? QStringLiteral("1 entity")
                                                 : QStringLiteral("%1 entities").arg(count));
  // Copied because showWarnings needs them later, when the button is clicked and this snapshot may
  // be gone.
  warnings_ = snapshot.warnings;
  const std::size_t warnings = snapshot.warnings.size();
  warningsButton_->setVisible(warnings > 0);
  warningsButton_->setText(warnings == 1 ? QStringLiteral("1 warning")
                                         : QStringLiteral("%1 warnings").arg(warnings));
  // This method runs at each prompt shown, so the folders and the recent files change only with
  // the drawing's name. Without the test, a folder chosen in a dialog would be forgotten at the
  // next prompt.
  if (snapshot.drawingName != shownDrawing_) {
    shownDrawing_ = snapshot.drawingName;
    drawingFolder_ = QFileInfo(path).absolutePath();
    chosenFolder_.clear();
    rememberRecent(QFileInfo(path).absoluteFilePath());
  }
}

void MainWindow::rememberRecent(const QString& path) {
  QSettings settings = windowSettings();
  QStringList recent = settings.value(QStringLiteral("recentFiles")).toStringList();
  // Removing before prepending moves a known file to the front without a duplicate: a, b, c
  // becomes c, a, b when c is opened again. A ninth file pushes out the oldest.
  recent.removeAll(path);
  recent.prepend(path);
  while (recent.size() > kRecentFiles) recent.removeLast();
  settings.setValue(QStringLiteral("recentFiles"), recent);
  // The menu reads through another QSettings object; within one process Qt shows it the new value
  // before it is written to disk.
  fillRecentMenu();
}

void MainWindow::fillRecentMenu() {
  recentMenu_->clear();
  const QStringList recent = windowSettings().value(QStringLiteral("recentFiles")).toStringList();
  // The path is captured by value because this list is gone when the entry is chosen. The entry
  // shows the bare file name, and the tooltip tells files of the same name apart.
  for (const QString& path : recent)
    recentMenu_->addAction(QFileInfo(path).fileName(), this, [this, path] { openFile(path); })
        ->setToolTip(path);
  recentMenu_->setEnabled(!recent.isEmpty());
}

void MainWindow::fillUnloadMenu(const std::vector<std::string>& modulePaths) {
  unloadMenu_->clear();
  for (const std::string& module : modulePaths) {
    const QString path = QString::fromStdString(module);
    // The entry shows the file name, but UNLOAD is given the whole path, so modules of the same
    // name in different folders stay distinct.
    unloadMenu_->addAction(QFileInfo(path).fileName(), this,
                           [this, path] { runWithPath(QStringLiteral("UNLOAD"), path); });
  }
  unloadMenu_->setEnabled(!modulePaths.empty());
}

// Usually runs twice. The first close saves the layout, is refused and asks the session to end;
// onEnded then sets closing_ and closes again, and that event is accepted. Saving at the top means
// both passes record the layout.
void MainWindow::closeEvent(QCloseEvent* event) {
  QSettings settings = windowSettings();
  settings.setValue(QStringLiteral("window/geometry"), saveGeometry());
  settings.setValue(QStringLiteral("window/state"), saveState());
  if (closing_ || !session_ || session_->finished()) {
    event->accept();
    return;
  }
  // The session ends first (a running command is broken); the window closes when it has.
  event->ignore();
  session_->end();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // While a modal dialog is up, its keys are left to it.
  if (event->type() != QEvent::KeyPress || QApplication::activeModalWidget() != nullptr)
    return QMainWindow::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  QWidget* target = qobject_cast<QWidget*>(watched);
  CommandInput* input = commandWindow_->input();
  // The copy sent below passes through this filter again; letting events for the input through
  // prevents endless forwarding. Widgets in other top-level windows keep their keys.
  if (target == nullptr || target == input || target->window() != this)
    return QMainWindow::eventFilter(watched, event);
  // Typed keys go to the command line wherever the focus is, as in CAD programs; shortcuts
  // (Ctrl, Alt) and widgets that take text keep theirs.
  const Qt::KeyboardModifiers modifiers =
      key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
  // Keys such as Tab or the arrows yield no printable text and so stay with the widget. Shift and
  // the keypad flag were masked out above: Shift+L and a keypad 5 count as typing, while Ctrl+L
  // does not.
  const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint();
  const bool promptKey =
      key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape;
  if (modifiers != Qt::NoModifier || (!typed && !promptKey) || takesText(target))
    return QMainWindow::eventFilter(watched, event);
  // Seen once, where it is first delivered (the focus widget), not again on its way up.
  QWidget* focus = QApplication::focusWidget();
  if (focus != nullptr && focus != target && target->isAncestorOf(focus))
    return QMainWindow::eventFilter(watched, event);
  // The focus moves along with the key, so the ones after it reach the input directly.
  input->setFocus(Qt::OtherFocusReason);
  // The input gets a clone because Qt still owns the original event.
  std::unique_ptr<QKeyEvent> copy(key->clone());
  QCoreApplication::sendEvent(input, copy.get());
  // Stops the original here, so that Enter, for example, does not also act on the widget that had
  // the focus.
  return true;
}

}  // namespace cadgui
