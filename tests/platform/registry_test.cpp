// TVORegistry over the settings file: round trips, other content kept, corrupt file, two writers.
#include "platform/mfc/scripted_presenter.h"
#include "platform/tvogui/settings_file.h"
#include "platform/tvogui/tvo_registry.h"
#include "platform/tvogui/tvogui_utils.h"
#include "testsupport/child_process.h"
#include "testsupport/files.h"
#include "testsupport/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char16_t* kKey = u"Software\\TELVANO\\Vantril for IntelliCAD";

// "A17", "B3": the value names one writer process owns.
CString WriterValueName(int process, int index) {
  std::string name = process == 0 ? "A" : "B";
  name += std::to_string(index);
  return CString::FromUtf8(name);
}

// Points the settings at a file in a new temporary folder for each test, so the tests neither see
// each other's values nor touch the user's own settings.
class PlatformRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    temp = std::make_unique<testsupport::TempDir>("platform_registry");
    directory = temp->path().string();
    // The settings folder is deliberately not created here: the first write has to make it. Tests
    // that prepare the file by hand call mkdir themselves.
    path = directory + "/settings/registry.ini";
    setenv("VANTRIL_REGISTRY", path.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VANTRIL_REGISTRY");
    temp.reset();
  }
  // Uses a new TVORegistry for each call, so a value that comes back has passed through the file
  // and not just through an object's memory.
  int read(const char16_t* name, int def, const char16_t* key = kKey) {
    TVORegistry registry;
    registry.SetKey(key, 1);
    return registry.ReadInt(name, def);
  }
  int write(const char16_t* name, int value, const char16_t* key = kKey) {
    TVORegistry registry;
    // The 1 lets SetKey select a key that does not exist yet. With 0 a missing key is not
    // selected, and writes then fail.
    registry.SetKey(key, 1);
    return registry.WriteInt(name, value);
  }
  std::unique_ptr<testsupport::TempDir> temp;
  std::string directory;
  std::string path;
};

TEST_F(PlatformRegistry, MissingFileReadsTheDefault) {
  TVORegistry registry;
  EXPECT_EQ(registry.SetKey(kKey, 0), 0);
  EXPECT_EQ(registry.ReadInt(u"Y Up", 0), 0);
  EXPECT_EQ(registry.ReadInt(u"Y Up", 7), 7);
  EXPECT_EQ(registry.WriteInt(u"Y Up", 1), 0) << "no key selected";
}

TEST_F(PlatformRegistry, RoundTripInReadableText) {
  EXPECT_EQ(write(u"Y Up", 1), 1);
  EXPECT_EQ(read(u"Y Up", 0), 1);
  EXPECT_EQ(testsupport::readFile(path), "[Software\\TELVANO\\Vantril for IntelliCAD]\nY Up=1\n");
  EXPECT_EQ(write(u"Y Up", 0), 1);
  EXPECT_EQ(read(u"Y Up", 1), 0);
  EXPECT_EQ(read(u"y up", 1), 0) << "names ignore case, as registry names do";
  // The smallest int is written as a subtraction because 2147483648 does not fit an int and the
  // minus sign would be applied too late.
  EXPECT_EQ(write(u"Big", -2147483647 - 1), 1);
  EXPECT_EQ(read(u"Big", 0), -2147483647 - 1);
  EXPECT_EQ(read(u"Missing", 5), 5);
}

TEST_F(PlatformRegistry, ANewFileIsPrivateAndAReplacedOneKeepsItsMode) {
  ASSERT_EQ(write(u"Y Up", 1), 1);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask removes the file type bits from st_mode and keeps the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Gives the file a mode that a new one would not get, so the next write shows whether the mode
  // is carried over.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(write(u"Y Up", 0), 1);
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(testsupport::readFile(path), "[Software\\TELVANO\\Vantril for IntelliCAD]\nY Up=0\n");
}

TEST_F(PlatformRegistry, WriteKeepsOtherKeysValuesAndComments) {
  ASSERT_EQ(mkdir((directory + "/settings").c_str(), 0700), 0);
  const std::string before =
      "; my settings\n"
      "[Software\\Other]\n"
      "Width=640\n"
      "\n"
      "[Software\\TELVANO\\Vantril for IntelliCAD]\n"
      "Y Up=0\n"
      "Other=abc\n";
  // The temporary stream is flushed and closed at the end of the statement, before the registry
  // opens the file.
  std::ofstream(path) << before;
  EXPECT_EQ(write(u"Y Up", 1), 1);
  // A new value goes after the last one of its own section, ahead of the blank line, so the gap
  // between the sections stays where it was.
  EXPECT_EQ(write(u"Height", 480, u"Software\\Other"), 1);
  EXPECT_EQ(testsupport::readFile(path),
            "; my settings\n"
            "[Software\\Other]\n"
            "Width=640\n"
            "Height=480\n"
            "\n"
            "[Software\\TELVANO\\Vantril for IntelliCAD]\n"
            "Y Up=1\n"
            "Other=abc\n");
  EXPECT_EQ(read(u"Other", 9), 9) << "not an integer";
}

TEST_F(PlatformRegistry, NamesOfAnyTextCannotBreakTheFormat) {
  // Each name holds something that could upset the file format or the parser: the separator,
  // brackets, comment signs, outer spaces, a line break, the escape sign itself, a non-ASCII
  // letter, or no text at all.
  const char16_t* names[] = {u"a=b",         u"[x]",  u"; comment", u"# hash", u" padded ",
                             u"line\nbreak", u"100%", u"caf\u00e9", u""};
  int value = 10;
  // The values run from 10 to 18, one per name, so two names that ended up as the same entry would
  // show when read back.
  for (const char16_t* name : names) EXPECT_EQ(write(name, value++), 1);
  // Written without escaping, this key would end its own line and open a second section called
  // evil. The last read below checks that no such section exists.
  EXPECT_EQ(write(u"v", 3, u"key]\n[evil"), 1);
  value = 10;
  for (const char16_t* name : names) EXPECT_EQ(read(name, -1), value++);
  EXPECT_EQ(read(u"v", -1, u"key]\n[evil"), 3);
  EXPECT_EQ(read(u"v", -1, u"evil"), -1);
  std::string error;
  EXPECT_TRUE(ParseSettings(testsupport::readFile(path), error).has_value()) << error;
}

TEST_F(PlatformRegistry, CorruptFileReadsAsDefaultsOnceSaidAndTheWriteFails) {
  ASSERT_EQ(mkdir((directory + "/settings").c_str(), 0700), 0);
  const std::string corrupt =
      "[Software\\TELVANO\\Vantril for IntelliCAD]\nY Up=1\nthis is not a setting\n";
  std::ofstream(path) << corrupt;
  TVORegistry registry;
  registry.SetKey(kKey, 1);
  testing::internal::CaptureStderr();
  // The file says 1 before the bad line, yet the default 0 comes back: a file that does not parse
  // is rejected as a whole, not used up to the error.
  EXPECT_EQ(registry.ReadInt(u"Y Up", 0), 0) << "an unparsable file reads as the default";
  EXPECT_EQ(registry.ReadInt(u"Y Up", 1), 1);
  // A second object meets the same corrupt file. It must not repeat the warning, so the memory of
  // having warned is not kept per object.
  TVORegistry another;
  EXPECT_EQ(another.SetKey(kKey, 0), 0);
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      path + ":3: warning: expected \"[key]\" or \"name=value\"; the default values are used\n")
      << "said at the first read, and only then";
  testing::internal::CaptureStderr();
  // A failed save is reported separately from the earlier read warning, since here a change is
  // lost. Rewriting the file would throw away content that could not be parsed, so it stays byte
  // for byte the same.
  EXPECT_EQ(registry.WriteInt(u"Y Up", 0), 0);
  const std::string diagnostic = testing::internal::GetCapturedStderr();
  EXPECT_EQ(diagnostic, path +
                            ":3: error: expected \"[key]\" or \"name=value\"; the file was left "
                            "as it is and the setting was not saved\n");
  EXPECT_EQ(testsupport::readFile(path), corrupt);
}

TEST_F(PlatformRegistry, ByteOrderMarkIsKept) {
  std::string error;
  const std::string text = "\xEF\xBB\xBF[a]\nx=1\n";
  std::optional<SettingsDocument> document = ParseSettings(text, error);
  ASSERT_TRUE(document.has_value()) << error;
  // The key and name are stored in lower case and looked up in upper case. Finding them also shows
  // that the mark was not taken as part of the first line's text.
  EXPECT_EQ(FindSettingsValue(*document, "A", "X"), "1");
  EXPECT_EQ(WriteSettings(*document), text);
}

TEST_F(PlatformRegistry, ParseErrorsSayWhichLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Line numbers start at 1. In the escape case the name x%4 ends after a single digit, so the
  // escape is incomplete.
  const Case cases[] = {
      {"Y Up=1\n", "1: a value before the first \"[key]\""},
      {"[a]\n[b\n", "2: a key line must end with \"]\""},
      {"[]\n", "1: empty key name"},
      {"[a]\nx%4=1\n", "2: malformed \"%\" escape in a value name"},
      {"[a]\njunk\n", "2: expected \"[key]\" or \"name=value\""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseSettings(c.text, error).has_value()) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST_F(PlatformRegistry, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kWrites = 500;
  std::vector<std::unique_ptr<testsupport::Child>> writers;
  for (int p = 0; p < 2; ++p) {
    // p is captured by value, as the child must keep its own number. Both children are started
    // before either is waited for, so that their writes overlap.
    writers.push_back(std::make_unique<testsupport::Child>([p] {
      int failures = 0;
      for (int i = 0; i < kWrites; ++i) {
        const CString name = WriterValueName(p, i);
        // Each write keeps what is already in the file, including values the other process has
        // saved meanwhile. If both processes could start from the same old content, the later one
        // would wipe out the other's value.
        TVORegistry registry;
        registry.SetKey(kKey, 1);
        // The value identifies process and index: process 1 writes 100017 for index 17, while
        // process 0 stays between 0 and 499.
        if (registry.WriteInt(name, p * 100000 + i) != 1) ++failures;
      }
      // The child's exit status carries the outcome back, since counters in its memory are not
      // visible to the parent.
      return failures == 0 ? 0 : 1;
    }));
  }
  for (auto& writer : writers) {
    const testsupport::ChildResult result = writer->finish();
    EXPECT_TRUE(result.exited && result.status == 0) << result.output;
  }
  TVORegistry registry;
  registry.SetKey(kKey, 0);
  int lost = 0;
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < kWrites; ++i) {
      const CString name = WriterValueName(p, i);
      // -1 is never written, so a missing value cannot pass for a stored one.
      if (registry.ReadInt(name, -1) != p * 100000 + i) ++lost;
    }
  EXPECT_EQ(lost, 0);
}

TEST_F(PlatformRegistry, LocationFollowsTheEnvironment) {
  EXPECT_EQ(TVORegistry::SettingsPath(), path);
  unsetenv("VANTRIL_REGISTRY");
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  // Copied into a string because the setenv calls below may invalidate the text getenv returned.
  // Afterwards oldXdg is only compared with null, to tell an unset variable from an empty one.
  const std::string savedXdg = oldXdg != nullptr ? oldXdg : "";
  setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
  EXPECT_EQ(TVORegistry::SettingsPath(), "/xdg/config/vantril/registry.ini");
  // XDG_CONFIG_HOME has to be an absolute path; a relative one is ignored and the location falls
  // back to .config under HOME.
  setenv("XDG_CONFIG_HOME", "relative", 1);
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(TVORegistry::SettingsPath(), std::string(home) + "/.config/vantril/registry.ini");
  // The environment belongs to the whole process, so the variable is put back for the tests that
  // follow, or removed if it was not set before.
  if (oldXdg != nullptr)
    setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

TEST(PlatformAbout, ShowsTitleVersionAndOwner) {
  ScriptedPresenter presenter;
  ScopedPresenter installed(&presenter);
  // An arbitrary handle value that no window stands behind; the test just checks that it arrives
  // as the owner.
  HWND main = reinterpret_cast<HWND>(0x40);
  TVOGUIUtils::About(CString(u"Vantril for Bricscad 9 version 1.0"), &main);
  // About takes a pointer to the owner's handle, and a null pointer means a box without an owner.
  TVOGUIUtils::About(CString(u"Vantril for Bricscad ???? version 1.0"), nullptr);
  ASSERT_EQ(presenter.aboutBoxes.size(), 2u);
  EXPECT_EQ(presenter.aboutBoxes[0].title, u"Vantril for Bricscad 9 version 1.0");
  EXPECT_EQ(presenter.aboutBoxes[0].owner, main);
  EXPECT_EQ(presenter.aboutBoxes[0].version, u"Version 1.0.0");
  EXPECT_FALSE(presenter.aboutBoxes[0].description.empty());
  EXPECT_EQ(presenter.aboutBoxes[1].owner, nullptr);
}

}  // namespace
