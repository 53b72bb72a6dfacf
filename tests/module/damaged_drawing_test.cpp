// A drawing as real writers leave them: values the host only skips, header counts beyond 16 bits,
// a face-record reference of -32768, and two entities with bad values. It opens, LIST names each
// dropped entity by file, line and handle, and everything else reaches the OBJ file.
#include "testsupport/child_process.h"
#include "testsupport/files.h"
#include "testsupport/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string ascii(std::string_view listing) {
  std::string out;
  std::istringstream in{std::string(listing)};
  for (std::string line; std::getline(in, line);) {
    const size_t blank = line.find(' ');
    out += line.substr(0, blank) + "\n" +
           (blank == std::string::npos ? "" : line.substr(blank + 1)) + "\n";
  }
  return out;
}

// R12 style: a dimension style whose group 5 is an arrow block name, a polyface whose 72 gives the
// true face count of some other mesh (40000), a face record with the reference -32768, a LINE with
// a number that does not parse and a 3DFACE whose handle is no hexadecimal.
const std::string kDrawing = ascii(
    "0 SECTION\n2 HEADER\n9 $ACADVER\n1 AC1009\n0 ENDSEC\n"
    "0 SECTION\n2 TABLES\n0 TABLE\n2 DIMSTYLE\n70 1\n0 DIMSTYLE\n2 STANDARD\n70 0\n5 BOXBLANK\n"
    "0 ENDTAB\n0 ENDSEC\n"
    "0 SECTION\n2 ENTITIES\n"
    "0 3DFACE\n5 20\n8 0\n10 0\n20 0\n30 0\n11 1\n21 0\n31 0\n12 1\n22 1\n32 0\n13 0\n23 1\n33 0\n"
    "0 LINE\n5 21\n8 0\n10 0\n20 1.2.3\n30 0\n11 1\n21 1\n31 1\n"
    "0 POLYLINE\n5 22\n8 0\n66 1\n70 64\n71 3\n72 40000\n"
    "0 VERTEX\n8 0\n10 0\n20 0\n30 2\n70 192\n0 VERTEX\n8 0\n10 1\n20 0\n30 2\n70 192\n"
    "0 VERTEX\n8 0\n10 0\n20 1\n30 2\n70 192\n"
    "0 VERTEX\n8 0\n10 0\n20 0\n30 0\n70 128\n71 1\n72 2\n73 3\n"
    "0 VERTEX\n8 0\n10 0\n20 0\n30 0\n70 128\n71 1\n72 -32768\n73 3\n"
    "0 SEQEND\n8 0\n"
    "0 3DFACE\n5 G7\n8 0\n10 5\n20 5\n30 5\n11 6\n21 5\n31 5\n12 6\n22 6\n32 5\n"
    "0 ENDSEC\n0 EOF");

TEST(DamagedDrawing, OpensListsWhatWasDroppedAndExportsTheRest) {
  testsupport::TempDir dir("vantril_damaged");
  std::ofstream(dir / "old.dxf", std::ios::binary) << kDrawing;
  std::ofstream(dir / "export.scr") << "LIST\nVantril\nall\n\nout.obj\nNo\nOK\nQUIT\n";
  testsupport::ChildRun child;
  child.argv = {CADHOST_FILE, "--load",           VANTRIL_MODULE_FILE,
                "--script",   dir / "export.scr", dir / "old.dxf"};
  child.env = {{"VANTRIL_REGISTRY", dir / "registry.ini"}};
  child.workingDirectory = dir.path().string();
  const testsupport::ChildResult result = testsupport::runChild(child);
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0) << result.output;
  const std::string drawing = dir / "old.dxf";
  for (const std::string& line : {
           drawing + ": 2 entities in model space, 4 reader warnings (LIST shows them)\n",
           "  4 warnings from the reader:\n"
           "    " +
               drawing +
               ":76: warning: LINE #21: expected a number for group 20, got "
               "\"1.2.3\"; entity skipped\n"
               "    " +
               drawing +
               ":85: warning: POLYLINE #22: 72 says 40000 faces, 2 found\n"
               "    " +
               drawing +
               ":153: warning: POLYLINE #22: face 2 refers to vertex 32768 of 3\n"
               "    " +
               drawing +
               ":178: warning: 3DFACE: expected a hexadecimal handle for group 5, "
               "got \"G7\"; entity skipped\n",
           std::string("Successfully exported 2 meshes"),
       })
    EXPECT_NE(result.output.find(line), std::string::npos) << line << "\n" << result.output;
  // The face record with -32768 names no vertex: the polyface keeps its one good face.
  EXPECT_EQ(testsupport::readFile(dir / "out.obj"),
            "# Wavefront OBJ file written by MoskLib80U\n"
            "# meshes: 2\n"
            "# vertices: 7\n"
            "# faces: 2\n"
            "o mesh1\n"
            "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
            "f 1 2 3 4\n"
            "o mesh2\n"
            "v 0 0 2\nv 1 0 2\nv 0 1 2\n"
            "f 5 6 7\n");
}

}  // namespace
