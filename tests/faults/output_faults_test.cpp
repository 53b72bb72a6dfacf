// The OBJ file when writing it goes wrong: a missing or unwritable directory or a directory in its
// place (refused at the Save As prompt), the file-size limit reached in the middle, the process
// killed while it writes. The failure is said on the command line, and an earlier file at the path
// is never damaged.
#include "tests/faults/fault_fixture.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::ChildLimits;
using testsupport::ChildResult;

const std::string kOldContents = "# the previous export\nv 0 0 0\n";

class OutputFaults : public faults::FaultTest {
 protected:
  void SetUp() override {
    faults::FaultTest::SetUp();
    std::filesystem::create_directory(path("out"));
    smallDrawing = file("small.dxf", faults::drawing(faults::face("2F")));
  }
  // A 300 x 300 polygon mesh: an OBJ of about 3 MB, written in many pieces.
  std::string bigDrawing() {
    return file("big.dxf", faults::drawing(faults::polygonMesh(300, 300, {300, 300})));
  }

  // The line the export printed last ("Successfully exported ..." or "Failure [...]").
  static std::string outcome(const std::string& output) {
    const size_t at = output.find("OK/Cancel <OK>: OK\n");
    if (at == std::string::npos) return output;
    const std::string rest = output.substr(at + 19);
    return rest.substr(0, rest.find('\n'));
  }

  std::string smallDrawing;
};

// The Save As prompt refuses the name, as the platform's dialog does: a script stops there, before
// the options it would otherwise answer with the lines meant for the file name.
TEST_F(OutputFaults, AMissingDirectoryIsRefusedAtThePromptAndNothingIsCreated) {
  const ChildResult result = cadhost(smallDrawing, faults::exportAllScript("out/missing/x.obj"));
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find(
                "Save As: Wavefront OBJ Files (*.obj) <Export.obj>: out/missing/x.obj\n" +
                path("script1.scr") +
                ":4: error: 'out/missing/x.obj' is not an answer to \"Save As\": the folder '" +
                path("out/missing") + "' does not exist\nFailure [Command cancelled]\n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(result.output.find("Vantril Options"), std::string::npos) << result.output;
  EXPECT_EQ(listing("out"), std::vector<std::string>{});
}

// Sets or clears the immutable attribute of a directory (root only; no file can be created in it).
bool setImmutable(const std::string& directory, bool on) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return ok;
}

TEST_F(OutputFaults, AnUnwritableDirectoryIsNamed) {
  const std::string out = path("out");
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(out.c_str(), 0555), 0);
  } else if (!setImmutable(out, true)) {
    // Permissions do not stop root; the immutable attribute does.
    GTEST_SKIP() << "running as root where the immutable attribute cannot be set";
  }
  const ChildResult result = cadhost(smallDrawing, faults::exportAllScript("out/x.obj"));
  if (geteuid() == 0) setImmutable(out, false);
  chmod(out.c_str(), 0755);
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(
      result.output.find(":4: error: 'out/x.obj' is not an answer to \"Save As\": the folder '" +
                         path("out") + "' is not writable\nFailure [Command cancelled]\n"),
      std::string::npos)
      << result.output;
  EXPECT_EQ(listing("out"), std::vector<std::string>{});
}

TEST_F(OutputFaults, APathNamingADirectoryStopsTheScript) {
  std::filesystem::create_directory(path("out/taken.obj"));
  const ChildResult result =
      cadhost(smallDrawing, "Vantril\nall\n\nout/taken.obj\nout/free.obj\nNo\nOK\nQUIT\n");
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(
      result.output.find(
          "Save As: Wavefront OBJ Files (*.obj) <Export.obj>: out/taken.obj\n" +
          path("script1.scr") +
          ":4: error: 'out/taken.obj' is not an answer to \"Save As\": " + path("out/taken.obj") +
          " is a directory; choose a file name\nFailure [Command cancelled]\n"),
      std::string::npos)
      << result.output;
  EXPECT_TRUE(std::filesystem::is_directory(path("out/taken.obj")));
  EXPECT_EQ(listing("out"), (std::vector<std::string>{"taken.obj"}));
}

TEST_F(OutputFaults, TheFileSizeLimitInTheMiddleKeepsTheOldFile) {
  const std::string obj = file("out/x.obj", kOldContents);
  const ChildResult result =
      cadhost(bigDrawing(), "Vantril\nall\n\nout/x.obj\nYes\nNo\nOK\nQUIT\n",
              ChildLimits{.addressSpaceBytes = {}, .fileSizeBytes = 256 * 1024});
  EXPECT_TRUE(result.exited) << testsupport::describe(result);
  EXPECT_EQ(result.status, 1) << result.output;  // the failed export fails the script
  EXPECT_EQ(outcome(result.output), "Failure [write to '" + obj + "' failed: File too large]");
  EXPECT_EQ(read(obj), kOldContents);
  EXPECT_EQ(listing("out"), std::vector<std::string>{"x.obj"})
      << "a temporary file was left behind";
}

// SIGKILL while the temporary file is being written: the old file stays as it was, and what is
// left behind is a hidden temporary file that no "*.obj" pattern matches.
TEST_F(OutputFaults, AKillDuringTheWriteKeepsTheOldFile) {
  const std::string obj = file("out/x.obj", kOldContents);
  const std::string drawingPath = bigDrawing();
  bool caught = false;
  for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
    testsupport::Child child(
        cadhostRun(drawingPath, "Vantril\nall\n\nout/x.obj\nYes\nNo\nOK\nQUIT\n"));
    // Waits for the temporary file to appear; the kill lands before its rename.
    for (int poll = 0; poll < 200000 && !caught; ++poll) {
      for (const std::string& name : listing("out")) {
        std::error_code gone;  // the file may be renamed between the listing and this look
        if (name != "x.obj" && std::filesystem::file_size(path("out/" + name), gone) > 0 && !gone) {
          kill(child.pid(), SIGKILL);
          caught = true;
          break;
        }
      }
      if (!caught) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    const ChildResult result = child.finish();
    if (!caught) {
      ASSERT_TRUE(result.exited) << testsupport::describe(result);
      // The export ended before a poll saw it: put the old file back and try again.
      file("out/x.obj", kOldContents);
      continue;
    }
    EXPECT_FALSE(result.exited && result.output.find("Successfully exported") != std::string::npos)
        << result.output;
  }
  ASSERT_TRUE(caught) << "the write was never seen in progress";
  EXPECT_EQ(read(obj), kOldContents);
  for (const std::string& name : listing("out")) {
    if (name == "x.obj") continue;
    EXPECT_TRUE(name.starts_with(".x.obj.")) << name;
    EXPECT_FALSE(name.ends_with(".obj")) << name;
  }
  // The next export replaces the file, whatever the killed one left behind.
  const ChildResult again = cadhost(smallDrawing, "Vantril\nall\n\nout/x.obj\nYes\nNo\nOK\nQUIT\n");
  EXPECT_EQ(outcome(again.output), "Successfully exported 1 meshes") << again.output;
  EXPECT_TRUE(read(obj).starts_with("# Wavefront OBJ file written by MoskLib80U\n# meshes: 1\n"));
}

// SIGTERM (a kill) or SIGHUP (the terminal gone) while the temporary file is being written: it
// is removed as after a second Ctrl-C, the old file stays, and cadhost ends by that signal (a
// shell says 143 or 129).
TEST_F(OutputFaults, TermOrHangUpDuringTheWriteRemovesTheTemporary) {
  const std::string drawingPath = bigDrawing();
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const std::string obj = file("out/x.obj", kOldContents);
    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
      testsupport::Child child(
          cadhostRun(drawingPath, "Vantril\nall\n\nout/x.obj\nYes\nNo\nOK\nQUIT\n"));
      for (int poll = 0; poll < 200000 && !caught; ++poll) {
        for (const std::string& name : listing("out")) {
          std::error_code gone;
          if (name != "x.obj" && std::filesystem::file_size(path("out/" + name), gone) > 0 &&
              !gone) {
            kill(child.pid(), signal);
            caught = true;
            break;
          }
        }
        if (!caught) std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
      const ChildResult result = child.finish();
      if (!caught || read(obj) != kOldContents) {
        // The export ended before the signal came: put the old file back and try again.
        caught = false;
        file("out/x.obj", kOldContents);
        continue;
      }
      EXPECT_FALSE(result.exited) << result.output;
      EXPECT_EQ(result.status, signal) << testsupport::describe(result) << result.output;
    }
    ASSERT_TRUE(caught) << "the write was never seen in progress";
    EXPECT_EQ(read(obj), kOldContents);
    EXPECT_EQ(listing("out"), std::vector<std::string>{"x.obj"}) << "a temporary was left";
  }
}

}  // namespace
