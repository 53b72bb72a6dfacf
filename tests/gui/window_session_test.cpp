// Whole sessions in the main window on the offscreen platform, with the built module: its menu
// in the menu bar, its export through real dialogs, scripts in the window, Esc and unloading.
#include "cadhost/gui/main_window.h"
#include "gui_test_support.h"
#include "testsupport/child_process.h"
#include "testsupport/files.h"
#include "testsupport/temp_dir.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Runs a whole session in a real main window, drives it through menu items, key presses,
// runCommand, answerPrompt and scripts, and checks the history text, the menus, the exit status
// and the files left on disk. The wait helpers process events until the session reaches a given
// prompt or its end, so a test waits before it answers a prompt or reads what a command printed.
// Handlers for dialogs have to be installed before the command that opens them. Settings, history,
// scripts and exports share the folder dir_, so a second window in one test finds what the first
// one left.
class WindowSessionTest : public testing::Test {
 protected:
  void SetUp() override { guitest::useTestFolders(dir_.path()); }
  // The window goes first, while the test folders are still in force, so that whatever it does on
  // its way out happens under those folders.
  void TearDown() override {
    window_.reset();
    guitest::forgetTestFolders();
  }

  // The common starting point: the sample drawing, the built module and no startup step. Tests
  // change the returned copy, for instance its drawing or script, before they pass it to start.
  cadshell::ShellOptions withSampleAndModule() {
    cadshell::ShellOptions options;
    options.drawing = SAMPLE_DRAWING;
    options.modules = {VANTRIL_MODULE_FILE};
    options.noStartup = true;
    return options;
  }
  void start(cadshell::ShellOptions options) {
    // The new window is built before the assignment destroys an old one, so a test that starts
    // twice resets window_ itself first; otherwise two windows would briefly share one settings
    // file and one history.
    window_ = std::make_unique<cadgui::MainWindow>(std::move(options), dir_ / "state/history");
    window_->show();
    window_->start();
  }
  // Waits for `prompt` ("Command:") to wait for an answer.
  bool waitFor(const char* prompt) {
    // The end of the session also stops the wait, so a session that quits early fails here at once
    // instead of using up the time limit. The check after the loop then turns that case into
    // false. The prompt has to match in full, colon included.
    return guitest::processUntil([&] {
             return window_->exitStatus() ||
                    (window_->commandWindow()->waiting() &&
                     window_->commandWindow()->prompt() == QString::fromUtf8(prompt));
           }) &&
           !window_->exitStatus();
  }
  bool waitForEnd() {
    return guitest::processUntil([&] { return window_->exitStatus().has_value(); });
  }
  QString history() const { return window_->commandWindow()->history()->toPlainText(); }
  QStringList menuTitles() const {
    QStringList titles;
    for (QAction* action : window_->menuBar()->actions()) titles << action->text();
    return titles;
  }
  // Searches the menus that modules brought, not the window's own, and returns the first item
  // whose text matches exactly, or null when there is none.
  QAction* moduleItem(const char* text) const {
    for (QMenu* menu : window_->moduleMenus().menus())
      for (QAction* action : menu->actions())
        if (action->text() == QString::fromUtf8(text)) return action;
    return nullptr;
  }
  // Answers the export's dialogs as a person does: `out` in Save As, then in the options dialog
  // the check box clicked when `yUp` (the stored setting is off), then OK; counts them.
  void answerSaveAsAndOptions(const std::string& out, bool yUp, int& dialogs) {
    // The handler runs later, when a dialog shows, so it holds its own copies of the path and of
    // yUp. The counter is held by reference and has to outlive the dialogs.
    guitest::answerDialogs(window_->presenter(), [this, out, yUp, &dialogs](QWidget* dialog) {
      ++dialogs;
      EXPECT_EQ(dialog->parentWidget(), window_.get());
      if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
        files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
            ->setText(QString::fromStdString(out));
        // QFileDialog::accept is protected, so it is invoked by name as a slot. The direct
        // connection runs it before the handler returns.
        QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
        return;
      }
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Vantril Options"));
      // A click toggles the box, so it gives Y up only because the setting starts off; with a
      // stored "on" it would turn Y up off.
      if (yUp) QTest::mouseClick(dialog->findChild<QCheckBox*>(), Qt::LeftButton);
      QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("control1")),
                        Qt::LeftButton);
    });
  }
  // What the terminal's cadhost writes for the sample with Y up.
  std::string terminalExport() {
    const std::string out = dir_ / "terminal.obj";
    const std::string script = dir_ / "terminal.scr";
    // One answer per line: the command, "all" for the selection, an empty line that ends the
    // selection, the output path, "Yes" for Y up, "OK" for the options, then QUIT.
    std::ofstream(script) << "Vantril\nall\n\n" << out << "\nYes\nOK\nQUIT\n";
    testsupport::ChildRun run;
    run.argv = {CADHOST_FILE, "--load", VANTRIL_MODULE_FILE, "--script", script, SAMPLE_DRAWING};
    // The child gets a registry file of its own, so the "Yes" it answers is not stored where the
    // window's module might read it as its starting setting.
    run.env = {{"VANTRIL_REGISTRY", dir_ / "terminal-registry.ini"}};
    const testsupport::ChildResult result = testsupport::runChild(run);
    // A child killed by a signal has no exit status worth comparing, so both conditions are
    // checked, and its output is shown on failure.
    EXPECT_TRUE(result.exited && result.status == 0) << result.output;
    return testsupport::readFile(out);
  }

  testsupport::TempDir dir_{"gui_window_session"};
  std::unique_ptr<cadgui::MainWindow> window_;
};

TEST_F(WindowSessionTest, TheModulesMenuExportsThroughRealDialogsAsTheTerminalDoes) {
  start(withSampleAndModule());
  ASSERT_TRUE(waitFor("Command:")) << history().toStdString();
  // The order counts as well: the module's menu stands between Tools and Help, not at the end.
  EXPECT_EQ(menuTitles(), (QStringList{"&File", "&View", "&Tools", "Vantril", "&Help"}));
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("sample.dxf - cadhost"));
  EXPECT_EQ(window_->findChild<QLabel*>(QStringLiteral("countLabel"))->text(),
            QStringLiteral("14 entities"));

  const std::string out = dir_ / "window.obj";
  int dialogs = 0;
  // Y up is on here because terminalExport answers "Yes" to the same question; the two files could
  // not be compared otherwise.
  answerSaveAsAndOptions(out, true, dialogs);
  QAction* exportItem = moduleItem("Export to OBJ...");
  ASSERT_NE(exportItem, nullptr);
  exportItem->trigger();
  ASSERT_TRUE(waitFor("Select mesh objects:")) << history().toStdString();
  // The selection prompt repeats after every answer. "all" picks the objects and brings the same
  // prompt again, and the empty answer then ends the selection and lets the export go on.
  EXPECT_TRUE(window_->answerPrompt(QStringLiteral("all")));
  ASSERT_TRUE(waitFor("Select mesh objects:"));
  EXPECT_TRUE(window_->answerPrompt(QString()));
  ASSERT_TRUE(waitFor("Command:")) << history().toStdString();
  EXPECT_EQ(dialogs, 2);
  EXPECT_TRUE(history().contains(QStringLiteral("Command: Vantril\n"))) << history().toStdString();
  EXPECT_TRUE(history().contains(QStringLiteral("Successfully exported")))
      << history().toStdString();
  EXPECT_TRUE(history().contains(QStringLiteral("wrote '") + QString::fromStdString(out)))
      << history().toStdString();
  const std::string written = testsupport::readFile(out);
  EXPECT_FALSE(written.empty());
  // The terminal's export is made with the same module and drawing, and the comparison is byte for
  // byte, so a difference in number format or line order fails too.
  EXPECT_EQ(written, terminalExport());
}

// With the host's check boxes beside it, the export's item runs OBJOUT: the host's prompt and
// Save As, the module's options once, and an OBJ with a group per layer and its MTL.
TEST_F(WindowSessionTest, TheExportsCheckBoxesExportWithGroupsAndColours) {
  start(withSampleAndModule());
  ASSERT_TRUE(waitFor("Command:")) << history().toStdString();
  const std::string out = dir_ / "grouped.obj";
  int dialogs = 0;
  answerSaveAsAndOptions(out, false, dialogs);
  // The boxes are read when the export item is triggered, so they are set first; they become the
  // words LAYERS and COLOURS in the command line checked below.
  moduleItem("Group by layer")->setChecked(true);
  moduleItem("Colours in an MTL file")->setChecked(true);
  moduleItem("Export to OBJ...")->trigger();
  ASSERT_TRUE(waitFor("Select objects:")) << history().toStdString();
  EXPECT_TRUE(window_->answerPrompt(QStringLiteral("all")));
  ASSERT_TRUE(waitFor("Select objects:"));
  EXPECT_TRUE(window_->answerPrompt(QString()));
  ASSERT_TRUE(waitFor("Command:")) << history().toStdString();
  EXPECT_EQ(dialogs, 2);  // the Save As and the module's options, once for every part
  EXPECT_TRUE(history().contains(QStringLiteral("Command: OBJOUT LAYERS COLOURS\n")))
      << history().toStdString();
  EXPECT_TRUE(history().contains(QStringLiteral("exported 9 meshes in 4 layer groups")))
      << history().toStdString();
  const std::string written = testsupport::readFile(out);
  // The newlines on both sides make this match a whole line, so a group such as "Faces2" would not
  // pass for it.
  EXPECT_NE(written.find("\ng Faces\n"), std::string::npos) << written;
  EXPECT_NE(testsupport::readFile(dir_ / "grouped.mtl").find("newmtl "), std::string::npos);
}

// Each case runs in a new window until its QUIT. The unknown command does not stop the script,
// since QUIT on the next line still ends the session, but the status becomes 1 instead of 0.
TEST_F(WindowSessionTest, AScriptAnswersPromptsAndDialogsInTheWindowAndItsQuitGivesTheStatus) {
  struct ScriptCase {
    const char* name;
    std::string script;
    int status;
  };
  const std::string out = dir_ / "scripted.obj";
  const ScriptCase cases[] = {
      {"an export", "Vantril\nall\n\n" + out + "\nYes\nOK\nQUIT\n", 0},
      {"an unknown command", "NOSUCHCOMMAND\nQUIT\n", 1},
  };
  for (const ScriptCase& c : cases) {
    const std::string script = dir_ / "window.scr";
    std::ofstream(script) << c.script;
    cadshell::ShellOptions options = withSampleAndModule();
    options.script = script;
    start(options);
    ASSERT_TRUE(waitForEnd()) << c.name;
    EXPECT_EQ(*window_->exitStatus(), c.status) << c.name << history().toStdString();
    // Destroys this window before the next case builds its own, as the assignment in start would
    // do it only afterwards.
    window_.reset();
  }
  // Only the first case writes this file. Its script gives the same answers as the terminal's, so
  // the results have to be equal.
  EXPECT_EQ(testsupport::readFile(out), terminalExport());
}

// Both scripts fail before any QUIT is read, yet the session ends by itself with status 1 and says
// why in the history.
TEST_F(WindowSessionTest, AScriptThatIsAFolderOrRunsItselfFailsTheSessionWithoutACrash) {
  const std::string self = dir_ / "self.scr";
  std::ofstream(self) << "SCRIPT " << self << "\n";
  struct Case {
    std::string script;
    std::string said;
  };
  const Case cases[] = {
      {dir_.path().string(), "cannot read script '" + dir_.path().string() + "': it is a folder"},
      {self, "cannot run script '" + self + "': scripts run scripts at most 16 deep (" + self +
                 ":1 (16 times))"},
  };
  for (const Case& c : cases) {
    cadshell::ShellOptions options = withSampleAndModule();
    options.script = c.script;
    start(options);
    ASSERT_TRUE(waitForEnd()) << c.script;
    EXPECT_EQ(*window_->exitStatus(), 1) << history().toStdString();
    EXPECT_TRUE(history().contains(QString::fromStdString(c.said))) << history().toStdString();
    window_.reset();
  }
}

// When the script runs out, the session goes back to waiting at "Command:". The status is 0
// because neither LIST nor the QUIT sent afterwards failed.
TEST_F(WindowSessionTest, AScriptWithoutQuitLeavesTheWindowToThePerson) {
  const std::string script = dir_ / "list.scr";
  std::ofstream(script) << "LIST\n";
  cadshell::ShellOptions options = withSampleAndModule();
  options.script = script;
  start(options);
  ASSERT_TRUE(waitFor("Command:"));
  EXPECT_TRUE(history().contains(QStringLiteral("Command: LIST\n")));
  window_->runCommand(QStringLiteral("QUIT"));
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(*window_->exitStatus(), 0);
}

TEST_F(WindowSessionTest, EscCancelsThePromptAndTheCommandEnds) {
  start(withSampleAndModule());
  ASSERT_TRUE(waitFor("Command:"));
  window_->runCommand(QStringLiteral("Vantril"));
  ASSERT_TRUE(waitFor("Select mesh objects:"));
  QTest::keyClick(window_->commandWindow()->input(), Qt::Key_Escape);
  // The return to "Command:" shows that the whole command ended, not just the one prompt. Either
  // wording is accepted below: a failure line or the *Cancel* mark.
  ASSERT_TRUE(waitFor("Command:")) << history().toStdString();
  EXPECT_TRUE(history().contains(QStringLiteral("Failure [")) ||
              history().contains(QStringLiteral("*Cancel*")))
      << history().toStdString();
}

// No CHM viewer on the desktop: the module's Help opens the window's help window, no error box,
// and the command window says where the help is and how to get a viewer.
TEST_F(WindowSessionTest, HelpWithoutAViewerOpensTheHelpWindow) {
  // "false" is the standard command that does nothing and exits with a failure, so opening the
  // help file fails in the same way on every desktop. It is set before the session starts and
  // removed once the help has been shown, so that later tests do not inherit it.
  setenv("VANTRIL_OPENER", "false", 1);
  start(withSampleAndModule());
  ASSERT_TRUE(waitFor("Command:"));
  int boxes = 0;
  // Closes and counts any box that shows, so an unwanted error box appears as a wrong count rather
  // than holding up the session.
  guitest::answerDialogs(window_->presenter(), [&](QWidget* dialog) {
    ++boxes;
    dialog->close();
  });
  QAction* helpItem = moduleItem("Help");
  ASSERT_NE(helpItem, nullptr);
  helpItem->trigger();
  ASSERT_TRUE(guitest::processUntil([&] { return window_->presenter().helpWindow() != nullptr; }))
      << history().toStdString();
  ASSERT_TRUE(waitFor("Command:"));
  unsetenv("VANTRIL_OPENER");
  EXPECT_EQ(boxes, 0) << "no \"Error displaying help file\"";
  EXPECT_TRUE(window_->presenter().helpWindow()->isVisible());
  // The messages may reach the history after the window shows, so they are waited for instead of
  // checked once.
  EXPECT_TRUE(guitest::processUntil([&] {
    return history().contains(QStringLiteral("shown in the help window")) &&
           history().contains(QStringLiteral("Vantril_Bricscad.chm; install a CHM viewer"));
  })) << history().toStdString();
}

TEST_F(WindowSessionTest, UnloadingTheModuleTakesItsMenuOut) {
  start(withSampleAndModule());
  ASSERT_TRUE(waitFor("Command:"));
  // Without this check, a menu that never appeared would look the same as one taken out.
  ASSERT_TRUE(menuTitles().contains(QStringLiteral("Vantril")));
  window_->runCommand(QStringLiteral("UNLOAD Vantril_Bricscad_2.05_8"));
  ASSERT_TRUE(waitFor("Command:"));
  EXPECT_FALSE(menuTitles().contains(QStringLiteral("Vantril"))) << history().toStdString();
  EXPECT_TRUE(history().contains(QStringLiteral("unloaded menu group 'Vantril'")));
}

TEST_F(WindowSessionTest, KeysTypedAnywhereGoToTheCommandLine) {
  start(withSampleAndModule());
  ASSERT_TRUE(waitFor("Command:"));
  // A click in the history pane gives it the focus, as a person's does.
  window_->commandWindow()->history()->setFocus(Qt::MouseFocusReason);
  // The keys are sent to the history pane, not to the input, and yet the text has to arrive in the
  // input; Return sent to the pane then has to submit it.
  QTest::keyClicks(window_->commandWindow()->history(), QStringLiteral("list"));
  EXPECT_EQ(window_->commandWindow()->input()->text(), QStringLiteral("list"));
  QTest::keyClick(window_->commandWindow()->history(), Qt::Key_Return);
  ASSERT_TRUE(waitFor("Command:"));
  EXPECT_TRUE(history().contains(QStringLiteral("Command: list\n")));
}

TEST_F(WindowSessionTest, TheWindowsSizeAndPlaceAreRemembered) {
  start(withSampleAndModule());
  ASSERT_TRUE(waitFor("Command:"));
  window_->resize(777, 555);
  // Closing the window ends the session as well, which is why the test waits for the exit status
  // before it destroys the window and looks for the settings file.
  window_->close();
  ASSERT_TRUE(waitForEnd());
  window_.reset();
  EXPECT_FALSE(testsupport::readFile(dir_ / "config/cadhost/cadhost-gui.ini").empty());
  // The same folder serves the second window, so it can get 777 by 555 only from the settings
  // saved by the first.
  start(withSampleAndModule());
  EXPECT_EQ(window_->size(), QSize(777, 555));
  ASSERT_TRUE(waitFor("Command:"));
}

// A settings file or history that is no regular file (a FIFO hung the start; a link to a device
// node was replaced by a regular file at the close) is neither read nor written, and stays.
TEST_F(WindowSessionTest, SettingsAndHistoryThatAreNoRegularFilesAreLeftAlone) {
  std::filesystem::create_directories(dir_ / "config/cadhost");
  std::filesystem::create_directories(dir_ / "state");
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  // The settings are reached through a link and the history is itself a FIFO, so both ways are
  // covered. Opening a FIFO for reading blocks until some process opens it for writing, and here
  // none does.
  std::filesystem::create_symlink(dir_ / "fifo", dir_ / "config/cadhost/cadhost-gui.ini");
  ASSERT_EQ(mkfifo((dir_ / "state/history").c_str(), 0600), 0);
  start(withSampleAndModule());
  ASSERT_TRUE(waitFor("Command:"));
  // Gives the session a command that would belong in the history, so that leaving the FIFO alone
  // is put to the test at the close.
  window_->runCommand(QStringLiteral("LIST"));
  ASSERT_TRUE(waitFor("Command:"));
  window_->close();
  ASSERT_TRUE(waitForEnd());
  window_.reset();
  // is_symlink looks at the link itself, while status follows links; together they show that
  // neither the link nor its target was replaced.
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "config/cadhost/cadhost-gui.ini"));
  EXPECT_EQ(std::filesystem::status(dir_ / "fifo").type(), std::filesystem::file_type::fifo);
  EXPECT_EQ(std::filesystem::status(dir_ / "state/history").type(),
            std::filesystem::file_type::fifo);
}

// Open Recent hands the path to OPEN as a value, the answer to its file prompt: a name holding
// double quotes (or spaces) opens as it is, where quoted on the command line it was cut apart.
TEST_F(WindowSessionTest, OpenRecentOpensANameHoldingQuotes) {
  const std::string odd = dir_ / "say \"hi\" \"there.dxf";
  std::filesystem::copy_file(SAMPLE_DRAWING, odd);
  cadshell::ShellOptions options = withSampleAndModule();
  options.drawing = odd;
  start(options);
  ASSERT_TRUE(waitFor("Command:"));
  auto* recent = window_->findChild<QMenu*>(QStringLiteral("recentMenu"));
  ASSERT_NE(recent, nullptr);
  ASSERT_FALSE(recent->actions().isEmpty());
  EXPECT_EQ(recent->actions()[0]->text(), QStringLiteral("say \"hi\" \"there.dxf"));
  recent->actions()[0]->trigger();
  ASSERT_TRUE(waitFor("Command:"));
  const QString path = QString::fromStdString(odd);
  // The prompt is followed by the bare path, with no quotes added, and the next line, from the
  // opened drawing, repeats the same path. A name cut at a quote would break this match.
  EXPECT_TRUE(history().contains(QStringLiteral("Drawing to open: ") + path + QStringLiteral("\n") +
                                 path + QStringLiteral(": 14 entities in model space")))
      << history().toStdString();
  EXPECT_FALSE(history().contains(QStringLiteral("error"))) << history().toStdString();
}

TEST_F(WindowSessionTest, TheWindowsOwnMenusRunTheirCommandsThroughTheCommandLine) {
  start(withSampleAndModule());
  ASSERT_TRUE(waitFor("Command:"));
  auto* recent = window_->findChild<QMenu*>(QStringLiteral("recentMenu"));
  auto* unload = window_->findChild<QMenu*>(QStringLiteral("unloadMenu"));
  ASSERT_NE(recent, nullptr);
  ASSERT_NE(unload, nullptr);
  // The one entry is the drawing the session was started with.
  ASSERT_EQ(recent->actions().size(), 1);
  EXPECT_EQ(recent->actions()[0]->text(), QStringLiteral("sample.dxf"));
  ASSERT_EQ(unload->actions().size(), 1);
  EXPECT_EQ(unload->actions()[0]->text(), QStringLiteral("Vantril_Bricscad_2.05_8.drx"));

  recent->actions()[0]->trigger();
  ASSERT_TRUE(waitFor("Command:"));
  // The menu shows only the file name, but the entry hands over the absolute path, so it does not
  // depend on the current folder.
  EXPECT_TRUE(history().contains(QStringLiteral("Command: OPEN\nDrawing to open: ") +
                                 QFileInfo(QStringLiteral(SAMPLE_DRAWING)).absoluteFilePath() +
                                 QStringLiteral("\n")))
      << history().toStdString();
  unload->actions()[0]->trigger();
  ASSERT_TRUE(waitFor("Command:"));
  EXPECT_TRUE(history().contains(QStringLiteral("unloaded module 'Vantril_Bricscad_2.05_8.drx'")))
      << history().toStdString();
  EXPECT_FALSE(menuTitles().contains(QStringLiteral("Vantril")));
  EXPECT_TRUE(unload->actions().isEmpty());
}

}  // namespace
