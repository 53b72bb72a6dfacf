// -LAYER in a session: off hides a layer and leaves its entities to "all"; frozen hides it and
// no answer selects its entities; the names it takes and what it refuses.
#include "session_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace shelltest;

// Three faces: 2F on Walls, 30 on Doors, 31 on 0; $CLAYER is Doors.
const char* kDrawing =
    "0\nSECTION\n2\nHEADER\n9\n$CLAYER\n8\nDoors\n0\nENDSEC\n"
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n"
    "0\nLAYER\n2\n0\n70\n0\n62\n7\n0\nLAYER\n2\nWalls\n70\n0\n62\n1\n"
    "0\nLAYER\n2\nDoors\n70\n0\n62\n3\n0\nENDTAB\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\n3DFACE\n5\n2F\n8\nWalls\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n1\n22\n1\n32\n0\n"
    "13\n0\n23\n1\n33\n0\n"
    "0\n3DFACE\n5\n30\n8\nDoors\n10\n2\n20\n0\n30\n0\n11\n3\n21\n0\n31\n0\n12\n3\n22\n1\n32\n0\n"
    "13\n2\n23\n1\n33\n0\n"
    "0\n3DFACE\n5\n31\n8\n0\n10\n4\n20\n0\n30\n0\n11\n5\n21\n0\n31\n0\n12\n5\n22\n1\n32\n0\n"
    "13\n4\n23\n1\n33\n0\n"
    "0\nENDSEC\n0\nEOF\n";

// Builds on the per-test temporary directory of SessionTest. The drawing is written again for each
// run, so a layer switched off or frozen in one case is not carried into the next.
class LayerSession : public SessionTest {
 protected:
  cadshell::ShellOptions withDrawing() {
    cadshell::ShellOptions options;
    options.drawing = file("layers.dxf", kDrawing);
    return options;
  }
};

// The script has to succeed as a whole (status 0), while the expected text is only a fragment that
// must occur somewhere in the transcript. That lets a row pin the lines it is about without
// repeating the start-up and prompt lines around them.
TEST_F(LayerSession, OffLayersAreStillSelectedByAllFrozenOnesByNothing) {
  struct Case {
    std::string script;
    std::string expected;
  };
  // With Walls frozen, "handle 2F 30" names one entity on it and one on Doors, so 2F is refused
  // and counted apart and 30 gives "1 found". Freezing "*" passes over the current layer Doors
  // with a message yet does not fail the script. "*" reports in table order (0 Walls), but "W*,0"
  // reports in the order the patterns were typed (Walls 0). In the last row the option prompt
  // returns after each option until a blank line ends it.
  const Case cases[] = {
      {"-LAYER OFF Walls\nEXPLODE\nall\n\n",
       "off: Walls\nCommand: EXPLODE\nSelect objects: all\n3 found"},
      {"-LAYER OFF Walls\nEXPLODE\nlayer walls\n\n", "Select objects: layer walls\n1 found"},
      {"-LAYER F Walls\nEXPLODE\nall\n\n",
       "frozen: Walls\nCommand: EXPLODE\nSelect objects: all\n1 is on a frozen layer, not "
       "selected\n2 found"},
      {"-LAYER F Walls\nEXPLODE\nlayer Walls\nhandle 2F 30\n\n",
       "Select objects: layer Walls\n1 is on a frozen layer, not selected\n0 found\n"
       "Select objects: handle 2F 30\n1 is on a frozen layer, not selected\n1 found"},
      {"-LAYER F Walls\n-LAYER T walls\nEXPLODE\nall\n\n", "thawed: Walls\n"},
      {"-LAYER F *\n", "cannot freeze the current layer 'Doors'\nfrozen: 0 Walls"},
      {"-LAYER OFF W*,0\n-LAYER ?\n",
       "off: Walls 0\nCommand: -LAYER ?\nLayers:\n  '0' colour 7, off, 1 entity\n  'Walls' colour "
       "1, off, 1 entity\n  'Doors' colour 3, on, 1 entity"},
      {"-LAYER\nOFF\nWalls\nON\nWalls\n\nQUIT\n",
       "Enter an option [?/ON/OFF/Freeze/Thaw]: OFF\nEnter name list of layer(s) to turn off: "
       "Walls\noff: Walls\nEnter an option [?/ON/OFF/Freeze/Thaw]: ON\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const auto result = run(c.script, withDrawing());
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find(c.expected), std::string::npos) << result.out;
  }
}

TEST_F(LayerSession, WrongNamesAndOptionsFailTheScript) {
  struct Case {
    std::string script;
    std::string message;
    // Defaults to true so that only the row about a missing drawing has to say otherwise.
    bool withDrawing = true;
  };
  // The name list "," splits into nothing but empty names, which is refused as no name at all
  // rather than looked up as a layer.
  const Case cases[] = {
      {"-LAYER OFF Roof\n", "error: no layer 'Roof' in the drawing (-LAYER ? lists them)"},
      {"-LAYER Lock Walls\n", "error: -LAYER takes ?, ON, OFF, Freeze or Thaw, not 'Lock'"},
      {"-LAYER OFF ,\n", "error: -LAYER needs a layer name"},
      {"-LAYER ?\n", "error: no drawing is open", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // Default options name no drawing, so -LAYER runs with nothing open.
    const auto result = run(c.script, c.withDrawing ? withDrawing() : cadshell::ShellOptions{});
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
  }
}

}  // namespace
