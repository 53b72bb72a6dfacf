// DWG drawings through the programs: cadbatch finds them beside DXF drawings in any letter case
// and exports them side by side (a damaged one fails with the reader's message), PNGOUT draws one,
// and a host that may not take the reader's address space says so.
#include "dwg_test_support.h"
#include "testsupport/child_process.h"
#include "testsupport/files.h"
#include "testsupport/temp_dir.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using dwgtest::runProgram;
using dwgtest::samplePath;

constexpr const char* kOneFace =
    "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n5\n2A\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n"
    "12\n1\n22\n1\n32\n0\n13\n0\n23\n1\n33\n0\n0\nENDSEC\n0\nEOF\n";

TEST(DwgPrograms, CadbatchTakesDwgBesideDxf) {
  SKIP_WITHOUT_DWG_READER();
  testsupport::TempDir dir("vantril_dwg_batch");
  const fs::path in = dir.path() / "in";
  fs::create_directories(in / "sub");
  fs::copy_file(samplePath("sample_AC1015.dwg"), in / "a.dwg");
  fs::copy_file(samplePath("dynamic-blocks_BLOCKXYPARAMETER.dwg"), in / "sub/B.DWG");
  std::ofstream(in / "c.dxf") << kOneFace;
  const std::string whole = testsupport::readFile(samplePath("sample_AC1032.dwg"));
  std::ofstream(in / "cut.dwg", std::ios::binary) << whole.substr(0, 3000);

  const testsupport::ChildResult listed =
      runProgram({CADBATCH_PROGRAM, dir / "in", "--out", dir / "objs", "--list"});
  EXPECT_EQ(listed.output, (dir / "in/a.dwg") + "\n" + (dir / "in/c.dxf") + "\n" +
                               (dir / "in/cut.dwg") + "\n" + (dir / "in/sub/B.DWG") + "\n");

  const testsupport::ChildResult r = runProgram({CADBATCH_PROGRAM, "--load", VANTRIL_MODULE,
                                                 "--jobs", "3", dir / "in", "--out", dir / "objs"});
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1) << r.output;  // one failed
  for (const std::string& line :
       {(dir / "in/a.dwg") + ": exported (3 meshes, 4 faces)",
        (dir / "in/c.dxf") + ": exported (1 mesh, 1 face)", (dir / "in/sub/B.DWG") + ": no meshes",
        (dir / "in/cut.dwg") + ": failed: " + (dir / "in/cut.dwg") +
            ": error: the drawing cannot be read: LibreDWG error 256 (a section not found)"})
    EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
  EXPECT_TRUE(fs::exists(dir.path() / "objs/a.obj"));
  EXPECT_FALSE(fs::exists(dir.path() / "objs/cut.obj"));

  // Run again: the DWG's stamp says its OBJ is up to date.
  const testsupport::ChildResult again =
      runProgram({CADBATCH_PROGRAM, "--load", VANTRIL_MODULE, dir / "in", "--out", dir / "objs"});
  EXPECT_NE(again.output.find((dir / "in/a.dwg") + ": up to date"), std::string::npos)
      << again.output;
}

TEST(DwgPrograms, PngoutDrawsADwg) {
  SKIP_WITHOUT_DWG_READER();
  testsupport::TempDir dir("vantril_dwg_png");
  std::ofstream(dir / "png.scr") << "PNGOUT\n" << (dir / "out.png") << "\nQUIT\n";
  const testsupport::ChildResult r =
      runProgram({CADHOST_PROGRAM, "--no-startup", "--script", dir / "png.scr",
                  samplePath("dynamic-blocks_BLOCKXYPARAMETER.dwg")});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(testsupport::readFile(dir / "out.png").starts_with("\x89PNG")) << r.output;
}

// V8 reserves more address space than a process limited to 2 GB (ulimit -v) has: the host says so
// before it starts the reader.
TEST(DwgPrograms, AnAddressSpaceTooSmallIsSaid) {
  SKIP_WITHOUT_DWG_READER();
  if (testsupport::underAddressSanitizer()) GTEST_SKIP() << "no address-space limit under ASan";
  testsupport::ChildRun run;
  run.argv = {CADHOST_PROGRAM, "--no-startup", samplePath("sample_base_empty.dwg")};
  run.limits.addressSpaceBytes = uint64_t{2} << 30;
  const testsupport::ChildResult r = testsupport::runChild(run);
  EXPECT_EQ(r.status, 3) << r.output;
  EXPECT_NE(r.output.find(samplePath("sample_base_empty.dwg") +
                          ": error: the DWG reader needs 3 GB of address space, and this process "
                          "may take 2048 MB (ulimit -v, cadbatch --memory)"),
            std::string::npos)
      << r.output;
}

}  // namespace
