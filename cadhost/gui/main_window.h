// The main window of cadhost-gui: the host's main window (the owner of everything the module
// shows), with the menu bar, the command window, the status bar and a place for a view of the
// drawing in the middle.
#pragma once

#include "cadhost/gui/command_window.h"
#include "cadhost/gui/layers_dock.h"
#include "cadhost/gui/module_menus.h"
#include "cadhost/gui/properties_dock.h"
#include "cadhost/gui/widget_presenter.h"
#include "cadhost/gui/window_session.h"
#include "cadhost/shell/options.h"
#include "cadhost/view/view_owner.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QToolBar;
class QDragEnterEvent;
class QDropEvent;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

namespace cadgui {

// What an empty window says in its view: how to open a drawing.
QString noDrawingHint();

class MainWindow final : public QMainWindow {
 public:
  // The session is made with `options` and started by start(). `historyFile`: the command
  // history shared with the terminal (nullopt: none kept).
  MainWindow(cadshell::ShellOptions options, std::optional<std::string> historyFile);
  ~MainWindow() override;

  void start();

  // The view of the drawing, in the middle of the window (the window owns it from now on).
  void setCentralView(QWidget* view);
  // A view (or anything else) hears of every prompt that waits, with what the session looks
  // like then, and of every answer given (a command runs until the next prompt).
  using PromptListener = std::function<void(const QString& prompt, cadshell::PromptKind kind,
                                            const SessionSnapshot& snapshot)>;
  void addPromptListener(PromptListener listener) {
    promptListeners_.push_back(std::move(listener));
  }
  void addBusyListener(std::function<void()> listener) {
    busyListeners_.push_back(std::move(listener));
  }
  // Answers the waiting prompt as if typed in the command window (a pick in a view answers
  // "Select objects:" with "handle 2F 30", Enter with ""); false when no prompt waits.
  bool answerPrompt(const QString& answer);

  // Runs a command line from a menu, as CAD programs do: at "Command: " at once; at another
  // prompt the running command is cancelled first. False (and said so in the status bar) while
  // a command runs.
  bool runCommand(const QString& line);
  // Opens a drawing as File > Open does (OPEN "path"). An OBJ file replaces the drawing only once
  // the person said so, when EXPLODE changed the drawing (its changes are in no file).
  bool openFile(const QString& path);
  // Runs `command` ("OPEN") with `path` as the answer to its file prompt, whatever the path holds.
  bool runWithPath(const QString& command, const QString& path);
  // Runs a menu item's macro through the command line ("^C^CVantril").
  bool runMacro(const QString& macro);
  // Runs view commands from a menu, one line each ("-VIEW _top"): at "Command: " as typed, at
  // another prompt transparently ("'-VIEW _top"), so that the running command goes on.
  bool runViewCommands(const QStringList& lines);

  // A prompt waits for an answer (the session's thread is stopped at it).
  bool promptWaits() const { return session_ && session_->waiting(); }
  // The prompt of that snapshot waits: what the snapshot points to may be read now.
  bool promptWaitsAt(const SessionSnapshot& snapshot) const {
    return session_ && session_->waitingAt(snapshot.prompt);
  }
  // The one owner of the view state, shared with the session (VPOINT, -VIEW, ZOOM, PNGOUT).
  const std::shared_ptr<cadview::ViewOwner>& viewOwner() const { return viewOwner_; }

  CommandWindow* commandWindow() const { return commandWindow_; }
  WidgetPresenter& presenter() { return presenter_; }
  const ModuleMenus& moduleMenus() const { return *moduleMenus_; }
  LayersDock* layersDock() const { return layersDock_; }
  PropertiesDock* propertiesDock() const { return propertiesDock_; }
  // The toolbar: Open, the module's first menu item, then what the view adds (its standard
  // views, Zoom Extents).
  QToolBar* toolBar() const { return toolBar_; }
  // Where Open and Save As start: the folder last chosen in one of them since the drawing was
  // opened, else the drawing's, else the last one chosen at all, else the current folder.
  QString startFolder() const;
  void rememberFolder(const QString& path);
  // The cursor's place on the view's plane, in the status bar ("" when the mouse left the view).
  void showCursorPosition(const QString& text);
  QMenu* viewMenu() const { return viewMenu_; }
  // The exit status once the session ended.
  std::optional<int> exitStatus() const { return exitStatus_; }
  // Called with the exit status once the session ended and the window closed (the program
  // ends there).
  std::function<void(int status)> onSessionEnded;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildMenus();
  void buildStatusBar();
  void onPrompt(const QString& prompt, cadshell::PromptKind kind, const SessionSnapshot& snapshot);
  void onBusy();
  void onEnded(int status);
  void showDrawing(const SessionSnapshot& snapshot);
  void showProgress();
  void rememberRecent(const QString& path);
  void fillRecentMenu();
  void fillUnloadMenu(const std::vector<std::string>& modulePaths);
  QString chooseFile(const QString& title, const QString& filter);
  void showWarnings();
  void showModuleTool();
  void showOutcome(const SessionSnapshot& snapshot);

  cadshell::ShellOptions options_;
  WidgetPresenter presenter_;
  std::shared_ptr<cadview::ViewOwner> viewOwner_ = std::make_shared<cadview::ViewOwner>();
  std::unique_ptr<WindowSession> session_;
  CommandWindow* commandWindow_ = nullptr;
  std::unique_ptr<ModuleMenus> moduleMenus_;
  QMenu* recentMenu_ = nullptr;
  QMenu* unloadMenu_ = nullptr;
  QMenu* viewMenu_ = nullptr;
  QLabel* drawingLabel_ = nullptr;
  QLabel* countLabel_ = nullptr;
  QToolButton* warningsButton_ = nullptr;
  QLabel* selectedLabel_ = nullptr;
  QLabel* cursorLabel_ = nullptr;
  LayersDock* layersDock_ = nullptr;
  PropertiesDock* propertiesDock_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  // The module's first menu item, on the toolbar; null once its pull-down deleted it (a module
  // unloaded and loaded again), or as the window's children are deleted.
  QPointer<QAction> moduleTool_;
  QLabel* failureLabel_ = nullptr;
  QString drawingFolder_, chosenFolder_;
  uint64_t drawingServed_ = 0;         // the view state's drawing count when it was opened
  std::size_t storedAtOpen_ = 0;       // its stored entities then
  bool drawingChanged_ = false;        // EXPLODE added entities since
  std::vector<std::string> warnings_;  // of the drawing shown
  QProgressBar* progress_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QTimer* progressTimer_ = nullptr;  // runs while a command does
  std::vector<PromptListener> promptListeners_;
  std::vector<std::function<void()>> busyListeners_;
  std::string shownDrawing_;
  std::optional<int> exitStatus_;
  bool closing_ = false;
};

}  // namespace cadgui
