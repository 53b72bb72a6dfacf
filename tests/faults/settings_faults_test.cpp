// The settings file when it cannot be read, does not parse, or is written by two shells at once:
// the export goes on, the problem is said, and no stored value is lost.
#include "platform/tvogui/settings_file.h"
#include "platform/tvogui/tvo_registry.h"
#include "tests/faults/fault_fixture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::ChildResult;

const char kKey[] = "Software\\TELVANO\\Vantril for IntelliCAD";

// "A17" for writer 0, "B17" for writer 1.
std::string valueName(int writer, int i) {
  std::string name(1, writer == 0 ? 'A' : 'B');
  name.append(std::to_string(i));
  return name;
}

class SettingsFaults : public faults::FaultTest {
 protected:
  void SetUp() override {
    faults::FaultTest::SetUp();
    smallDrawing = file("small.dxf", faults::drawing(faults::face("2F")));
  }
  // One export with "Y Up" answered `yUp`; returns the run.
  ChildResult exportOnce(const std::string& obj, bool yUp) {
    return cadhost(smallDrawing,
                   "Vantril\nall\n\n" + obj + "\n" + (yUp ? "Yes" : "No") + "\nOK\nQUIT\n");
  }
  std::string smallDrawing;
};

TEST_F(SettingsFaults, AnUnreadableFileIsReportedAndTheExportGoesOn) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    std::string reason;
  };
  std::vector<Case> cases = {
      {"a directory", [](const std::string& p) { std::filesystem::create_directory(p); },
       "it is a folder"},
      // Neither waits for a writer nor reads without end, and the node is not replaced.
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "not a regular file"},
      {"a link to /dev/zero",
       [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
       "not a regular file"},
      {"a file past the bound",
       [](const std::string& p) {
         std::ofstream(p) << "[" << kKey << "]\nY Up=1\n";
         ASSERT_EQ(truncate(p.c_str(), 2 << 20), 0);
       },
       "larger than 1048576 bytes"},
  };
  if (geteuid() != 0) {
    cases.push_back({"no read permission",
                     [](const std::string& p) {
                       std::ofstream(p) << "[" << kKey << "]\nY Up=1\n";
                       chmod(p.c_str(), 0);
                     },
                     "Permission denied"});
  } else {
    std::cout << "running as root: file permissions do not stop reads; a directory stands for an "
                 "unreadable file\n";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(settingsPath());
    c.make(settingsPath());
    const auto kind = std::filesystem::symlink_status(settingsPath()).type();
    const ChildResult result = exportOnce("x.obj", true);
    EXPECT_EQ(std::filesystem::symlink_status(settingsPath()).type(), kind);
    EXPECT_EQ(result.status, 0) << result.output;
    // The dialog opened with the default; the stored value could not be written, and says why.
    EXPECT_NE(result.output.find("Y axis points upwards [Yes/No] <No>: Yes\n"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("settings: error: cannot read '" + settingsPath() +
                                 "': " + c.reason + "; setting not saved\n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("settings: warning: cannot read '" + settingsPath() +
                                 "': " + c.reason + "; the default values are used\n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("Successfully exported 1 meshes"), std::string::npos)
        << result.output;
    std::filesystem::remove(path("x.obj"));
  }
}

// Count of `needle` in `text`.
size_t occurrences(const std::string& text, const std::string& needle) {
  size_t count = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++count;
  return count;
}

TEST_F(SettingsFaults, ACorruptFileIsSaidOnceReadsAsDefaultsAndIsLeftAsItIs) {
  const std::string corrupt = std::string("keep=me\n[") + kKey + "]\nY Up=1\n[Other]\nName=7\n";
  file("registry.ini", corrupt);
  // Two exports in one session: the dialog opens with the default both times.
  const ChildResult result = cadhost(smallDrawing,
                                     "Vantril\nall\n\nx.obj\nNo\nOK\n"
                                     "Vantril\nall\n\ny.obj\nNo\nOK\nQUIT\n");
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(occurrences(result.output, settingsPath() +
                                           ":1: warning: a value before the first \"[key]\"; the "
                                           "default values are used\n"),
            1u)
      << result.output;
  EXPECT_EQ(occurrences(result.output, "Y axis points upwards [Yes/No] <No>: No\n"), 2u)
      << result.output;
  EXPECT_EQ(occurrences(result.output,
                        settingsPath() +
                            ":1: error: a value before the first \"[key]\"; the file was left as "
                            "it is and the setting was not saved\n"),
            2u)
      << result.output;
  EXPECT_EQ(occurrences(result.output, "Successfully exported 1 meshes"), 2u) << result.output;
  EXPECT_EQ(read(settingsPath()), corrupt);
}

// Two processes store 500 values each, all under different names, at the same time: every one of
// the 1000 is in the file afterwards, and the file parses.
TEST_F(SettingsFaults, TwoWritersAtOnceLoseNothing) {
  setenv("VANTRIL_REGISTRY", settingsPath().c_str(), 1);
  constexpr int kWrites = 500;
  std::vector<std::unique_ptr<testsupport::Child>> writers;
  for (int w = 0; w < 2; ++w) {
    writers.push_back(std::make_unique<testsupport::Child>([w] {
      int failures = 0;
      for (int i = 0; i < kWrites; ++i) {
        TVORegistry registry;
        registry.SetKey(CString::FromUtf8(kKey), 1);
        const std::string name = valueName(w, i);
        if (registry.WriteInt(CString::FromUtf8(name), i * 2 + w) != 1) ++failures;
      }
      return failures == 0 ? 0 : 1;
    }));
  }
  for (auto& writer : writers) {
    const ChildResult result = writer->finish();
    EXPECT_TRUE(result.exited && result.status == 0) << "a write failed: " << result.output;
  }
  unsetenv("VANTRIL_REGISTRY");

  std::string error;
  const std::optional<SettingsDocument> document = ParseSettings(read(settingsPath()), error);
  ASSERT_TRUE(document) << error;
  int found = 0;
  for (int w = 0; w < 2; ++w) {
    for (int i = 0; i < kWrites; ++i) {
      const std::string name = valueName(w, i);
      const std::optional<std::string> value = FindSettingsValue(*document, kKey, name);
      if (value && *value == std::to_string(i * 2 + w)) ++found;
    }
  }
  EXPECT_EQ(found, 2 * kWrites);
  // Only the settings file and its lock remain: no temporary file was left behind.
  EXPECT_EQ(listing(),
            (std::vector<std::string>{"registry.ini", "registry.ini.lock", "small.dxf"}));
}

// Two shells export 500 times each at the same time, one storing "Y Up" on, the other off: the
// file parses after every write and keeps the values that neither of them writes.
TEST_F(SettingsFaults, TwoShellsExportingAtOnceKeepTheOtherValues) {
  std::string seeded = std::string("; the user's notes\n[") + kKey + "]\nY Up=0\n";
  for (int i = 0; i < 50; ++i)
    seeded += "Kept" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  seeded += "\n[Other]\nName=7\n";
  file("registry.ini", seeded);

  constexpr int kExports = 500;
  std::vector<std::unique_ptr<testsupport::Child>> shells;
  for (int s = 0; s < 2; ++s) {
    std::string script;
    for (int i = 0; i < kExports; ++i)
      script += "Vantril\nall\n\n" + std::string(s == 0 ? "a" : "b") + std::to_string(i) +
                ".obj\n" + (s == 0 ? "Yes" : "No") + "\nOK\n";
    shells.push_back(
        std::make_unique<testsupport::Child>(cadhostRun(smallDrawing, script + "QUIT\n")));
  }
  for (auto& shell : shells) {
    const ChildResult result = shell->finish();
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output.find("settings:"), std::string::npos) << result.output;
    size_t exported = 0;
    for (size_t at = 0;
         (at = result.output.find("Successfully exported 1 meshes", at)) != std::string::npos; ++at)
      ++exported;
    EXPECT_EQ(exported, static_cast<size_t>(kExports));
  }
  std::string error;
  const std::optional<SettingsDocument> document = ParseSettings(read(settingsPath()), error);
  ASSERT_TRUE(document) << error;
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(FindSettingsValue(*document, kKey, "Kept" + std::to_string(i)), std::to_string(i));
  EXPECT_EQ(FindSettingsValue(*document, "Other", "Name"), "7");
  const std::optional<std::string> yUp = FindSettingsValue(*document, kKey, "Y Up");
  EXPECT_TRUE(yUp == "0" || yUp == "1");
  EXPECT_TRUE(read(settingsPath()).starts_with("; the user's notes\n"));
}

}  // namespace
