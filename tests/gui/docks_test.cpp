// The window's docks and status bar on the offscreen platform: the Layers dock runs -LAYER, the
// selected count at a selection prompt, the reader's warnings in a list of their own, and a
// drawing dropped on the window opens.
#include "cadhost/gui/main_window.h"
#include "gui_test_support.h"
#include "testsupport/temp_dir.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

namespace {

using cadgui::LayersDock;
using cadshell::PromptKind;

// Runs a whole main window on a drawing and works it as a person would, by typed lines, dock
// boxes, buttons and dropped files. Each test goes in steps: act, run the event loop until the
// session waits at the expected prompt, then check the widgets. Waiting is needed because a
// command's outcome shows up only while events are processed. The history pane's text tells which
// command ran and what it said.
class DocksTest : public testing::Test {
 protected:
  void SetUp() override { guitest::useTestFolders(dir_.path()); }
  void TearDown() override {
    // The window goes first, while the variables still point into the test's folder, so whatever
    // it reads or writes on its way out stays there.
    window_.reset();
    guitest::forgetTestFolders();
  }
  // Returns without waiting for the drawing, so a test must wait for the command prompt before it
  // looks at anything. The window is shown because isVisible() is false for every child of a
  // hidden window.
  void start(const std::string& drawing) {
    cadshell::ShellOptions options;
    options.drawing = drawing;
    options.noStartup = true;
    window_ = std::make_unique<cadgui::MainWindow>(std::move(options), std::nullopt);
    window_->show();
    window_->start();
  }
  // An ended session stops the wait at once and makes the result false, instead of using up the
  // full time limit. The text is searched in the whole history, so `seen` must be something not
  // said before, or an earlier match satisfies it. An empty `seen` matches anything.
  bool waitForPrompt(cadshell::PromptKind kind, const QString& seen = {}) {
    return guitest::processUntil([&] {
             return window_->exitStatus() ||
                    (window_->commandWindow()->waiting() &&
                     window_->commandWindow()->promptKind() == kind && history().contains(seen));
           }) &&
           !window_->exitStatus();
  }
  // A prompt of a command's own waits, once `seen` was said or is asked.
  bool waitForAnswer(const QString& seen) {
    // Any kind but Command will do. The text may stand in the history, as a message does, or in
    // the prompt that is waiting now.
    return guitest::processUntil([&] {
             const cadgui::CommandWindow* commands = window_->commandWindow();
             return window_->exitStatus() ||
                    (commands->waiting() && commands->promptKind() != PromptKind::Command &&
                     (history().contains(seen) || commands->prompt().contains(seen)));
           }) &&
           !window_->exitStatus();
  }
  // An empty line presses Return alone, which is how the tests end a selection or leave a
  // question.
  void type(const QString& line) {
    QLineEdit* input = window_->commandWindow()->input();
    QTest::keyClicks(input, line);
    QTest::keyClick(input, Qt::Key_Return);
  }
  QString history() const { return window_->commandWindow()->history()->toPlainText(); }
  // Compares the first column, and gives null when no row has that name. The tests look a row up
  // again after a command, so that none relies on an item surviving a refresh of the list.
  QTreeWidgetItem* layerRow(const char* name) const {
    const auto found =
        window_->layersDock()->list()->findItems(QString::fromUtf8(name), Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
  }
  QString selectedText() const {
    return window_->findChild<QLabel*>(QStringLiteral("selectedLabel"))->text();
  }

  testsupport::TempDir dir_{"gui_docks"};
  std::unique_ptr<cadgui::MainWindow> window_;
};

TEST_F(DocksTest, TheLayersDockShowsEveryLayerAndItsBoxesRunLayer) {
  start(SAMPLE_DRAWING);
  ASSERT_TRUE(waitForPrompt(PromptKind::Command));
  QTreeWidgetItem* meshes = layerRow("Meshes");
  ASSERT_NE(meshes, nullptr);
  EXPECT_EQ(window_->layersDock()->list()->topLevelItemCount(), 6);
  EXPECT_EQ(meshes->text(LayersDock::kEntities), QStringLiteral("2"));
  EXPECT_EQ(meshes->checkState(LayersDock::kOn), Qt::Checked);
  EXPECT_EQ(meshes->checkState(LayersDock::kFrozen), Qt::Unchecked);

  // Changing the box in code makes the tree emit the same change signal as a click, so the dock
  // sends its command. The box is read again only after the reply has arrived.
  meshes->setCheckState(LayersDock::kOn, Qt::Unchecked);
  ASSERT_TRUE(waitForPrompt(PromptKind::Command, QStringLiteral("off: Meshes")));
  // The echoed line shows that the dock went through the command line and did not change the layer
  // directly.
  EXPECT_TRUE(history().contains(QStringLiteral("Command: -LAYER OFF \"Meshes\"\n")));
  EXPECT_EQ(layerRow("Meshes")->checkState(LayersDock::kOn), Qt::Unchecked);
  layerRow("Grids")->setCheckState(LayersDock::kFrozen, Qt::Checked);
  ASSERT_TRUE(waitForPrompt(PromptKind::Command, QStringLiteral("frozen: Grids")));
  EXPECT_EQ(layerRow("Grids")->checkState(LayersDock::kFrozen), Qt::Checked);

  // At a selection prompt the dock runs it inside the command, which goes on; the status bar
  // counts the selection so far. Off layers are still taken by "all", frozen ones not.
  type(QStringLiteral("EXPLODE"));
  ASSERT_TRUE(waitForPrompt(PromptKind::Selection));
  EXPECT_EQ(selectedText(), QStringLiteral("0 selected"));
  size_t unfrozen = 0;  // what "all" takes: every entity but the frozen layer's
  // Summed from the dock's own entity column, so the expected count follows the sample drawing.
  // Meshes is off at this point and still adds its 2.
  for (int i = 0; i < window_->layersDock()->list()->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = window_->layersDock()->list()->topLevelItem(i);
    if (row->text(LayersDock::kName) != QStringLiteral("Grids"))
      unfrozen += row->text(LayersDock::kEntities).toULongLong();
  }
  const QString taken = QStringLiteral("%1 selected").arg(unfrozen);
  type(QStringLiteral("all"));
  ASSERT_TRUE(waitForPrompt(PromptKind::Selection, QStringLiteral("found")));
  EXPECT_EQ(selectedText(), taken) << history().toStdString();
  layerRow("Meshes")->setCheckState(LayersDock::kOn, Qt::Checked);
  ASSERT_TRUE(waitForPrompt(PromptKind::Selection, QStringLiteral("on: Meshes")));
  // The leading apostrophe marks a command run inside another: it is echoed at EXPLODE's own
  // prompt, and the selection made so far is still counted afterwards.
  EXPECT_TRUE(history().contains(QStringLiteral("Select objects: '-LAYER ON \"Meshes\"\n")));
  EXPECT_EQ(selectedText(), taken);
  // The empty line ends the selection and lets EXPLODE run. Back at the command prompt the count
  // is hidden, not set to zero.
  type(QString());
  ASSERT_TRUE(waitForPrompt(PromptKind::Command, QStringLiteral("exploded")));
  EXPECT_FALSE(window_->findChild<QLabel*>(QStringLiteral("selectedLabel"))->isVisible());
}

TEST_F(DocksTest, TheWarningsCountListsTheWarningsAlone) {
  const std::string drawing = dir_ / "warned.dxf";
  // A drawing with no entities whose header names a code page that does not exist, so that reading
  // it gives exactly one warning.
  std::ofstream(drawing) << "0\nSECTION\n2\nHEADER\n9\n$DWGCODEPAGE\n3\nNOSUCHPAGE\n0\nENDSEC\n"
                            "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
  start(drawing);
  ASSERT_TRUE(waitForPrompt(PromptKind::Command));
  auto* button = window_->findChild<QToolButton*>(QStringLiteral("warningsButton"));
  ASSERT_TRUE(button->isVisible());
  EXPECT_EQ(button->text(), QStringLiteral("1 warning"));
  // Taken before the click and compared after it, to show that opening the list leaves the history
  // untouched.
  const QString before = history();
  button->click();
  auto* text = window_->findChild<QPlainTextEdit*>(QStringLiteral("warningsText"));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("unknown code page")))
      << text->toPlainText().toStdString();
  EXPECT_EQ(text->toPlainText().count(QLatin1Char('\n')), 0) << "the one warning, nothing else";
  EXPECT_EQ(history(), before) << "no command ran";
}

TEST_F(DocksTest, ADrawingDroppedOnTheWindowOpens) {
  start(SAMPLE_DRAWING);
  ASSERT_TRUE(waitForPrompt(PromptKind::Command));
  const std::string other = dir_ / "dropped file.dxf";
  std::ofstream(other) << "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
  // Sends the two events Qt would deliver, the drag's entry and then the drop. If the window
  // refuses the entry no drop follows, and the result is false. sendEvent returns only after the
  // event was handled, so the data and the events can live on the stack.
  auto drop = [&](const std::string& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &dropped);
    return true;
  };
  EXPECT_FALSE(drop(dir_ / "notes.txt")) << "not a drawing";
  ASSERT_TRUE(drop(other));
  // The file's ENTITIES section is empty, hence 0 entities.
  ASSERT_TRUE(waitForPrompt(PromptKind::Command, QStringLiteral("dropped file.dxf: 0 entities")));
  // The drop runs OPEN and then answers its file prompt. The path is passed without quotes
  // although the name has a space, since a space does not end an answer there.
  EXPECT_TRUE(history().contains(
      QStringLiteral("Command: OPEN\nDrawing to open: %1\n").arg(QString::fromStdString(other))));
  EXPECT_EQ(window_->findChild<QLabel*>(QStringLiteral("drawingLabel"))->text(),
            QStringLiteral("dropped file.dxf"));
}

TEST_F(DocksTest, PropertiesListTheSelectionWithTheMeshesCounts) {
  start(SAMPLE_DRAWING);
  ASSERT_TRUE(waitForPrompt(PromptKind::Command));
  cadgui::PropertiesDock* dock = window_->propertiesDock();
  EXPECT_EQ(dock->summary()->text(), QStringLiteral("Nothing selected"));
  type(QStringLiteral("EXPLODE"));
  ASSERT_TRUE(waitForPrompt(PromptKind::Selection));
  // The space is part of the answer at a selection prompt. The layer holds two entities, so two
  // are found and the dock has two rows.
  type(QStringLiteral("layer Meshes"));
  ASSERT_TRUE(waitForPrompt(PromptKind::Selection, QStringLiteral("2 found")));
  EXPECT_EQ(dock->summary()->text(), QStringLiteral("2 entities"));
  ASSERT_EQ(dock->list()->topLevelItemCount(), 2);
  using P = cadgui::PropertiesDock;
  for (int i = 0; i < 2; ++i) {
    QTreeWidgetItem* row = dock->list()->topLevelItem(i);
    EXPECT_EQ(row->text(P::kLayer), QStringLiteral("Meshes"));
    EXPECT_TRUE(row->text(P::kType).startsWith(QStringLiteral("POLYLINE (")))
        << row->text(P::kType).toStdString();
    // The counts are those of a mesh: a face needs at least three vertices, so more than 2
    // vertices and more than 0 faces are expected.
    EXPECT_GT(row->text(P::kVertices).toInt(), 2);
    EXPECT_GT(row->text(P::kFaces).toInt(), 0);
    EXPECT_FALSE(row->text(P::kHandle).isEmpty());
    EXPECT_TRUE(row->text(P::kColour).startsWith(QStringLiteral("BYLAYER (5)")) ||
                !row->text(P::kColour).isEmpty());
  }
  type(QString());
  ASSERT_TRUE(waitForPrompt(PromptKind::Command, QStringLiteral("exploded")));
  // The selection lasts only as long as the command that asked for it, so the dock is empty again.
  EXPECT_EQ(dock->summary()->text(), QStringLiteral("Nothing selected"));
}

TEST_F(DocksTest, AFailedCommandStaysInTheErrorColourUntilTheNext) {
  start(SAMPLE_DRAWING);
  ASSERT_TRUE(waitForPrompt(PromptKind::Command));
  auto* failure = window_->findChild<QLabel*>(QStringLiteral("failureLabel"));
  ASSERT_NE(failure, nullptr);
  EXPECT_FALSE(failure->isVisible());
  // Space at "Command: " ends the command word: the rest answers its prompts.
  type(QStringLiteral("-LAYER"));
  ASSERT_TRUE(waitForAnswer(QStringLiteral("Enter an option")));
  type(QStringLiteral("OFF"));
  ASSERT_TRUE(waitForAnswer(QStringLiteral("to turn off:")));
  // The drawing has no such layer. The command says so and keeps asking, so the wait is for a
  // question and not for the command prompt.
  type(QStringLiteral("Roof"));
  ASSERT_TRUE(waitForAnswer(QStringLiteral("no layer 'Roof'")));
  // An empty line leaves the question. Only then is the command over, and its message moves to the
  // failure label.
  type(QString());
  ASSERT_TRUE(waitForPrompt(PromptKind::Command));
  EXPECT_TRUE(failure->isVisible());
  EXPECT_TRUE(failure->text().contains(QStringLiteral("no layer 'Roof'")))
      << failure->text().toStdString();
  EXPECT_TRUE(failure->styleSheet().contains(QStringLiteral("color")));
  type(QStringLiteral("LIST"));
  // The echoed line is part of the wait because the command prompt alone was already reached
  // before LIST was typed.
  ASSERT_TRUE(waitForPrompt(PromptKind::Command, QStringLiteral("Command: LIST")));
  EXPECT_FALSE(failure->isVisible()) << "the next command succeeded";
}

TEST_F(DocksTest, TheToolbarOpensAndRunsTheModulesFirstItem) {
  cadshell::ShellOptions options;
  options.drawing = SAMPLE_DRAWING;
  options.modules = {VANTRIL_MODULE_FILE};
  options.noStartup = true;
  // Built here and not through start(), which takes a drawing but no modules.
  window_ = std::make_unique<cadgui::MainWindow>(std::move(options), std::nullopt);
  window_->show();
  window_->start();
  ASSERT_TRUE(waitForPrompt(PromptKind::Command));
  const QList<QAction*> tools = window_->toolBar()->actions();
  // Asserted, not expected, because the next lines index the first two actions.
  ASSERT_GE(tools.size(), 2);
  EXPECT_EQ(tools[0]->text(), QStringLiteral("&Open..."));
  EXPECT_EQ(tools[1]->text(), QStringLiteral("Export to OBJ..."));
  for (QAction* tool : tools) EXPECT_FALSE(tool->icon().isNull()) << tool->text().toStdString();
  // The module's command asks for a selection of its own kind. Cancelling there returns to the
  // command prompt, so that Open is tried with no command running.
  tools[1]->trigger();
  ASSERT_TRUE(waitForPrompt(PromptKind::ModuleSelection));
  window_->commandWindow()->cancel();
  ASSERT_TRUE(waitForPrompt(PromptKind::Command, QStringLiteral("*Cancel*")));
  // Open starts in the drawing's folder.
  QString started;
  // Has to be set up before the trigger: the file dialog runs its own event loop inside trigger(),
  // and the timer fires there. Closing the dialog lets trigger() return, by which time the folder
  // has been noted. Whatever modal is up gets closed, so a wrong one fails the comparison instead
  // of blocking.
  guitest::answerNextModal([&](QWidget* modal) {
    if (auto* dialog = qobject_cast<QFileDialog*>(modal))
      started = dialog->directory().absolutePath();
    modal->close();
  });
  tools[0]->trigger();
  EXPECT_EQ(started, QFileInfo(QStringLiteral(SAMPLE_DRAWING)).absolutePath());
}

TEST_F(DocksTest, OpeningAnObjAsksBeforeReplacingADrawingThatExplodeChanged) {
  start(SAMPLE_DRAWING);
  ASSERT_TRUE(waitForPrompt(PromptKind::Command));
  const std::string obj = dir_ / "look.obj";
  std::ofstream(obj) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  const QString path = QString::fromStdString(obj);
  // Exploding everything changes the drawing in memory, which is what makes the question below
  // appear.
  type(QStringLiteral("EXPLODE"));
  ASSERT_TRUE(waitForPrompt(PromptKind::Selection));
  type(QStringLiteral("all"));
  ASSERT_TRUE(waitForPrompt(PromptKind::Selection, QStringLiteral("found")));
  type(QString());
  ASSERT_TRUE(waitForPrompt(PromptKind::Command, QStringLiteral("exploded")));
  QString asked;
  // Queues the reply to the next message box and must be called before openFile, which blocks
  // while the box is up. The button is captured by value because the inner function runs after
  // this one has returned; `asked` is captured by reference and outlives both.
  auto answer = [&](QMessageBox::StandardButton button) {
    guitest::answerNextModal([&asked, button](QWidget* modal) {
      asked = modal->objectName();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) box->button(button)->click();
    });
  };
  answer(QMessageBox::Cancel);
  // Cancel makes openFile return false, and no OPEN reaches the command line, so the changed
  // drawing stays.
  EXPECT_FALSE(window_->openFile(path));
  EXPECT_EQ(asked, QStringLiteral("replaceChangedDrawing"));
  EXPECT_FALSE(history().contains(QStringLiteral("Command: OPEN\n")));
  // Cleared so that the name found after the second attempt proves the question was asked again.
  asked.clear();
  answer(QMessageBox::Open);
  EXPECT_TRUE(window_->openFile(path));
  EXPECT_EQ(asked, QStringLiteral("replaceChangedDrawing"));
  // openFile returning true only means the opening was accepted; the wait is for the session to
  // report the new file.
  ASSERT_TRUE(waitForPrompt(PromptKind::Command, QStringLiteral("look.obj")));
  // The OBJ is not changed: opening another asks nothing.
  asked.clear();
  EXPECT_TRUE(window_->openFile(path));
  EXPECT_TRUE(asked.isEmpty());
  ASSERT_TRUE(waitForPrompt(PromptKind::Command));
}

}  // namespace
