// Drawings that declare far more than they hold, or that hold one endless line: the shell reads
// and exports them inside a small memory limit, with a clear message where they are wrong.
#include "tests/faults/fault_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using testsupport::ChildLimits;
using testsupport::ChildResult;

constexpr uint64_t kMiB = 1u << 20;

// Generous beside what the shell needs (a few MiB of heap), far below what the drawings declare:
// 32767 x 32767 vertices alone would be 12 GiB of coordinates.
constexpr uint64_t kAddressSpaceLimit = 512 * kMiB;
// Peak resident memory allowed; ASan's shadow and quarantine need more room.
long rssLimitKiB(long plainMiB) {
  return (testsupport::underAddressSanitizer() ? 3 : 1) * plainMiB * 1024;
}

class ResourceBounds : public faults::FaultTest {
 protected:
  ChildResult runBounded(const std::string& drawingPath, const std::string& script) {
    ChildResult result =
        cadhost(drawingPath, script,
                ChildLimits{.addressSpaceBytes = kAddressSpaceLimit, .fileSizeBytes = {}});
    EXPECT_TRUE(result.exited) << testsupport::describe(result) << "\n" << result.output;
    return result;
  }
};

struct BoundCase {
  const char* name;
  std::string drawing;
  std::string script;
  std::vector<std::string> expected;  // ends of lines of the transcript, in this order
  int status;
};

TEST_F(ResourceBounds, DeclaredCountsAndNestingCostOnlyWhatIsThere) {
  std::string selfAndDeep =
      "0\nBLOCK\n5\n10\n8\n0\n2\nSELF\n70\n0\n10\n0\n20\n0\n30\n0\n"
      "0\nINSERT\n5\n11\n8\n0\n2\nSELF\n10\n0\n20\n0\n30\n0\n70\n32767\n71\n32767\n"
      "0\nENDBLK\n5\n12\n8\n0\n";
  // A chain of 2000 blocks, each inserting the next as a 32767 x 32767 array; the last inserts
  // the first, closing the loop.
  constexpr int kDepth = 2000;
  for (int i = 0; i < kDepth; ++i) {
    selfAndDeep += "0\nBLOCK\n8\n0\n2\nB" + std::to_string(i) + "\n70\n0\n10\n0\n20\n0\n30\n0\n" +
                   "0\nINSERT\n8\n0\n2\nB" + std::to_string((i + 1) % kDepth) +
                   "\n10\n1\n20\n0\n30\n0\n70\n32767\n71\n32767\n0\nENDBLK\n8\n0\n";
  }
  const std::string inserts =
      "0\nINSERT\n5\n20\n8\n0\n2\nSELF\n10\n0\n20\n0\n30\n0\n70\n32767\n71\n32767\n"
      "0\nINSERT\n5\n21\n8\n0\n2\nB0\n10\n0\n20\n0\n30\n0\n";

  const BoundCase cases[] = {
      {"polygon mesh declaring 32767 x 32767 vertices with four present",
       faults::drawing(faults::polygonMesh(32767, 32767, {2, 2}) + faults::face("2F")),
       "LIST\n" + faults::exportAllScript("grid.obj"),
       {"  1 warning from the reader:",
        "/bounds.dxf:5: warning: POLYLINE #40: 71 x 72 says 32767 x 32767 vertices, 4 found",
        "Successfully exported 1 meshes"},
       0},
      {"polyface declaring 32767 vertices and 32767 faces with four and two present",
       faults::drawing(faults::polyfaceMesh(32767, 32767, {{1, 2, 3}, {1, -3, 4}})),
       faults::exportAllScript("polyface.obj"),
       {"Successfully exported 1 meshes"},
       0},
      {"polyface whose face records name vertices it does not have",
       faults::drawing(faults::polyfaceMesh(4, 2, {{1, 2, 30000}, {-32767, 32767, 2, 3}}) +
                       faults::face("2F")),
       faults::exportAllScript("refs.obj"),
       {"Successfully exported 1 meshes"},
       0},
      {"self-referencing and 2000-deep nested block arrays",
       faults::drawing(inserts + faults::face("2F"), selfAndDeep),
       "LIST\n" + faults::exportAllScript("blocks.obj"),
       {"    INSERT  2", "Successfully exported 1 meshes"},
       0},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dxf = file("bounds.dxf", c.drawing);
    const ChildResult result = runBounded(dxf, c.script);
    EXPECT_EQ(result.status, c.status) << result.output;
    size_t at = 0;
    for (const std::string& line : c.expected) {
      const size_t found = result.output.find(line + "\n", at);
      EXPECT_NE(found, std::string::npos) << "missing '" << line << "' in\n" << result.output;
      if (found != std::string::npos) at = found + 1;
    }
    EXPECT_LT(result.maxRssKiB, rssLimitKiB(96)) << result.output;
  }
}

TEST_F(ResourceBounds, TheExportOfADeclaredButMissingGridWritesOnlyWhatIsThere) {
  const std::string dxf =
      file("bounds.dxf", faults::drawing(faults::polyfaceMesh(32767, 32767, {{1, 2, 3, 4}})));
  const ChildResult result = runBounded(dxf, faults::exportAllScript("polyface.obj"));
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(read(path("polyface.obj")),
            "# Wavefront OBJ file written by MoskLib80U\n# meshes: 1\n# vertices: 4\n# faces: 1\no "
            "mesh1\n"
            "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
}

// One gigabyte without a line end, as a sparse file (no disk blocks): the reader stops at its
// line limit with the line's number, long before the end of the file.
TEST_F(ResourceBounds, AGigabyteWithoutALineEndFailsWithTheLineNumber) {
  const std::string dxf = file("endless.dxf", "0\nSECTION\n2\nENTITIES\n0\nTEXT\n1\n");
  ASSERT_EQ(truncate(dxf.c_str(), 1L << 30), 0);
  const ChildResult result = runBounded(dxf, "LIST\n");
  EXPECT_EQ(result.status, 3) << result.output;  // a drawing that cannot be opened
  // The script was written for that drawing: none of it runs.
  EXPECT_EQ(result.output, dxf +
                               ":8: error: line longer than 67108864 bytes (a DXF line holds one "
                               "group code or one value)\n");
  // The window holds the long line up to the limit, and no more than a few times that.
  EXPECT_LT(result.maxRssKiB, rssLimitKiB(320)) << result.output;
}

// PNGOUT under a memory limit: Mesa's software renderer starts no more threads than the limit
// leaves room for (one a processor, each with its own stacks and arenas, crashed it at 1.5 GB on
// fifteen processors).
TEST_F(ResourceBounds, PngoutDrawsWithinAMemoryLimit) {
  const std::string dxf = file("face.dxf", faults::drawing(faults::face("2F")));
  testsupport::ChildRun run = cadhostRun(dxf, "PNGOUT face.png\nQUIT\n");
  run.limits.addressSpaceBytes = 1500000ull * 1024;
  const ChildResult result = testsupport::runChild(run);
  ASSERT_TRUE(result.exited) << testsupport::describe(result) << "\n" << result.output;
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("wrote 'face.png' (1024 x 768 pixels)"), std::string::npos)
      << result.output;
}

// A script of endless bytes without a line end: the shell stops reading at its line limit.
TEST_F(ResourceBounds, AnEndlessScriptFailsAtTheLineLimit) {
  testsupport::ChildRun run = cadhostRun("", "");
  run.argv.back() = "/dev/zero";  // the script
  run.limits.addressSpaceBytes = kAddressSpaceLimit;
  const ChildResult result = testsupport::runChild(run);
  ASSERT_TRUE(result.exited) << testsupport::describe(result);
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(
      result.output.find(
          "Command: \nerror: input line 1 is longer than 1048576 bytes; the rest of the input "
          "is not read\n"),
      std::string::npos)
      << result.output;
  EXPECT_LT(result.maxRssKiB, rssLimitKiB(96)) << result.output;
}

}  // namespace
