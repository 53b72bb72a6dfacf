// The command window's habits: Enter and Space, Esc, Tab completion and the command history kept
// in the terminal's history file.
#include "cadhost/gui/command_window.h"

#include "cadhost/gui/command_history.h"
#include "testsupport/files.h"
#include "testsupport/temp_dir.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <fstream>

#include <gtest/gtest.h>

namespace {

using cadshell::PromptKind;

// Sends simulated keystrokes to one command window and records what comes out through its two
// callbacks, one for answers and one for cancels. A test shows a prompt of some kind, types into
// the input line, then compares what was collected. The answers and the cancel count are not reset
// between prompts, so later expectations include the earlier ones. An answer uses its prompt up,
// which is why the tests show a new one before they type on. The command history is also tested by
// itself, on a file written beforehand.
class CommandWindowTest : public testing::Test {
 protected:
  CommandWindowTest() : window_(dir_ / "history", nullptr) {
    window_.onAnswer = [this](const QString& answer) { answers_ << answer; };
    window_.onCancel = [this] { ++cancels_; };
  }
  void prompt(const char* text, PromptKind kind) {
    window_.showPrompt(QString::fromUtf8(text), kind,
                       {"VANTRIL", "VANTRILHELP", "VANTRILABOUT", "OPEN", "LIST"});
  }
  void type(const char* text) { QTest::keyClicks(window_.input(), QString::fromUtf8(text)); }
  void key(Qt::Key k) { QTest::keyClick(window_.input(), k); }

  // Must stay above window_: members are built in this order and destroyed in reverse, so the
  // folder exists when the window gets its history path and is removed only after the window is
  // gone.
  testsupport::TempDir dir_{"gui_command_window"};
  cadgui::CommandWindow window_;
  QStringList answers_;
  int cancels_ = 0;
};

TEST_F(CommandWindowTest, SpaceEndsACommandWordButIsTypedIntoOtherAnswers) {
  prompt("Command: ", PromptKind::Command);
  type("list ");
  // The space itself sent the line: the answer is "list" without it, and the prompt no longer
  // waits although Return was not pressed.
  EXPECT_EQ(answers_, QStringList{"list"});
  EXPECT_FALSE(window_.waiting());
  prompt("Select mesh objects: ", PromptKind::Answer);
  type("layer Meshes");
  key(Qt::Key_Return);
  prompt("Save As: ", PromptKind::FileName);
  type("my part.obj");
  key(Qt::Key_Enter);
  EXPECT_EQ(answers_, (QStringList{"list", "layer Meshes", "my part.obj"}));
}

TEST_F(CommandWindowTest, EnterOrSpaceAloneAnswersEmptyWhichRepeatsAtCommand) {
  prompt("Command: ", PromptKind::Command);
  key(Qt::Key_Space);
  prompt("Command: ", PromptKind::Command);
  key(Qt::Key_Return);
  // Two empty strings, not an empty list: the window reports a bare Space or Return as an answer
  // and leaves the repeating to whoever receives it.
  EXPECT_EQ(answers_, (QStringList{"", ""}));
}

TEST_F(CommandWindowTest, LinesTypedWhileACommandRunsAnswerTheNextPromptsInOrder) {
  // No prompt has been shown yet, so both lines are kept: "all", then an empty one that counts as
  // a line of its own.
  type("all");
  key(Qt::Key_Return);
  key(Qt::Key_Return);
  EXPECT_TRUE(answers_.isEmpty());
  EXPECT_FALSE(window_.answerTypedAhead());  // no prompt waits yet
  prompt("Select mesh objects: ", PromptKind::Answer);
  // One call hands over one kept line. The first gives "all", the second the empty line, and the
  // third finds none and returns false, which leaves the last prompt waiting.
  EXPECT_TRUE(window_.answerTypedAhead());
  prompt("Select mesh objects: ", PromptKind::Answer);
  EXPECT_TRUE(window_.answerTypedAhead());
  prompt("Command: ", PromptKind::Command);
  EXPECT_FALSE(window_.answerTypedAhead());
  EXPECT_EQ(answers_, (QStringList{"all", ""}));
  EXPECT_TRUE(window_.waiting());
}

TEST_F(CommandWindowTest, EscDropsWhatWasTypedAhead) {
  type("all");
  key(Qt::Key_Return);
  key(Qt::Key_Escape);  // cancels the running command, and what was typed for it
  prompt("Command: ", PromptKind::Command);
  EXPECT_FALSE(window_.answerTypedAhead());
  EXPECT_TRUE(answers_.isEmpty());
  EXPECT_EQ(cancels_, 1);
}

TEST_F(CommandWindowTest, EscCancelsAPromptOrTheRunningCommandAndOnlyClearsAtCommand) {
  prompt("Command: ", PromptKind::Command);
  type("vant");
  // At the command prompt Esc empties the input but neither calls onCancel nor ends the prompt. At
  // the selection prompt below it does both, and the "all" typed there is dropped, not answered.
  key(Qt::Key_Escape);
  EXPECT_EQ(window_.input()->text(), QString());
  EXPECT_EQ(cancels_, 0);
  EXPECT_TRUE(window_.waiting());
  prompt("Select mesh objects: ", PromptKind::Answer);
  type("all");
  key(Qt::Key_Escape);
  EXPECT_EQ(cancels_, 1);
  EXPECT_FALSE(window_.waiting());
  key(Qt::Key_Escape);  // no prompt waits: the running command is cancelled
  EXPECT_EQ(cancels_, 2);
  EXPECT_TRUE(answers_.isEmpty());
}

// One row: the text before Tab, the text after it, and whether the history pane gains lines
// because several names still fit.
struct CompletionCase {
  const char* typed;
  const char* completed;
  bool listsChoices;
};

TEST_F(CommandWindowTest, TabCompletesCommandNamesIgnoringCase) {
  // "van" fits three names whose common start is VANTRIL, so it is filled in and the choices are
  // listed. "vantrilh" fits one name and lists nothing. A leading underscore is kept but not
  // compared. "x" fits none and stays; the empty text fits all five, which share no start, so they
  // are only listed.
  const CompletionCase cases[] = {
      {"van", "VANTRIL", true},
      {"vantrilh", "VANTRILHELP", false},
      {"_vantrila", "_VANTRILABOUT", false},
      {"op", "OPEN", false},
      {"x", "x", false},
      {"", "", true},
  };
  for (const CompletionCase& c : cases) {
    prompt("Command: ", PromptKind::Command);
    // Set, not typed, so that it replaces what the previous row left in the input.
    window_.input()->setText(QString::fromUtf8(c.typed));
    const int before = window_.history()->blockCount();
    key(Qt::Key_Tab);
    EXPECT_EQ(window_.input()->text(), QString::fromUtf8(c.completed)) << c.typed;
    EXPECT_EQ(window_.history()->blockCount() > before, c.listsChoices) << c.typed;
  }
}

TEST_F(CommandWindowTest, TabCompletesFileNamesAtFilePrompts) {
  // Both names start with "house", but the text typed below ends in a space, so only "house
  // plan.dxf" fits. The completed path contains a space and comes back in quotes.
  std::ofstream(dir_ / "house plan.dxf") << "0\nEOF\n";
  std::ofstream(dir_ / "house.dxf") << "0\nEOF\n";
  prompt("Drawing to open: ", PromptKind::FileName);
  window_.input()->setText(QString::fromStdString(dir_ / "house "));
  key(Qt::Key_Tab);
  EXPECT_EQ(window_.input()->text(), QStringLiteral("\"") +
                                         QString::fromStdString(dir_ / "house plan.dxf") +
                                         QStringLiteral("\""));
}

TEST(CommandHistory, ReadsTheTerminalsFileWalksUpAndDownAndAppendsCommands) {
  testsupport::TempDir dir("gui_history");
  const std::string file = dir / "state/cadhost/history";
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  // The line starting with # and the empty line are no entries, so five lines give three commands.
  std::ofstream(file) << "open a.dxf\n#1700000000\nvantril\n\nlist\n";
  cadgui::CommandHistory history(file);
  EXPECT_EQ(history.entries(), (std::vector<std::string>{"open a.dxf", "vantril", "list"}));
  EXPECT_EQ(history.newer(), std::string());  // Down past the newest: an empty line
  EXPECT_EQ(history.older(), "list");
  EXPECT_EQ(history.older(), "vantril");
  EXPECT_EQ(history.older(), "open a.dxf");
  EXPECT_EQ(history.older(), "open a.dxf");  // stays at the oldest
  EXPECT_EQ(history.newer(), "vantril");
  // Adding also moves the position back past the newest entry, so the next older() gives "explode"
  // and not a neighbour of "vantril".
  history.add("explode");
  history.add("explode");  // a repeat of the newest is kept once
  history.add("   ");
  EXPECT_EQ(history.older(), "explode");
  // The file is appended to, not rewritten: the skipped lines are still there, "explode" is added
  // once and the blank command not at all.
  EXPECT_EQ(testsupport::readFile(file), "open a.dxf\n#1700000000\nvantril\n\nlist\nexplode\n");
}

TEST_F(CommandWindowTest, UpAndDownWalkTheCommandsTypedAtCommandOnly) {
  prompt("Command: ", PromptKind::Command);
  type("list");
  key(Qt::Key_Return);
  prompt("Command: ", PromptKind::Command);
  type("vantril");
  key(Qt::Key_Return);
  prompt("Select mesh objects: ", PromptKind::Answer);
  // Up does nothing at a prompt that is not for commands, and the empty answer sent next does not
  // reach the history file either.
  key(Qt::Key_Up);
  EXPECT_EQ(window_.input()->text(), QString());
  key(Qt::Key_Return);
  prompt("Command: ", PromptKind::Command);
  key(Qt::Key_Up);
  EXPECT_EQ(window_.input()->text(), QStringLiteral("vantril"));
  key(Qt::Key_Up);
  EXPECT_EQ(window_.input()->text(), QStringLiteral("list"));
  // The first Down goes from "list" to "vantril", the second past the newest to an empty line.
  key(Qt::Key_Down);
  key(Qt::Key_Down);
  EXPECT_EQ(window_.input()->text(), QString());
  EXPECT_EQ(testsupport::readFile(dir_ / "history"), "list\nvantril\n");
}

}  // namespace
