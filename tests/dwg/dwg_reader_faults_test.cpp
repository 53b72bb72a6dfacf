// The reader program missing, hanging, crashing or growing past its memory limit: each a clear
// "FILE: error: ..." and nothing left running; the drawing open before stays open.
#include "cadhost/dwg/dwg_reader.h"
#include "dwg_test_support.h"
#include "platform/userbreak/user_break.h"
#include "testsupport/child_process.h"
#include "testsupport/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using dwgtest::openFile;
using dwgtest::samplePath;
using dwgtest::ScopedEnv;

bool nodeInstalled() {
  return dwgtest::runProgram({"/bin/sh", "-c", "command -v node || command -v nodejs"}).status == 0;
}

// A reader program of the test's own (`body` is its JavaScript) in a folder with a stand-in for
// the package, which the host looks for before it starts the reader.
class FakeReader {
 public:
  explicit FakeReader(const std::string& body) {
    std::ofstream(dir_ / "dwg_reader.mjs") << body;
    const std::filesystem::path wasm =
        dir_.path() / "node_modules/@mlightcad/libredwg-web/wasm/libredwg-web.wasm";
    // The folders have to exist first: an ofstream creates the file but not its parents. The file
    // may be empty since no fake script loads it.
    std::filesystem::create_directories(wasm.parent_path());
    std::ofstream(wasm.string()) << "";
  }
  std::string script() const { return dir_ / "dwg_reader.mjs"; }

 private:
  // Initialized before the constructor's body runs, so the folder is there when the body writes
  // into it.
  testsupport::TempDir dir_{"vantril_dwg_fake"};
};

// One way for the reader to fail. A limit of nullptr means the row does not depend on it; the test
// then sets 60 s or 2000 MB. The error is compared whole, not searched for.
struct FaultCase {
  const char* name;
  const char* script;       // the fake reader's JavaScript
  const char* timeLimit;    // CADHOST_DWG_TIME_LIMIT
  const char* memoryLimit;  // CADHOST_DWG_MEMORY_LIMIT
  const char* error;        // after "FILE: error: "
};

// The numbers in the messages are the limits of the same row, so they change together: "1" gives
// "longer than 1 s", "100" gives "more than 100 MB". The rows about size allow 60 s so that the
// time limit does not strike first. The growing reader keeps another 50 MB every 10 ms; the
// writing one keeps a single 1 MB buffer and passes 100 MB by output on descriptor 3, where the
// DXF goes. In the last row the warning line and the "error: " prefix are dropped from what the
// reader wrote to stderr.
const FaultCase kFaultCases[] = {
    {"a reader that hangs", "setInterval(() => {}, 1000);\n", "1", nullptr,
     "the DWG reader took longer than 1 s and was stopped"},
    {"a reader that hangs with its output open",
     "import fs from 'node:fs';\nfs.writeSync(3, '  0\\nSECTION\\n');\nsetInterval(() => {}, "
     "1000);\n",
     "1", nullptr, "the DWG reader took longer than 1 s and was stopped"},
    {"a reader that grows",
     "const kept = [];\nsetInterval(() => kept.push(Buffer.alloc(50e6, 1)), 10);\n", "60", "100",
     "the DWG reader used more than 100 MB of memory and was stopped"},
    {"a reader that writes without end",
     "import fs from 'node:fs';\nconst b = Buffer.alloc(1 << 20, 32);\nfor (;;) fs.writeSync(3, "
     "b);\n",
     "60", "100", "the DWG reader wrote more than 100 MB of DXF and was stopped"},
    {"a reader that crashes", "process.kill(process.pid, 'SIGSEGV');\n", nullptr, nullptr,
     "the DWG reader was ended by signal 11 (Segmentation fault)"},
    {"a reader that fails without a word", "process.exit(5);\n", nullptr, nullptr,
     "the DWG reader ended with status 5"},
    {"a trap in LibreDWG",
     "process.stderr.write('warning: first\\nerror: LibreDWG failed on this drawing (memory "
     "access out of bounds)\\n');\nprocess.exit(1);\n",
     nullptr, nullptr, "LibreDWG failed on this drawing (memory access out of bounds)"},
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures,
// instead of the bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class DwgReaderFaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(DwgReaderFaultTest, IsAClearError) {
  const FaultCase& c = GetParam();
  if (!nodeInstalled()) GTEST_SKIP() << "Node.js is not installed";
  const FakeReader reader(c.script);
  ScopedEnv script("CADHOST_DWG_READER", reader.script());
  // Both limits are set even where the row names none, so limits in the caller's environment
  // cannot change the outcome.
  ScopedEnv time("CADHOST_DWG_TIME_LIMIT", c.timeLimit ? c.timeLimit : "60");
  ScopedEnv memory("CADHOST_DWG_MEMORY_LIMIT", c.memoryLimit ? c.memoryLimit : "2000");
  // A real DWG although the fake never looks at it: the first bytes decide which reader is used,
  // and a file with another signature would not get as far as the fake.
  const std::string drawing = samplePath("sample_base_empty.dwg");
  const auto o = openFile(drawing);
  EXPECT_FALSE(o.db);
  EXPECT_EQ(o.error, drawing + ": error: " + c.error);
}

// caseName turns "a reader that hangs" into a_reader_that_hangs. Names must stay distinct after
// that, since GoogleTest does not accept duplicates.
INSTANTIATE_TEST_SUITE_P(Table, DwgReaderFaultTest, testing::ValuesIn(kFaultCases),
                         dwgtest::caseName<testing::TestParamInfo<FaultCase>>);

TEST(DwgReaderMissing, NodeNotInstalledSaysHowToInstallIt) {
  testsupport::TempDir dir("vantril_dwg_nonode");
  // Names a file that is never created, so the test gives the same answer on a machine that has
  // Node.js.
  ScopedEnv node("CADHOST_NODE", dir / "node");
  const std::string drawing = samplePath("sample_base_empty.dwg");
  EXPECT_EQ(
      openFile(drawing).error,
      drawing +
          ": error: reading DWG needs Node.js 20 or newer, which is not installed: install it "
          "(apt-get install nodejs npm, or the project's scripts/setup.sh)");
}

TEST(DwgReaderMissing, ProgramNotInstalled) {
  testsupport::TempDir dir("vantril_dwg_noreader");
  ScopedEnv script("CADHOST_DWG_READER", dir / "dwg_reader.mjs");
  const std::string drawing = samplePath("sample_base_empty.dwg");
  EXPECT_EQ(openFile(drawing).error, drawing + ": error: the DWG reader is not installed (no " +
                                         (dir / "dwg_reader.mjs") +
                                         "): build or install the project");
}

TEST(DwgReaderMissing, PackageNotInstalledSaysHowToInstallIt) {
  testsupport::TempDir dir("vantril_dwg_nopackage");
  // An empty script is enough to get past the check of the previous test; what is missing now is
  // node_modules beside it, the folder the message names.
  std::ofstream(dir / "dwg_reader.mjs") << "";
  ScopedEnv script("CADHOST_DWG_READER", dir / "dwg_reader.mjs");
  const std::string drawing = samplePath("sample_base_empty.dwg");
  EXPECT_EQ(
      openFile(drawing).error,
      drawing +
          ": error: the DWG reader's npm package @mlightcad/libredwg-web is not installed in " +
          dir.path().string() + "/node_modules: run scripts/setup.sh (npm ci in cadhost/dwg)");
}

// Ctrl-C while the reader runs stops it: the open fails as a cancelled read does.
TEST(DwgReaderStop, TheUserBreakStopsTheReader) {
  if (!nodeInstalled()) GTEST_SKIP() << "Node.js is not installed";
  const FakeReader reader("setInterval(() => {}, 1000);\n");
  ScopedEnv script("CADHOST_DWG_READER", reader.script());
  // openFile blocks this thread until the reader is done, so the break has to come from another
  // one. The fake never ends by itself, and the 200 ms give the open time to start it.
  std::thread breaker([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    RaiseUserBreak();
  });
  const std::string drawing = samplePath("sample_base_empty.dwg");
  const auto o = openFile(drawing);
  // Joined before the flag is cleared: a break raised after ClearUserBreak would stay set and stop
  // a read in a later test.
  breaker.join();
  ClearUserBreak();
  EXPECT_FALSE(o.db);
  EXPECT_EQ(o.error, drawing + ": error: reading was stopped");
}

// In the shell: a DWG that cannot be opened fails OPEN with status 3, and the drawing open before
// stays open.
TEST(DwgReaderShell, TheOpenDrawingStaysOpen) {
  SKIP_WITHOUT_DWG_READER();
  testsupport::TempDir dir("vantril_dwg_shell");
  // The length is given because a string made from the literal alone would end at the first zero
  // byte: 6 bytes of signature and 6 zeros make 12. AC1032 is a version that is read, so the file
  // is handed to the reader and not refused by its version.
  std::ofstream(dir / "bad.dwg", std::ios::binary) << std::string("AC1032\0\0\0\0\0\0", 12);
  std::ofstream(dir / "open.scr") << "OPEN " << (dir / "bad.dwg") << "\nLIST\nQUIT\n";
  // The script must go on to LIST after OPEN has failed, as the last check looks for what LIST
  // says; hence --keep-going.
  const testsupport::ChildResult r =
      dwgtest::runProgram({CADHOST_PROGRAM, "--no-startup", "--keep-going", "--script",
                           dir / "open.scr", samplePath("dynamic-blocks_BLOCKXYPARAMETER.dwg")});
  EXPECT_TRUE(r.exited);
  // The failed OPEN still decides the status, although LIST and QUIT run after it.
  EXPECT_EQ(r.status, 3) << r.output;
  EXPECT_NE(r.output.find(dir / "bad.dwg" + ": error: the drawing cannot be read"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Drawing " + samplePath("dynamic-blocks_BLOCKXYPARAMETER.dwg")),
            std::string::npos)
      << r.output;
}

}  // namespace
