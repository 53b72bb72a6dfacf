// ShellExecuteW with a fake opener: one argument, never a shell; missing file and missing opener.
#include "platform/mfc/afx.h"
#include "platform/mfc/scripted_presenter.h"
#include "testsupport/files.h"
#include "testsupport/temp_dir.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// ShellExecuteW reports its status through the HINSTANCE: above 32 is success, anything lower is
// an error code. The cast goes through intptr_t because a pointer cannot be cast straight to a
// narrower int.
int Code(HINSTANCE result) { return static_cast<int>(reinterpret_cast<std::intptr_t>(result)); }

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// Every test gets its own directory with a small sh script as the opener, reached through
// VANTRIL_OPENER. The script's only output is the file `args`, so its content tells what was
// passed and its absence tells that the script never ran.
class PlatformShellExecute : public ::testing::Test {
 protected:
  void SetUp() override {
    directory = temp.path().string();
    opener = directory + "/fake opener";
    // Writes the argument count, a newline, then the first argument with no newline after it: one
    // argument "/t/a b" leaves "1\n/t/a b". The unnamed stream closes at the end of the statement,
    // so the script is complete before it is run.
    std::ofstream(opener) << "#!/bin/sh\n"
                             "printf '%s\\n' \"$#\" > \"$FAKE_OPENER_OUT\"\n"
                             "printf '%s' \"$1\" >> \"$FAKE_OPENER_OUT\"\n"
                             "exit \"${FAKE_OPENER_EXIT:-0}\"\n";
    ASSERT_EQ(chmod(opener.c_str(), 0700), 0);
    setenv("VANTRIL_OPENER", opener.c_str(), 1);
    setenv("FAKE_OPENER_OUT", (directory + "/args").c_str(), 1);
    // TearDown leaves this variable alone, so an exit status set by one test would otherwise reach
    // the next in the same process.
    unsetenv("FAKE_OPENER_EXIT");
  }
  void TearDown() override { unsetenv("VANTRIL_OPENER"); }
  std::string makeDocument(const std::string& name) {
    const std::string path = directory + "/" + name;
    std::ofstream(path) << "help";
    return path;
  }
  HINSTANCE open(const std::string& path) {
    // The temporary CString lives until the full expression ends, so the pointer from GetString()
    // holds for the whole call.
    return ShellExecuteW(nullptr, u"open", CString::FromUtf8(path).GetString(), u"", nullptr,
                         SW_SHOW);
  }

  testsupport::TempDir temp{"platform_shell"};
  std::string directory;
  std::string opener;
};

TEST_F(PlatformShellExecute, PathWithSpacesAndShellCharactersArrivesWhole) {
  const std::string path = makeDocument("My Help; $(touch pwned) `id` 'q\" & | > x.chm");
  EXPECT_GT(Code(open(path)), 32);
  // An exact match needs a count of 1 and the unchanged name; splitting at the spaces would raise
  // the count.
  EXPECT_EQ(testsupport::readFile(directory + "/args"), "1\n" + path);
  EXPECT_FALSE(Exists(directory + "/pwned"));
  EXPECT_FALSE(Exists(directory + "/x.chm"));
}

TEST_F(PlatformShellExecute, RelativeFileIsTakenAgainstTheDirectory) {
  const std::string path = makeDocument("-rf.chm");
  const CString dir = CString::FromUtf8(directory);
  EXPECT_GT(Code(ShellExecuteW(nullptr, u"open", u"-rf.chm", nullptr, dir.GetString(), SW_SHOW)),
            32);
  // The expected argument is the directory joined to the name, so the hyphen no longer comes
  // first.
  EXPECT_EQ(testsupport::readFile(directory + "/args"), "1\n" + path)
      << "absolute, never an option";
}

TEST_F(PlatformShellExecute, MissingFileGivesTwoWithoutRunningTheOpener) {
  EXPECT_EQ(Code(open(directory + "/Vantril_Bricscad.chm")), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(Exists(directory + "/args"));
}

TEST_F(PlatformShellExecute, MissingOpenerGivesThirtyOne) {
  const std::string path = makeDocument("help.chm");
  // Replaces the opener from SetUp; the document exists, so only the opener can be what is
  // missing.
  setenv("VANTRIL_OPENER", (directory + "/no such opener").c_str(), 1);
  EXPECT_EQ(Code(open(path)), SE_ERR_NOASSOC);
}

TEST_F(PlatformShellExecute, OpenerFailuresMapToWin32Codes) {
  const std::string path = makeDocument("help.chm");
  setenv("FAKE_OPENER_EXIT", "3", 1);
  EXPECT_EQ(Code(open(path)), SE_ERR_NOASSOC) << "xdg-open: no program for the file";
  setenv("FAKE_OPENER_EXIT", "2", 1);
  // The document is there, so the 2 comes from the opener's exit status alone.
  EXPECT_EQ(Code(open(path)), ERROR_FILE_NOT_FOUND);
}

TEST_F(PlatformShellExecute, UnknownVerbGivesThirtyOne) {
  const std::string path = makeDocument("help.chm");
  EXPECT_EQ(Code(ShellExecuteW(nullptr, u"print", CString::FromUtf8(path).GetString(), nullptr,
                               nullptr, SW_SHOW)),
            SE_ERR_NOASSOC);
}

TEST_F(PlatformShellExecute, RequestGoesToThePresenterWithItsOwner) {
  const std::string path = makeDocument("help.chm");
  ScriptedPresenter presenter;
  presenter.setOpenDocumentResult(42);
  // Declared after the presenter, so it is destroyed first, while the presenter it points to still
  // exists.
  ScopedPresenter installed(&presenter);
  const HWND owner = reinterpret_cast<HWND>(0x50);
  EXPECT_EQ(Code(ShellExecuteW(owner, u"open", CString::FromUtf8(path).GetString(), u"", nullptr,
                               SW_SHOW)),
            42);
  // Must be an ASSERT: the lines below index element 0, which an empty list does not have.
  ASSERT_EQ(presenter.openedDocuments.size(), 1u);
  EXPECT_EQ(CString(presenter.openedDocuments[0].first.c_str()).ToUtf8(), path);
  EXPECT_EQ(presenter.openedDocuments[0].second, owner);
  EXPECT_FALSE(Exists(directory + "/args")) << "the scripted result stands in for the opener";
}

TEST_F(PlatformShellExecute, MessageBoxRecordedByTheScriptedPresenter) {
  ScriptedPresenter presenter;
  ScopedPresenter installed(&presenter);
  const HWND owner = reinterpret_cast<HWND>(0x60);
  EXPECT_EQ(MessageBoxW(owner, u"Error displaying help file",
                        u"Vantril for Bricscad ???? version 1.0", MB_OK | MB_ICONWARNING),
            IDOK);
  ASSERT_EQ(presenter.messageBoxes.size(), 1u);
  EXPECT_EQ(presenter.messageBoxes[0].text, u"Error displaying help file");
  EXPECT_EQ(presenter.messageBoxes[0].caption, u"Vantril for Bricscad ???? version 1.0");
  // MB_OK is 0 and MB_ICONWARNING is 0x30, so together they give 0x30.
  EXPECT_EQ(presenter.messageBoxes[0].style, 0x30u);
  EXPECT_EQ(presenter.messageBoxes[0].owner, owner);
}

}  // namespace
