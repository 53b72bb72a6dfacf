// The terminal presenter's exact prompts and answers.
#include "platform/mfc/afx.h"
#include "platform/mfc/terminal_presenter.h"
#include "testsupport/temp_dir.h"

#include <climits>
#include <cstdlib>
#include <deque>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Answers from a list; records prompts and output in one transcript.
class FakeLines : public LineSource {
 public:
  // An empty string stands for Enter alone, while nullopt stands for end of input at that point in
  // the list.
  explicit FakeLines(std::deque<std::optional<std::string>> answers)
      : m_answers(std::move(answers)) {}
  // Adds the prompt, then the answer and a newline, as a terminal would show them: prompt "A: "
  // with answer "y" gives "A: y\n". A list that has run out acts like a nullopt entry, so a test
  // with too few answers ends instead of waiting.
  std::optional<std::string> readLine(std::string_view prompt) override {
    transcript += prompt;
    if (m_answers.empty()) {
      transcript += "<end>\n";
      return std::nullopt;
    }
    // Copied before the pop, which destroys the front element.
    std::optional<std::string> answer = m_answers.front();
    m_answers.pop_front();
    transcript += answer ? *answer + "\n" : "<end>\n";
    return answer;
  }
  void write(std::string_view text) override { transcript += text; }
  std::string transcript;

 private:
  std::deque<std::optional<std::string>> m_answers;
};

constexpr int kYUp = 1023;
// The ampersand marks the access key, which is why "c" answers Cancel and "o" answers OK. The
// Static has no text and leaves no trace in the expected transcripts.
const DialogControlTemplate kControls[] = {
    {kYUp, u"Button", u"Y axis points upwards", 0x50010003, 7, 7, 84, 10, 0, 0},
    {IDOK, u"Button", u"&OK", 0x50010001, 25, 33, 50, 14, 0, 0},
    {IDCANCEL, u"Button", u"&Cancel", 0x50010000, 83, 33, 50, 14, 0, 0},
    {-1, u"Static", u"", 0x50000010, 7, 23, 146, 1, 0, 0},
};
// The last number is the length of kControls and has to change with it; 200 is the number
// COptionsDlg passes to CDialog.
const DialogTemplate kTemplates[] = {
    {200, 0, 0, 0x80C800C0, 0, 0, 160, 54, u"Vantril Options", u"MS Sans Serif", 8, kControls, 4},
};
AFX_REGISTER_DIALOG_TEMPLATES(kTemplates)

class COptionsDlg : public CDialog {
 public:
  explicit COptionsDlg(int initial) : CDialog(200), m_bYUp(initial) {}
  int m_bYUp;

 protected:
  // The same call serves both directions: it sets the check box from m_bYUp before the prompts and
  // stores the answer back on OK. After Cancel nothing is stored, so m_bYUp keeps its initial
  // value.
  void DoDataExchange(CDataExchange* pDX) override { DDX_Check(pDX, kYUp, m_bYUp); }
};

struct DialogRun {
  INT_PTR result;
  int yUp;
  std::string transcript;
};

// Runs the dialog once against scripted answers. The presenter uses `lines` and `installed` points
// at the presenter, so this order of declaration lets each go before what it depends on. The
// transcript is copied out because `lines` ends with the function.
DialogRun RunOptions(int initial, std::deque<std::optional<std::string>> answers) {
  FakeLines lines(std::move(answers));
  TerminalPresenter presenter(lines);
  ScopedPresenter installed(&presenter);
  COptionsDlg dialog(initial);
  const INT_PTR result = dialog.DoModal();
  return {result, dialog.m_bYUp, lines.transcript};
}

TEST(PlatformTerminal, DialogPromptsExactly) {
  // Two presses of Enter, one for the check box and one for the buttons; each takes the default
  // shown in angle brackets.
  const DialogRun run = RunOptions(0, {"", ""});
  EXPECT_EQ(run.transcript,
            "Vantril Options\n"
            "Y axis points upwards [Yes/No] <No>: \n"
            "OK/Cancel <OK>: \n");
  EXPECT_EQ(run.result, IDOK);
  EXPECT_EQ(run.yUp, 0);
}

TEST(PlatformTerminal, DialogAnswers) {
  struct Case {
    const char* name;
    int initial;
    std::deque<std::optional<std::string>> answers;
    INT_PTR result;
    int yUp;
  };
  // In the cancel cases "y" is accepted first, yet yUp stays 0 because Cancel drops it. The last
  // case spends four answers on two questions: "maybe" and "later" are asked again, "y" checks the
  // box, and OK is recognised despite the spaces around it.
  const Case cases[] = {
      {"yes then OK", 0, {"yes", "ok"}, IDOK, 1},
      {"Y upper case", 0, {"Y", ""}, IDOK, 1},
      {"no keeps checked off", 1, {"No", "OK"}, IDOK, 0},
      {"enter keeps the state", 1, {"", ""}, IDOK, 1},
      {"cancel by name", 0, {"y", "cancel"}, IDCANCEL, 0},
      {"cancel by access key", 0, {"y", "c"}, IDCANCEL, 0},
      {"end of input at the check box", 0, {std::nullopt}, IDCANCEL, 0},
      {"end of input at the buttons", 0, {"y", std::nullopt}, IDCANCEL, 0},
      {"unrecognised answers ask again", 0, {"maybe", "y", "later", "  OK  "}, IDOK, 1},
  };
  for (const Case& c : cases) {
    const DialogRun run = RunOptions(c.initial, c.answers);
    EXPECT_EQ(run.result, c.result) << c.name;
    EXPECT_EQ(run.yUp, c.yUp) << c.name;
  }
}

TEST(PlatformTerminal, CheckedStateIsTheDefault) {
  const DialogRun run = RunOptions(1, {"", ""});
  EXPECT_NE(run.transcript.find("Y axis points upwards [Yes/No] <Yes>: "), std::string::npos)
      << run.transcript;
}

TEST(PlatformTerminal, UnrecognisedAnswerIsExplainedAndAskedAgain) {
  // "perhaps" and "?" both repeat the first question, but "?" gets only the help text, without
  // being called a wrong answer. "n" settles the check box, "okk" repeats the buttons, and Enter
  // then takes OK.
  const DialogRun run = RunOptions(0, {"perhaps", "?", "n", "okk", ""});
  EXPECT_EQ(run.transcript,
            "Vantril Options\n"
            "Y axis points upwards [Yes/No] <No>: perhaps\n"
            "'perhaps' is not an answer; Yes or No (y, n); Enter takes No\n"
            "Y axis points upwards [Yes/No] <No>: ?\n"
            "Yes or No (y, n); Enter takes No\n"
            "Y axis points upwards [Yes/No] <No>: n\n"
            "OK/Cancel <OK>: okk\n"
            "'okk' is not an answer; OK or Cancel (o, c); Enter takes OK\n"
            "OK/Cancel <OK>: \n");
}

// A line source that gives up on the first refused answer, as a script does.
class GivingUpLines : public FakeLines {
 public:
  using FakeLines::FakeLines;
  // Returning false makes the presenter stop asking and treat the prompt as cancelled. The reason
  // in `why` is empty for a plain wrong answer and filled when there is more to say, such as a
  // folder that does not exist.
  bool refuseAnswer(std::string_view answer, std::string_view question, std::string_view why,
                    std::string_view) override {
    transcript += "refused '" + std::string(answer) + "' for \"" + std::string(question) + "\"";
    if (!why.empty()) transcript += ": " + std::string(why);
    transcript += "\n";
    return false;
  }
};

TEST(PlatformTerminal, ALineSourceThatGivesUpCancelsThePrompt) {
  // "n" and Enter would complete the dialog if it asked again; the transcript ending at the
  // refusal shows that they are never read.
  GivingUpLines lines({"yess", "n", ""});
  TerminalPresenter presenter(lines);
  ScopedPresenter installed(&presenter);
  COptionsDlg dialog(0);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(lines.transcript,
            "Vantril Options\n"
            "Y axis points upwards [Yes/No] <No>: yess\n"
            "refused 'yess' for \"Y axis points upwards [Yes/No]\"\n");

  const testsupport::TempDir temp("platform_terminal");
  // The folder `missing` is never created, so the name is refused with a reason. The refusal names
  // the question as "Save As" alone, without the filter or the default.
  GivingUpLines names({temp / "missing/x.obj", ""});
  TerminalPresenter namesPresenter(names);
  // The first presenter is still installed here; destruction in reverse order takes this one off
  // before it.
  ScopedPresenter namesInstalled(&namesPresenter);
  CFileDialog file(FALSE, u"obj", u"Export.obj", 6, u"Wavefront OBJ Files (*.obj)|*.obj||",
                   nullptr);
  EXPECT_EQ(file.DoModal(), IDCANCEL);
  EXPECT_EQ(names.transcript,
            "Save As: Wavefront OBJ Files (*.obj) <Export.obj>: " + (temp / "missing/x.obj") +
                "\nrefused '" + (temp / "missing/x.obj") + "' for \"Save As\": The folder '" +
                (temp / "missing") + "' does not exist\n");
}

TEST(PlatformTerminal, FileDialogAndReplacePrompts) {
  const testsupport::TempDir temp("platform_terminal");
  const std::string directory = temp.path().string();
  // The existing file is what brings up the question about replacing it.
  std::ofstream(directory + "/Export.obj") << "old";
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The default name Export.obj is relative, so the working directory decides which file it means.
  ASSERT_EQ(chdir(directory.c_str()), 0);

  // Enter takes Export.obj, "maybe" is asked again, and Enter takes No, which leads back to the
  // file name instead of cancelling. Enter then takes the same name and "y" accepts the
  // replacement.
  FakeLines lines({"", "maybe", "", "", "y"});
  TerminalPresenter presenter(lines);
  ScopedPresenter installed(&presenter);
  CFileDialog dialog(FALSE, u"obj", u"Export.obj", 6, u"Wavefront OBJ Files (*.obj)|*.obj||",
                     nullptr);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  const std::string path = directory + "/Export.obj";
  EXPECT_EQ(lines.transcript, "Save As: Wavefront OBJ Files (*.obj) <Export.obj>: \n" + path +
                                  " already exists. Replace it? [Yes/No] <No>: maybe\n"
                                  "'maybe' is not an answer; Yes or No (y, n); Enter takes No\n" +
                                  path +
                                  " already exists. Replace it? [Yes/No] <No>: \n"
                                  "Save As: Wavefront OBJ Files (*.obj) <Export.obj>: \n" +
                                  path + " already exists. Replace it? [Yes/No] <No>: y\n");
  EXPECT_EQ(dialog.GetPathName().ToUtf8(), path);
  // The working directory belongs to the whole process, so later tests would otherwise run inside
  // this test's directory.
  ASSERT_EQ(chdir(cwd), 0);
}

TEST(PlatformTerminal, MessageBoxes) {
  // One answer is enough: the MB_OK box prints its text and asks nothing, so "n" goes to the
  // second box and the third finds the list empty.
  FakeLines lines({"n"});
  TerminalPresenter presenter(lines);
  ScopedPresenter installed(&presenter);
  EXPECT_EQ(MessageBoxW(nullptr, u"This command needs an active drawing",
                        u"Vantril for Bricscad 9 version 1.0", MB_OK | MB_ICONWARNING),
            IDOK);
  EXPECT_EQ(MessageBoxW(nullptr, u"Replace?", u"Question", MB_YESNO), IDNO);
  // End of input is not the same as Enter: Enter would take the default Yes, while end of input
  // gives Cancel.
  EXPECT_EQ(MessageBoxW(nullptr, u"Again?", u"Question", MB_YESNOCANCEL), IDCANCEL)
      << "end of input";
  EXPECT_EQ(lines.transcript,
            "Vantril for Bricscad 9 version 1.0\n"
            "This command needs an active drawing\n"
            "Question\nReplace?\nYes/No <Yes>: n\n"
            "Question\nAgain?\nYes/No/Cancel <Yes>: <end>\n");
}

TEST(PlatformTerminal, AboutBox) {
  // With no answers, a question would leave "<end>" in the transcript, so the exact match also
  // shows that the box asks nothing.
  FakeLines lines({});
  TerminalPresenter presenter(lines);
  presenter.showAbout(
      {u"Vantril for Bricscad 9 version 1.0", u"Version 1.0.0", u"Exports meshes.", nullptr});
  EXPECT_EQ(lines.transcript,
            "Vantril for Bricscad 9 version 1.0\nVersion 1.0.0\nExports meshes.\n");
}

}  // namespace
