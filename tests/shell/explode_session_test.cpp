// EXPLODE in sessions: the selection prompt, the report, and which outcomes fail a script.
#include "session_fixture.h"

using cadshell::ShellOptions;

namespace {

class ExplodeSession : public shelltest::SessionTest {
 protected:
  // The text goes to the same file name each time, so the expectations can build the path they
  // look for with path("drawing.dxf").
  ShellOptions withDrawing(const std::string& dxf) {
    ShellOptions options;
    options.drawing = file("drawing.dxf", dxf);
    return options;
  }
};

// Block Pair holds two 3D faces (one on layer 0, one on layer Own) and a reference to a block
// that is not there; model space holds a reference to Pair on layer Placed and a line.
const char* kBlocks =
    "0\nSECTION\n2\nBLOCKS\n"
    "0\nBLOCK\n5\n20\n8\n0\n2\nPair\n70\n0\n10\n0\n20\n0\n30\n0\n3\nPair\n"
    "0\n3DFACE\n5\n21\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n1\n22\n1\n32\n0\n"
    "13\n1\n23\n1\n33\n0\n"
    "0\n3DFACE\n5\n22\n8\nOwn\n10\n0\n20\n0\n30\n1\n11\n1\n21\n0\n31\n1\n12\n1\n22\n1\n32\n1\n"
    "13\n0\n23\n1\n33\n1\n"
    "0\nENDBLK\n5\n23\n8\n0\n"
    "0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nINSERT\n5\n30\n8\nPlaced\n2\nPair\n10\n5\n20\n0\n30\n0\n"
    "0\nINSERT\n5\n31\n8\n0\n2\nNowhere\n10\n0\n20\n0\n30\n0\n"
    "0\nLINE\n5\n32\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n1\n"
    "0\nENDSEC\n0\nEOF\n";

// The transcript after the drawing's summary line.
std::string afterOpen(const std::string& out) { return out.substr(out.find('\n') + 1); }

// The mesh has four vertices and a face list of eight numbers, 3 0 1 2 and 3 0 2 3, which is two
// triangles and gives the "2 faces" in the note. The reference to Nowhere has no block to look
// into, so just the one to Pair is counted as holding mesh entities.
TEST_F(ExplodeSession, OpenAndListTellOfMeshesThatOnlyExplodingExports) {
  const std::string subDMesh =
      "0\nMESH\n5\n40\n8\n0\n100\nAcDbEntity\n100\nAcDbSubDMesh\n71\n2\n72\n0\n91\n0\n92\n4\n"
      "10\n0\n20\n0\n30\n0\n10\n1\n20\n0\n30\n0\n10\n1\n20\n1\n30\n0\n10\n0\n20\n1\n30\n0\n"
      "93\n8\n90\n3\n90\n0\n90\n1\n90\n2\n90\n3\n90\n0\n90\n2\n90\n3\n94\n0\n95\n0\n90\n0\n";
  std::string dxf = kBlocks;
  // The search text includes the EOF record, so it finds the end of ENTITIES and not the end of
  // BLOCKS, which is followed by another section. The mesh therefore lands in model space, making
  // four entities with the two references and the line.
  dxf.insert(dxf.find("0\nENDSEC\n0\nEOF"), subDMesh);
  const auto result = run("LIST\n", withDrawing(dxf));
  EXPECT_EQ(result.out.substr(0, result.out.find("Command: LIST")),
            path("drawing.dxf") +
                ": 4 entities in model space\n"
                "1 block reference holds 2 mesh entities: EXPLODE it to export\n"
                "1 MESH entity holds 2 faces: EXPLODE it to export\n");
  // LIST repeats the same notes, indented, between the layer table and the extents.
  EXPECT_NE(result.out.find("    Placed  1\n"
                            "  1 block reference holds 2 mesh entities: EXPLODE it to export\n"
                            "  1 MESH entity holds 2 faces: EXPLODE it to export\n"
                            "  Extents: "),
            std::string::npos)
      << result.out;
}

TEST_F(ExplodeSession, ReferencesGiveTheirEntitiesWhichTheSelectionLanguageThenFinds) {
  const auto result =
      run("EXPLODE\nhandle 30\n\n"
          "EXPLODE\ntype 3DFACE LINE\n\n"
          "LIST\n",
          withDrawing(kBlocks));
  EXPECT_EQ(result.status, 0);
  // Model space starts with three entities; exploding #30 takes one away and adds two, hence four.
  // The face on layer 0 takes the reference's layer, Placed, while the other stays on Own. The
  // reference sits at x = 5 and its faces are one unit wide, so the extents reach x = 6. The
  // second EXPLODE finds the two new faces and the line, none of which can be exploded. The last
  // prompt is the one that meets the end of input.
  EXPECT_EQ(afterOpen(result.out),
            "1 block reference holds 2 mesh entities: EXPLODE it to export\n"
            "Command: EXPLODE\n"
            "Select objects: handle 30\n"
            "1 found\n"
            "Select objects: \n"
            "1 exploded, 2 entities created\n"
            "Command: EXPLODE\n"
            "Select objects: type 3DFACE LINE\n"
            "3 found\n"
            "Select objects: \n"
            "0 exploded\n"
            "3 could not be exploded (2 3DFACE, 1 LINE)\n"
            "Command: LIST\n"
            "Drawing " +
                path("drawing.dxf") +
                "\n"
                "  4 entities in model space\n"
                "  By type:\n"
                "    3DFACE  2\n"
                "    INSERT  1\n"
                "    LINE    1\n"
                "  By layer:\n"
                "    0       2\n"
                "    Own     1\n"
                "    Placed  1\n"
                "  Extents: (0, 0, 0) to (6, 1, 1)\n"
                "Command: \n");
}

TEST_F(ExplodeSession, ARefusedReferenceFailsTheScriptNothingExplodableDoesNot) {
  const auto refused = run("EXPLODE\nall\n\n", withDrawing(kBlocks));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("Select objects: \n"
                             "<stdin>:1: error: INSERT #31: block 'Nowhere' is not defined in "
                             "the drawing; "
                             "not exploded\n"
                             "1 exploded, 2 entities created\n"
                             "1 could not be exploded (1 LINE)\n"),
            std::string::npos)
      << refused.out;

  // Selecting just entities that cannot be exploded is no error, so a script carries on.
  const auto nothing = run("EXPLODE\ntype LINE\n\n", withDrawing(kBlocks));
  EXPECT_EQ(nothing.status, 0) << nothing.out;

  // The check for an open drawing comes before the selection prompt, so no "Select objects:"
  // appears in the output.
  const auto noDrawing = run("EXPLODE\n");
  EXPECT_EQ(noDrawing.status, 1);
  EXPECT_EQ(noDrawing.out,
            "Command: EXPLODE\n<stdin>:1: error: no drawing is open; OPEN FILE opens one\n");
}

TEST_F(ExplodeSession, AttributesAreCountedAndASmoothedMeshWarns) {
  // What the reader hands over: the ATTRIB records after an INSERT (66 = 1) and a MESH's
  // subdivision level (91).
  const char* dxf =
      "0\nSECTION\n2\nBLOCKS\n"
      "0\nBLOCK\n5\n20\n8\n0\n2\nTag\n70\n2\n10\n0\n20\n0\n30\n0\n3\nTag\n"
      "0\nLINE\n5\n21\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n"
      "0\nENDBLK\n5\n22\n8\n0\n"
      "0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n"
      "0\nINSERT\n5\n30\n8\n0\n66\n1\n2\nTag\n10\n0\n20\n0\n30\n0\n"
      "0\nATTRIB\n5\n31\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n1\nA-1\n2\nNUMBER\n70\n0\n"
      "0\nATTRIB\n5\n32\n8\n0\n10\n0\n20\n1\n30\n0\n40\n1\n1\nsteel\n2\nMATERIAL\n70\n0\n"
      "0\nSEQEND\n5\n33\n8\n0\n"
      "0\nMESH\n5\n40\n8\n0\n100\nAcDbEntity\n100\nAcDbSubDMesh\n71\n2\n72\n0\n91\n2\n92\n3\n"
      "10\n0\n20\n0\n30\n0\n10\n1\n20\n0\n30\n0\n10\n0\n20\n1\n30\n0\n"
      "93\n4\n90\n3\n90\n0\n90\n1\n90\n2\n94\n0\n95\n0\n90\n0\n"
      "0\nENDSEC\n0\nEOF\n";
  // The two exploded objects are the reference and the mesh. Block Tag yields its line and the
  // mesh its single triangle, which makes two entities; the two ATTRIB records are reported as not
  // copied. Group 91 of the mesh is 2, the level named in the warning, and a warning leaves the
  // status at 0.
  const auto result = run("EXPLODE\nall\n\n", withDrawing(dxf));
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("Select objects: \n"
                            "warning: MESH #40: shown smoothed in the drawing (level 2); its base "
                            "cage was exploded\n"
                            "2 exploded, 2 entities created, 2 attributes not copied\n"),
            std::string::npos)
      << result.out;
}

}  // namespace
