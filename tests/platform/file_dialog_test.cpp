// CFileDialog as a Save As dialog: default extension, overwrite confirmation, cancel.
#include "platform/mfc/afx.h"
#include "platform/mfc/scripted_presenter.h"
#include "platform/text/utf_convert.h"
#include "testsupport/temp_dir.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs each test inside its own empty folder, because relative answers are resolved against the
// current one. The scripted presenter stands in for the user: a test queues answers first, runs
// the dialog, then looks at what the presenter was asked.
class PlatformFileDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    directory = temp.path().string();
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Kept so that TearDown can go back.
    previous = cwd;
    ASSERT_EQ(chdir(directory.c_str()), 0);
  }
  // Runs before the members are destroyed, so the process has left the folder by the time `temp`
  // goes.
  void TearDown() override { ASSERT_EQ(chdir(previous.c_str()), 0); }
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // dialog looks for it.
  void touch(const std::string& name) { std::ofstream(directory + "/" + name) << "old"; }

  // The dialog as the export makes it.
  INT_PTR run(CFileDialog& dialog) { return dialog.DoModal(); }

  testsupport::TempDir temp{"platform_file_dialog"};
  std::string directory;
  std::string previous;
  ScriptedPresenter presenter;
  // Declared after `presenter`, so it is destroyed first and the installed pointer never outlasts
  // its object.
  ScopedPresenter installed{&presenter};
};

// FALSE asks for a save dialog. Flags and default extension are the ones most tests rely on; a
// test that needs others builds its own dialog.
CFileDialog MakeSaveAs() {
  return CFileDialog(FALSE, u"obj", u"Export.obj", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                     u"Wavefront OBJ Files (*.obj)|*.obj||", nullptr);
}

TEST_F(PlatformFileDialog, RequestCarriesTheDialogArguments) {
  // An empty answer accepts the initial name, as pressing Enter would.
  presenter.answerFileName(u"");
  CFileDialog dialog = MakeSaveAs();
  EXPECT_EQ(run(dialog), IDOK);
  ASSERT_EQ(presenter.fileDialogs.size(), 1u);
  const FileDialogRequest& request = presenter.fileDialogs[0];
  EXPECT_FALSE(request.openFile);
  EXPECT_EQ(request.title, u"Save As");
  EXPECT_EQ(request.defaultExtension, u"obj");
  EXPECT_EQ(request.initialName, u"Export.obj");
  // The filter string alternates label and pattern between bars and ends with two, so this one
  // gives a single pair.
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].first, u"Wavefront OBJ Files (*.obj)");
  EXPECT_EQ(request.filters[0].second, u"*.obj");
  // OFN_OVERWRITEPROMPT is 2 and OFN_HIDEREADONLY is 4.
  EXPECT_EQ(request.flags, 6u);
  EXPECT_EQ(dialog.GetPathName().ToUtf8(), directory + "/Export.obj") << "the initial name";
}

TEST_F(PlatformFileDialog, DefaultExtensionOnlyWhenTheNameHasNone) {
  struct Case {
    const char16_t* answer;
    std::string expected;
  };
  // Only the last part of the path is searched for an extension: the dot in "sub.dir/part" does
  // not count, and neither does a leading one, so ".obj" becomes ".obj.obj". "./a/../b" is
  // shortened as text, for no folder "a" exists. Quotes go only as a matching outer pair, which
  // leaves the inner pair of the doubled ones in the name.
  const Case cases[] = {
      {u"part", directory + "/part.obj"},
      {u"part.txt", directory + "/part.txt"},
      {u"sub.dir/part", directory + "/sub.dir/part.obj"},
      {u"./a/../b", directory + "/b.obj"},
      {u"/tmp/x y.obj", "/tmp/x y.obj"},
      {u".obj", directory + "/.obj.obj"},
      // One pair of quotes goes, as a path pasted from a file manager has them.
      {u"\"my part\"", directory + "/my part.obj"},
      {u"'sub.dir/q.obj'", directory + "/sub.dir/q.obj"},
      {u"\"\"twice\"\"", directory + "/\"twice\".obj"},
      {u"\"unmatched'", directory + "/\"unmatched'.obj"},
  };
  // The folder has to exist, or the answers inside it would be refused and asked for again.
  ASSERT_EQ(mkdir((directory + "/sub.dir").c_str(), 0700), 0);
  for (const Case& c : cases) {
    presenter.answerFileName(c.answer);
    CFileDialog dialog = MakeSaveAs();
    EXPECT_EQ(run(dialog), IDOK);
    EXPECT_EQ(dialog.GetPathName().ToUtf8(), c.expected);
  }
}

TEST_F(PlatformFileDialog, CancelGivesIdCancelAndNoPath) {
  // No answer at all is a cancel, unlike the empty answer that takes the initial name.
  presenter.answerFileNameWithNothing();
  CFileDialog dialog = MakeSaveAs();
  EXPECT_EQ(run(dialog), IDCANCEL);
  EXPECT_TRUE(dialog.GetPathName().IsEmpty());
}

// The empty answer leads to the existing Export.obj, the question is answered with no, and the
// dialog asks for a name again. Other.obj does not exist, so there is just one question for two
// prompts.
TEST_F(PlatformFileDialog, ExistingFileNeedsConfirmationAndNoAsksAgain) {
  touch("Export.obj");
  presenter.answerFileName(u"");
  presenter.answerReplace(false);
  presenter.answerFileName(u"Other");
  CFileDialog dialog = MakeSaveAs();
  EXPECT_EQ(run(dialog), IDOK);
  ASSERT_EQ(presenter.replaceQuestions.size(), 1u);
  EXPECT_EQ(CString(presenter.replaceQuestions[0].c_str()).ToUtf8(), directory + "/Export.obj");
  EXPECT_EQ(presenter.fileDialogs.size(), 2u);
  EXPECT_EQ(dialog.GetPathName().ToUtf8(), directory + "/Other.obj");
}

TEST_F(PlatformFileDialog, ReplaceYesTakesTheExistingFile) {
  touch("Export.obj");
  // Only Export.obj exists, so the name meets it once the extension is added.
  presenter.answerFileName(u"Export");
  presenter.answerReplace(true);
  CFileDialog dialog = MakeSaveAs();
  EXPECT_EQ(run(dialog), IDOK);
  EXPECT_EQ(dialog.GetPathName().ToUtf8(), directory + "/Export.obj");
}

// A name is queued but no reply to the question; the dialog must then cancel rather than
// overwrite.
TEST_F(PlatformFileDialog, NoAnswerToReplaceCancels) {
  touch("Export.obj");
  presenter.answerFileName(u"");
  CFileDialog dialog = MakeSaveAs();
  EXPECT_EQ(run(dialog), IDCANCEL);
}

TEST_F(PlatformFileDialog, WithoutOverwritePromptNoQuestion) {
  touch("Export.obj");
  presenter.answerFileName(u"");
  // The same dialog without OFN_OVERWRITEPROMPT: the existing file is taken unasked.
  CFileDialog dialog(FALSE, u"obj", u"Export.obj", OFN_HIDEREADONLY, u"OBJ|*.obj||", nullptr);
  EXPECT_EQ(run(dialog), IDOK);
  EXPECT_TRUE(presenter.replaceQuestions.empty());
}

TEST_F(PlatformFileDialog, DirectoryIsRefusedAndAskedAgain) {
  // A folder whose name looks like a finished file name, so the extension rule leaves it alone and
  // only the folder check can catch it.
  ASSERT_EQ(mkdir((directory + "/out.obj").c_str(), 0700), 0);
  presenter.answerFileName(u"out.obj");
  presenter.answerFileName(u"file");
  CFileDialog dialog = MakeSaveAs();
  EXPECT_EQ(run(dialog), IDOK);
  ASSERT_EQ(presenter.messageBoxes.size(), 1u);
  EXPECT_EQ(CString(presenter.messageBoxes[0].text.c_str()).ToUtf8(),
            directory + "/out.obj is a directory; choose a file name");
  EXPECT_EQ(dialog.GetPathName().ToUtf8(), directory + "/file.obj");
}

// A folder however it is named is refused as one: with the extension added it would name a file
// beside the folder ("." as "/x/work.obj").
TEST_F(PlatformFileDialog, AnswersNamingAFolderAreRefused) {
  const std::string parent = directory.substr(0, directory.rfind('/'));
  const std::string home = directory + "/home";
  ASSERT_EQ(mkdir((directory + "/sub").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  const char* previousHome = std::getenv("HOME");
  // Copied because setenv may invalidate what getenv returned; afterwards the pointer serves only
  // to tell whether HOME was set.
  const std::string savedHome = previousHome ? previousHome : "";
  ASSERT_EQ(setenv("HOME", home.c_str(), 1), 0);
  struct Case {
    std::u16string answer;
    std::string folder;
  };
  // Quotes, a trailing slash, dots, a full path and "~" all have to end as the same plain folder
  // path, which the message names without its trailing slash.
  const Case cases[] = {
      {u".", directory},
      {u"..", parent},
      {u"sub", directory + "/sub"},
      {u"sub/", directory + "/sub"},
      {u"\"sub\"", directory + "/sub"},
      {u"'sub/'", directory + "/sub"},
      {ConvertUtf8ToUtf16(directory), directory},
      {ConvertUtf8ToUtf16(directory + "/"), directory},
      {u"~", home},
      {u"~/", home},
      {u"\"~\"", home},
  };
  for (const Case& c : cases) {
    // One presenter serves all the cases, so the last case's message must go before the count
    // below.
    presenter.messageBoxes.clear();
    presenter.answerFileName(c.answer);
    // The refusal leads to a second prompt, and this answer lets the dialog finish.
    presenter.answerFileName(u"x");
    CFileDialog dialog = MakeSaveAs();
    EXPECT_EQ(run(dialog), IDOK);
    ASSERT_EQ(presenter.messageBoxes.size(), 1u) << ConvertUtf16ToUtf8(c.answer);
    EXPECT_EQ(CString(presenter.messageBoxes[0].text.c_str()).ToUtf8(),
              c.folder + " is a directory; choose a file name");
    EXPECT_EQ(dialog.GetPathName().ToUtf8(), directory + "/x.obj");
  }
  // "~" is the home folder for a file name too, and the folder of "~" with a user's name.
  presenter.answerFileName(u"~/house");
  CFileDialog inHome = MakeSaveAs();
  EXPECT_EQ(run(inHome), IDOK);
  EXPECT_EQ(inHome.GetPathName().ToUtf8(), home + "/house.obj");
  // An unset HOME is not the same as an empty one, so it is removed again instead of set to "".
  if (previousHome) {
    setenv("HOME", savedHome.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

TEST(ExpandHomeFolder, OnlyALeadingTildeIsTheHomeFolder) {
  const char* previousHome = std::getenv("HOME");
  const std::string savedHome = previousHome ? previousHome : "";
  ASSERT_EQ(setenv("HOME", "/h/me", 1), 0);
  struct Case {
    const char16_t* name;
    const char16_t* expanded;
  };
  // The tilde counts only as the first character. Alone or before a slash it stands for HOME,
  // which need not exist; before a user's name it stands for that user's home, here /root for
  // root. An unknown user leaves the name as it was.
  const Case cases[] = {
      {u"~", u"/h/me"},
      {u"~/x.obj", u"/h/me/x.obj"},
      {u"~root/x.obj", u"/root/x.obj"},
      {u"~no-such-user-here/x.obj", u"~no-such-user-here/x.obj"},
      {u"a/~/x.obj", u"a/~/x.obj"},
      {u"x~.obj", u"x~.obj"},
      {u"", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExpandHomeFolder(c.name), c.expanded) << CString(c.name).ToUtf8();
  if (previousHome) {
    setenv("HOME", savedHome.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

TEST_F(PlatformFileDialog, FolderThatDoesNotExistIsRefusedAtThePrompt) {
  // A file used as if it were a folder, to get the second of the two messages.
  touch("plain");
  presenter.answerFileName(u"missing/x.obj");
  presenter.answerFileName(u"plain/x.obj");
  // The two names before this one are refused in turn, each with its own message, and the dialog
  // ends on the third.
  presenter.answerFileName(u"x");
  CFileDialog dialog = MakeSaveAs();
  EXPECT_EQ(run(dialog), IDOK);
  ASSERT_EQ(presenter.messageBoxes.size(), 2u);
  EXPECT_EQ(CString(presenter.messageBoxes[0].text.c_str()).ToUtf8(),
            "The folder '" + directory + "/missing' does not exist");
  EXPECT_EQ(presenter.messageBoxes[0].caption, u"Save As");
  EXPECT_EQ(CString(presenter.messageBoxes[1].text.c_str()).ToUtf8(),
            "'" + directory + "/plain' is not a folder");
  EXPECT_EQ(dialog.GetPathName().ToUtf8(), directory + "/x.obj");
}

TEST_F(PlatformFileDialog, WithoutPresenterCancels) {
  // Takes away the fixture's presenter: with nobody to ask, the dialog must return at once as
  // cancelled.
  setPresenter(nullptr);
  CFileDialog dialog = MakeSaveAs();
  EXPECT_EQ(run(dialog), IDCANCEL);
}

}  // namespace
