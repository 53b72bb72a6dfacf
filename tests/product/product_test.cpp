// What the stand-in hosts know of the product (cadhost/product/), held against the built module:
// the shell's session loads the module file and runs its export command with the answers the
// product header gives, on a drawing of each kind of entity, and reads the outcome the module
// says in its own words. A module reworded or reordered fails here, not in a host that guessed.
#include "cadhost/product/product.h"

#include "cadhost/product/exported_kinds.h"
#include "cadhost/runtime/runtime.h"
#include "cadhost/shell/command_line.h"
#include "cadhost/shell/input_source.h"
#include "cadhost/shell/presenter_lines.h"
#include "cadhost/shell/shell.h"
#include "platform/mfc/presenter.h"
#include "platform/mfc/wnd.h"
#include "platform/text/utf_convert.h"
#include "testsupport/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using cadrt::Kind;

// Runs the built module's export command inside a real shell session and compares what comes out
// with what the product header promises. The fixture loads the module and owns the streams,
// command line and presenter the shell works with. Each export test writes a small DXF drawing,
// feeds the command and its answers in as a script, then reads the OBJ file, the outcome or the
// first failure. One shell serves all runs within a test, so every run starts it afresh.
const std::string kModule = VANTRIL_MODULE_FILE;

// Wraps ready-made records into a minimal DXF file of alternating code and value lines. The
// fragments must end in a newline, or the next code would run into the last value. Blocks come
// before the entities that refer to them by name.
std::string dxf(const std::string& entities, const std::string& blocks = "") {
  std::string text;
  if (!blocks.empty()) text += "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n";
  return text + "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

// A flat quad at height 3 with corners (1, 2, 3), (4, 2, 3), (4, 5, 3) and (1, 5, 3). Its first
// corner has three different coordinates, so a swapped or negated axis shows in the output.
const std::string kFace =
    "0\n3DFACE\n5\nA1\n8\n0\n10\n1\n20\n2\n30\n3\n11\n4\n21\n2\n31\n3\n12\n4\n22\n5\n32\n3\n"
    "13\n1\n23\n5\n33\n3\n";
// A block named Part holding one line; the two INSERT drawings refer to it by that name.
const std::string kBlock =
    "0\nBLOCK\n5\n20\n8\n0\n2\nPart\n70\n0\n10\n0\n20\n0\n30\n0\n3\nPart\n"
    "0\nLINE\n5\n21\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n1\n"
    "0\nENDBLK\n5\n22\n8\n0\n";

// Pairs a drawing of a single entity with the kind the runtime must store it as.
struct KindCase {
  Kind kind;
  std::string drawing;
};

// One drawing for each kind of entity the runtime stores.
std::vector<KindCase> kindCases() {
  // The common head of a polyline's vertices; each use appends the coordinates and, where needed,
  // the flags.
  const std::string vertex = "0\nVERTEX\n8\n0\n";
  return {
      {Kind::Face, dxf(kFace)},
      {Kind::Solid,
       dxf("0\nSOLID\n5\nA1\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n0\n22\n1\n32\n0\n"
           "13\n1\n23\n1\n33\n0\n")},
      {Kind::Trace,
       dxf("0\nTRACE\n5\nA1\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n0\n22\n1\n32\n0\n"
           "13\n1\n23\n1\n33\n0\n")},
      {Kind::PolyFaceMesh,
       dxf("0\nPOLYLINE\n5\nA1\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n70\n64\n71\n3\n72\n1\n" + vertex +
           "10\n0\n20\n0\n30\n0\n70\n192\n" + vertex + "10\n1\n20\n0\n30\n0\n70\n192\n" + vertex +
           "10\n0\n20\n1\n30\n0\n70\n192\n" + vertex +
           "10\n0\n20\n0\n30\n0\n70\n128\n71\n1\n72\n2\n73\n3\n0\nSEQEND\n8\n0\n")},
      {Kind::PolygonMesh,
       dxf("0\nPOLYLINE\n5\nA1\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n70\n16\n71\n2\n72\n2\n" + vertex +
           "10\n0\n20\n0\n30\n0\n70\n64\n" + vertex + "10\n0\n20\n1\n30\n0\n70\n64\n" + vertex +
           "10\n1\n20\n0\n30\n0\n70\n64\n" + vertex + "10\n1\n20\n1\n30\n0\n70\n64\n" +
           "0\nSEQEND\n8\n0\n")},
      {Kind::Polyline2d,
       dxf("0\nPOLYLINE\n5\nA1\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n70\n0\n" + vertex +
           "10\n0\n20\n0\n30\n0\n" + vertex + "10\n1\n20\n1\n30\n0\n" + "0\nSEQEND\n8\n0\n")},
      {Kind::Polyline3d, dxf("0\nPOLYLINE\n5\nA1\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n70\n8\n" +
                             vertex + "10\n0\n20\n0\n30\n0\n70\n32\n" + vertex +
                             "10\n1\n20\n1\n30\n1\n70\n32\n0\nSEQEND\n8\n0\n")},
      {Kind::LwPolyline,
       dxf("0\nLWPOLYLINE\n5\nA1\n8\n0\n90\n2\n70\n0\n10\n0\n20\n0\n10\n1\n20\n1\n")},
      {Kind::Line, dxf("0\nLINE\n5\nA1\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n1\n")},
      {Kind::Point, dxf("0\nPOINT\n5\nA1\n8\n0\n10\n0\n20\n0\n30\n0\n")},
      {Kind::Circle, dxf("0\nCIRCLE\n5\nA1\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n")},
      {Kind::Arc, dxf("0\nARC\n5\nA1\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n50\n0\n51\n90\n")},
      {Kind::Ellipse,
       dxf("0\nELLIPSE\n5\nA1\n8\n0\n10\n0\n20\n0\n30\n0\n11\n2\n21\n0\n31\n0\n40\n0.5\n41\n0\n"
           "42\n6.283185307179586\n")},
      {Kind::Insert, dxf("0\nINSERT\n5\nA1\n8\n0\n2\nPart\n10\n0\n20\n0\n30\n0\n", kBlock)},
      {Kind::MInsert,
       dxf("0\nINSERT\n5\nA1\n8\n0\n2\nPart\n10\n0\n20\n0\n30\n0\n70\n2\n71\n2\n44\n5\n45\n5\n",
           kBlock)},
      {Kind::Text, dxf("0\nTEXT\n5\nA1\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n1\nword\n")},
      {Kind::MText, dxf("0\nMTEXT\n5\nA1\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n1\nwords\n")},
      {Kind::SubDMesh,
       dxf("0\nMESH\n5\nA1\n8\n0\n100\nAcDbEntity\n100\nAcDbSubDMesh\n71\n2\n72\n0\n91\n0\n92\n3\n"
           "10\n0\n20\n0\n30\n0\n10\n1\n20\n0\n30\n0\n10\n0\n20\n1\n30\n0\n"
           "93\n4\n90\n3\n90\n0\n90\n1\n90\n2\n94\n0\n95\n0\n90\n0\n")},
      {Kind::Other, dxf("0\nHATCH\n5\nA1\n8\n0\n")},
  };
}

// A session of the shell with the built module loaded, as cadbatch's worker runs it.
class ProductTest : public ::testing::Test {
 protected:
  // The registry path is set before the module loads, so anything reading the variable from then
  // on finds the file in this test's own folder. The presenter is in place by then too, ready for
  // what the module says while loading.
  void SetUp() override {
    setenv("VANTRIL_REGISTRY", (temp / "registry.ini").c_str(), 1);
    setPresenter(&presenter);
    AfxSetHostMainWindow(true);
    shell = std::make_unique<cadshell::Shell>(commandLine);
    shell->setPresenter(&presenter);
    ASSERT_TRUE(shell->loadModule(ConvertUtf8ToUtf16(kModule))) << transcript.str();
  }
  // The shell goes first, while the presenter and command line it uses still exist. The global
  // presenter is then cleared, since it points to a member that dies with the fixture.
  void TearDown() override {
    shell.reset();
    AfxResetHostThread();
    setPresenter(nullptr);
    unsetenv("VANTRIL_REGISTRY");
  }

  // The temporary stream closes at the end of its statement, so the file is complete before its
  // path is returned.
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = temp / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Runs the export with the product's answers; the drawing open unless empty.
  void runExport(const std::string& drawing, const std::string& obj, bool yUp) {
    // The tests that loop call this repeatedly on one shell, and failed() and firstFailure() must
    // then speak of the latest run.
    shell->startAfresh();
    if (!drawing.empty()) {
      // A failed assertion here leaves only this helper; the calling test goes on to its own
      // checks.
      ASSERT_TRUE(shell->openDrawing(ConvertUtf8ToUtf16(drawing)));
    }
    std::string script = std::string(cadproduct::kExportCommand) + "\n";
    for (const std::string& line : cadproduct::exportAnswers({"all"}, obj, yUp))
      script += line + "\n";
    std::istringstream in(script);
    cadshell::StreamInputSource source(in, transcript, "export.scr");
    // The script source is local to this call, so the previous source has to be put back before it
    // goes out of scope.
    cadshell::InputSource& previous = commandLine.useSource(source);
    shell->run();
    commandLine.useSource(previous);
    shell->closeDrawing();
  }

  // Members are built in this order and destroyed in reverse: each one refers to those above it,
  // so moving a line could leave a reference to something not yet built.
  testsupport::TempDir temp{"product_test"};
  std::ostringstream transcript;
  std::istringstream noInput;
  cadshell::StreamInputSource noSource{noInput, transcript};
  cadshell::CommandLine commandLine{noSource, transcript};
  cadshell::PresenterLines presenterLines{commandLine};
  cadshell::ShellPresenter presenter{presenterLines, commandLine};
  std::unique_ptr<cadshell::Shell> shell;
};

TEST_F(ProductTest, TheModuleFileAndItsExportCommandAreTheOnesTheHostsName) {
  EXPECT_EQ(std::filesystem::path(kModule).filename().string(), cadproduct::kModuleFile);
  const std::vector<std::string> names = shell->commandNames();
  EXPECT_NE(std::find(names.begin(), names.end(), std::string(cadproduct::kExportCommand)),
            names.end());
}

TEST_F(ProductTest, TheExportTakesExactlyTheKindsTheHostsShowAsExported) {
  for (const KindCase& c : kindCases()) {
    const std::string name = "kind" + std::to_string(static_cast<int>(c.kind));
    const std::string drawing = write(name + ".dxf", c.drawing);
    std::string problem;
    // The drawing is first opened without the shell, to prove it holds exactly one entity of the
    // intended kind. Otherwise a misread drawing could pass for a kind that is not exported.
    const auto db = cadrt::openDrawing(drawing, problem);
    ASSERT_TRUE(db) << problem;
    const std::vector<OdDbObjectId> ids = db->modelSpaceIds();
    ASSERT_EQ(ids.size(), 1u) << name;
    ASSERT_EQ(db->store().records[cadrt::keyEntity(ids[0].key())].kind, c.kind) << name;

    const std::string obj = temp / (name + ".obj");
    // Emptied for each kind, so a failure message shows this run's transcript alone.
    transcript.str("");
    runExport(drawing, obj, false);
    // The file name is unique to the kind, so an OBJ found here cannot come from an earlier round.
    const bool exported = std::filesystem::exists(obj);
    EXPECT_EQ(exported, cadproduct::isExportedKind(c.kind)) << name << "\n" << transcript.str();
    EXPECT_EQ(shell->failed(), !exported) << name << "\n" << transcript.str();
    if (!exported) {
      const auto& failure = shell->firstFailure();
      ASSERT_TRUE(failure && failure->moduleReason) << name << "\n" << transcript.str();
      // An entity was selected but gave no mesh, which is a different reason from an empty
      // selection.
      EXPECT_EQ(*failure->moduleReason, cadproduct::kNoMeshesSelected);
    }
  }
}

TEST_F(ProductTest, TheAnswersReachTheSaveAsAndOptionsDialogsInTheirOrder) {
  const std::string drawing = write("face.dxf", dxf(kFace));
  // The same face is exported both ways, into separate files, so only the option can account for
  // the difference.
  for (const bool yUp : {false, true}) {
    const std::string obj = temp / (yUp ? "up.obj" : "flat.obj");
    runExport(drawing, obj, yUp);
    ASSERT_FALSE(shell->failed()) << transcript.str();
    // The outcome names the file with the writer's counts: one mesh of one quad.
    const cadshell::CommandOutcome& outcome = shell->lastOutcome();
    EXPECT_EQ(ConvertUtf16ToUtf8(outcome.command), cadproduct::kExportCommand);
    ASSERT_EQ(outcome.files.size(), 1u) << transcript.str();
    EXPECT_EQ(ConvertUtf16ToUtf8(outcome.files[0].path), obj);
    EXPECT_TRUE(outcome.files[0].counted);
    EXPECT_EQ(outcome.files[0].meshes, 1);
    EXPECT_EQ(outcome.files[0].faces, 1);
    std::ifstream in(obj);
    std::stringstream text;
    text << in.rdbuf();
    // The face's first corner (1, 2, 3) is written as it is, or turned to (1, -3, 2).
    EXPECT_NE(text.str().find(yUp ? "v 1 -3 2\n" : "v 1 2 3\n"), std::string::npos) << text.str();
  }
}

TEST_F(ProductTest, NothingSelectedIsNothingToExport) {
  runExport(write("empty.dxf", dxf("")), temp / "none.obj", false);
  const auto& failure = shell->firstFailure();
  ASSERT_TRUE(failure && failure->moduleReason) << transcript.str();
  EXPECT_EQ(*failure->moduleReason, cadproduct::kNoEntitiesSelected);
  EXPECT_TRUE(cadproduct::isNothingToExport(*failure->moduleReason));
  // What was said is the message with the script's name, the line number and the word error in
  // front.
  EXPECT_EQ(failure->said, u"export.scr:1: error: Vantril failed: " + *failure->moduleReason);
  EXPECT_EQ(failure->message, u"Vantril failed: " + *failure->moduleReason);
  EXPECT_TRUE(failure->files.empty());
}

TEST_F(ProductTest, WithoutADrawingTheExportRefusesInTheBoxTheHostsKnow) {
  // An empty path makes runExport skip opening a drawing, so the command starts with none.
  runExport("", temp / "none.obj", false);
  const auto& failure = shell->firstFailure();
  ASSERT_TRUE(failure && failure->moduleReason) << transcript.str();
  EXPECT_EQ(*failure->moduleReason, cadproduct::kNoDrawingRefusal);
  // This refusal must not count as nothing to export, so a host can tell the two apart.
  EXPECT_FALSE(cadproduct::isNothingToExport(*failure->moduleReason));
}

}  // namespace
