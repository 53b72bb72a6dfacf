// A command that fails in a script stops the script at its line with a line that names it, and
// the exit status says so; --keep-going runs the rest and still fails.
#include "tests/faults/fault_fixture.h"

#include <string>

namespace {

using faults::ChildLimits;
using faults::ChildResult;
using faults::ChildRun;

// Cases here run a whole script in a child process and judge it by exit status and transcript.
class ScriptFailure : public faults::FaultTest {
 protected:
  // Every script ends with this line: it shows whether anything after the failure ran.
  static constexpr const char* kAfter = "GETVAR _VERNUM\n";

  // The faces get distinct first arguments, since to_string writes 0x100 + i in decimal: "256" for
  // the first, "2255" for the last of 2000.
  std::string manyFaces(int count) const {
    std::string entities;
    for (int i = 0; i < count; ++i) entities += faults::face(std::to_string(0x100 + i), i);
    return file("faces.dxf", faults::drawing(entities));
  }
};

TEST_F(ScriptFailure, AFailedCommandStopsTheScriptAtItsLine) {
  // It holds a LINE and nothing else, so answering "all" still leaves the module without a mesh.
  const std::string lineOnly =
      file("line.dxf", faults::drawing("0\nLINE\n5\n30\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n"
                                       "31\n0\n"));
  const std::string undefinedBlock = file(
      "block.dxf", faults::drawing("0\nINSERT\n5\n31\n8\n0\n2\nNowhere\n10\n0\n20\n0\n30\n0\n"));
  // Enough faces to pass the 16 KiB file limit below: 16384 / 2000 is about 8 bytes a face, less
  // than its OBJ lines take.
  const std::string faces = manyFaces(2000);
  struct Case {
    const char* name;
    std::string drawing;
    std::string script;
    ChildLimits limits;
    int status;
    std::string line;  // after "<script>:"
  };
  const Case cases[] = {
      {"the module's failure line",
       lineOnly,
       "Vantril\nall\n\nout.obj\nNo\nOK\n",
       {},
       1,
       "1: error: Vantril failed: No meshes selected\n"},
      {"the module given no drawing",
       "",
       "Vantril\n",
       {},
       1,
       "1: error: Vantril failed: This command needs an active drawing\n"},
      {"an unknown command",
       lineOnly,
       "LIST\nFROB\n",
       {},
       1,
       "2: error: unknown command 'FROB'; HELP lists the commands\n"},
      {"a drawing that is missing",
       lineOnly,
       "OPEN missing.dxf\n",
       {},
       3,
       "1: error: OPEN failed: cannot open 'missing.dxf'\n"},
      {"a refused EXPLODE",
       undefinedBlock,
       "SETVAR EXPERT 2\nEXPLODE\nall\n\n",
       {},
       1,
       "2: error: INSERT #31: block 'Nowhere' is not defined in the drawing; not exploded\n"},
      {"a full disk", faces, "Vantril\nall\n\nout.obj\nNo\nOK\n",
       ChildLimits{.addressSpaceBytes = {}, .fileSizeBytes = 16 * 1024}, 1,
       "1: error: Vantril failed: write to '" + path("out.obj") + "' failed: File too large\n"},
      {"an answer left over after a cancel",
       lineOnly,
       "OPEN\n^C\nline.dxf\n",
       {},
       1,
       "3: error: unknown command 'line.dxf'; HELP lists the commands\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The status must be the same in both passes; only the output of kAfter differs.
    for (const bool keepGoing : {false, true}) {
      ChildRun run = cadhostRun(c.drawing, c.script + kAfter);
      run.limits = c.limits;
      if (keepGoing) run.argv.push_back("--keep-going");
      const ChildResult result = testsupport::runChild(run);
      ASSERT_TRUE(result.exited) << testsupport::describe(result) << "\n" << result.output;
      EXPECT_EQ(result.status, c.status) << result.output;
      // Built after cadhostRun, so that the counter names the script of this run.
      const std::string script = path("script" + std::to_string(scripts_) + ".scr");
      // The leading line end pins the message to the start of a line.
      EXPECT_NE(result.output.find("\n" + script + ":" + c.line), std::string::npos)
          << result.output;
      // Stopped, nothing after the failed line ran; going on, the rest did.
      EXPECT_EQ(result.output.find("_VERNUM = 10.0") != std::string::npos, keepGoing)
          << result.output;
      // A file left here would also upset later cases, whose answers have no "Yes" for the
      // overwrite question.
      EXPECT_FALSE(std::filesystem::exists(path("out.obj")));
    }
  }
}

TEST_F(ScriptFailure, AScriptThatWorksEndsWithZero) {
  // The same answers as in the failing cases, now with meshes and no limit. There is no QUIT, so
  // reaching the end of the script must also give 0.
  const ChildResult result =
      cadhost(manyFaces(3), std::string("Vantril\nall\n\nout.obj\nNo\nOK\n") + kAfter);
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("_VERNUM = 10.0"), std::string::npos) << result.output;
}

}  // namespace
