// The recipe for drawings whose meshes sit in blocks and MESH entities: a script explodes every
// level, then exports everything, and the OBJ holds each face where the references put it.
#include "testsupport/child_process.h"
#include "testsupport/files.h"
#include "testsupport/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Block Leg: one upright quad. Block Table: Leg at the origin and Leg at (5, 0, 0) turned by 90
// degrees. Model space: Table at (10, 0, 0) and a MESH of one pentagon.
const char kDrawing[] =
    "0\nSECTION\n2\nBLOCKS\n"
    "0\nBLOCK\n5\n20\n8\n0\n2\nLeg\n70\n0\n10\n0\n20\n0\n30\n0\n3\nLeg\n"
    "0\n3DFACE\n5\n21\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n1\n22\n0\n32\n1\n"
    "13\n0\n23\n0\n33\n1\n"
    "0\nENDBLK\n5\n22\n8\n0\n"
    "0\nBLOCK\n5\n23\n8\n0\n2\nTable\n70\n0\n10\n0\n20\n0\n30\n0\n3\nTable\n"
    "0\nINSERT\n5\n24\n8\n0\n2\nLeg\n10\n0\n20\n0\n30\n0\n"
    "0\nINSERT\n5\n25\n8\n0\n2\nLeg\n10\n5\n20\n0\n30\n0\n50\n90\n"
    "0\nENDBLK\n5\n26\n8\n0\n"
    "0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nINSERT\n5\n30\n8\nFurniture\n2\nTable\n10\n10\n20\n0\n30\n0\n"
    "0\nMESH\n5\n31\n8\n0\n100\nAcDbEntity\n100\nAcDbSubDMesh\n71\n2\n72\n0\n91\n0\n92\n5\n"
    "10\n0\n20\n0\n30\n0\n10\n1\n20\n0\n30\n0\n10\n1\n20\n1\n30\n0\n10\n0\n20\n1\n30\n0\n"
    "10\n0.5\n20\n1.5\n30\n0\n"
    "93\n6\n90\n5\n90\n0\n90\n1\n90\n2\n90\n4\n90\n3\n94\n0\n95\n0\n90\n0\n"
    "0\nENDSEC\n0\nEOF\n";

const char kScript[] =
    "EXPLODE\ntype INSERT\n\n"  // Table -> two Leg references
    "EXPLODE\ntype INSERT\n\n"  // each Leg -> its quad
    "EXPLODE\ntype INSERT\n\n"  // nothing left: no failure
    "EXPLODE\ntype MESH\n\n"    // the pentagon -> a fan of three triangles
    "Vantril\nall\n\nout.obj\nNo\nOK\nQUIT\n";

TEST(ExplodeThenExport, EveryLevelAndTheMeshReachTheObjFile) {
  testsupport::TempDir dir("vantril_explode");
  std::ofstream(dir / "table.dxf") << kDrawing;
  std::ofstream(dir / "explode.scr") << kScript;
  testsupport::ChildRun child;
  child.argv = {CADHOST_FILE,        "--load",         VANTRIL_MODULE_FILE, "--script",
                dir / "explode.scr", dir / "table.dxf"};
  child.env = {{"VANTRIL_REGISTRY", dir / "registry.ini"}};
  child.workingDirectory = dir.path().string();
  const testsupport::ChildResult result = testsupport::runChild(child);
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0) << result.output;
  for (const char* line :
       {"1 block reference holds 2 mesh entities: EXPLODE it to export\n"
        "1 MESH entity holds 1 face: EXPLODE it to export\n",
        "1 exploded, 2 entities created\n", "2 exploded, 2 entities created\n", "0 exploded\n",
        "1 exploded, 3 entities created\n", "Successfully exported 5 meshes"})
    EXPECT_NE(result.output.find(line), std::string::npos) << line << "\n" << result.output;
  // Leg at the origin moved to (10, 0, 0); the turned Leg, (x, y) -> (-y, x), at (15, 0, 0); the
  // pentagon 0 1 2 4 3 as the triangles 0 1 2, 0 2 4, 0 4 3.
  EXPECT_EQ(testsupport::readFile(dir / "out.obj"),
            "# Wavefront OBJ file written by MoskLib80U\n"
            "# meshes: 5\n"
            "# vertices: 17\n"
            "# faces: 5\n"
            "o mesh1\n"
            "v 10 0 0\nv 11 0 0\nv 11 0 1\nv 10 0 1\n"
            "f 1 2 3 4\n"
            "o mesh2\n"
            "v 15 0 0\nv 15 1 0\nv 15 1 1\nv 15 0 1\n"
            "f 5 6 7 8\n"
            "o mesh3\n"
            "v 0 0 0\nv 1 0 0\nv 1 1 0\n"
            "f 9 10 11\n"
            "o mesh4\n"
            "v 0 0 0\nv 1 1 0\nv 0.5 1.5 0\n"
            "f 12 13 14\n"
            "o mesh5\n"
            "v 0 0 0\nv 0.5 1.5 0\nv 0 1 0\n"
            "f 15 16 17\n");
}

}  // namespace
