// Shell sessions: the cadhost binary loads the built module and runs its three commands from
// scripts, with the settings file and the document opener moved into a temporary directory.
#include "testsupport/child_process.h"
#include "testsupport/files.h"
#include "testsupport/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const fs::path kShell = CADHOST_FILE;
const fs::path kModule = VANTRIL_MODULE_FILE;

size_t CountLinesStartingWith(const std::string& text, const std::string& start) {
  size_t count = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) count += line.rfind(start, 0) == 0;
  return count;
}

// A drawing with one of each supported kind and two entities the export leaves out.
const char kDrawing[] =
    "0\nSECTION\n2\nENTITIES\n"
    // 3D face, a quad
    "0\n3DFACE\n5\nA1\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n1\n22\n1\n32\n0\n13\n0\n"
    "23\n1\n33\n0\n"
    // 2D solid, a triangle (third and fourth corners equal)
    "0\nSOLID\n5\nA2\n8\n0\n10\n2\n20\n0\n30\n0\n11\n3\n21\n0\n31\n0\n12\n2\n22\n1\n32\n0\n13\n2\n2"
    "3\n1\n33\n0\n"
    // line: not a mesh
    "0\nLINE\n5\nA3\n8\n0\n10\n0\n20\n0\n30\n0\n11\n5\n21\n5\n31\n5\n"
    // polyface mesh: 4 vertices, 2 triangles
    "0\nPOLYLINE\n5\nA4\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n70\n64\n71\n4\n72\n2\n"
    "0\nVERTEX\n5\nA5\n8\n0\n10\n0\n20\n0\n30\n1\n70\n192\n"
    "0\nVERTEX\n5\nA6\n8\n0\n10\n1\n20\n0\n30\n1\n70\n192\n"
    "0\nVERTEX\n5\nA7\n8\n0\n10\n1\n20\n1\n30\n1\n70\n192\n"
    "0\nVERTEX\n5\nA8\n8\n0\n10\n0\n20\n1\n30\n1\n70\n192\n"
    "0\nVERTEX\n5\nA9\n8\n0\n10\n0\n20\n0\n30\n0\n70\n128\n71\n1\n72\n2\n73\n3\n"
    "0\nVERTEX\n5\nAA\n8\n0\n10\n0\n20\n0\n30\n0\n70\n128\n71\n1\n72\n3\n73\n4\n"
    "0\nSEQEND\n5\nAB\n8\n0\n"
    // polygon mesh 2 x 2, open: one quad
    "0\nPOLYLINE\n5\nB1\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n70\n16\n71\n2\n72\n2\n"
    "0\nVERTEX\n5\nB2\n8\n0\n10\n0\n20\n0\n30\n2\n70\n64\n"
    "0\nVERTEX\n5\nB3\n8\n0\n10\n0\n20\n1\n30\n2\n70\n64\n"
    "0\nVERTEX\n5\nB4\n8\n0\n10\n1\n20\n0\n30\n2\n70\n64\n"
    "0\nVERTEX\n5\nB5\n8\n0\n10\n1\n20\n1\n30\n2\n70\n64\n"
    "0\nSEQEND\n5\nB6\n8\n0\n"
    // circle: not a mesh
    "0\nCIRCLE\n5\nC1\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n"
    "0\nENDSEC\n0\nEOF\n";

struct Session {
  int status = -1;
  std::string output;
  std::string script;  // the script file the session ran
};

class ShellSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = temp.path();
    drawing = dir / "meshes.dxf";
    std::ofstream(drawing) << kDrawing;
    registry = dir / "registry.ini";
    opener = dir / "fake-opener";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> \"$0.out\"\n";
    fs::permissions(opener, fs::perms::owner_all);
  }

  // Runs cadhost in the temporary directory with the module loaded, the drawing open unless
  // noDrawing, and the script as its input; stdout and stderr together.
  Session run(const std::string& script, std::vector<std::string> extraOptions = {},
              bool noDrawing = false) {
    const fs::path scriptFile = dir / ("session" + std::to_string(++sessions) + ".scr");
    std::ofstream(scriptFile) << script;
    testsupport::ChildRun child;
    child.argv = {kShell.string(), "--load", kModule.string(), "--script", scriptFile.string()};
    child.argv.insert(child.argv.end(), extraOptions.begin(), extraOptions.end());
    if (!noDrawing) child.argv.push_back(drawing.string());
    child.env = {{"VANTRIL_REGISTRY", registry.string()}, {"VANTRIL_OPENER", opener.string()}};
    child.workingDirectory = dir.string();
    const testsupport::ChildResult result = testsupport::runChild(child);
    return {result.exited ? result.status : 128 + result.status, result.output,
            scriptFile.string()};
  }

  testsupport::TempDir temp{"vantril_shell"};
  fs::path dir, drawing, registry, opener;
  int sessions = 0;
};

TEST_F(ShellSessionTest, TheThreeCommands) {
  const Session s =
      run("VantrilAbout\nVantrilHelp\nVantril\nall\n\nout.obj\n\n\nQUIT\n", {"--vernum", "9.0.1"});
  EXPECT_EQ(s.status, 0) << s.output;
  EXPECT_NE(s.output.find("loaded menu group 'Vantril'"), std::string::npos) << s.output;
  EXPECT_NE(s.output.find("Vantril for Bricscad 9 version 1.0"), std::string::npos) << s.output;
  EXPECT_NE(s.output.find("Save As: Wavefront OBJ Files (*.obj) <Export.obj>: out.obj"),
            std::string::npos);
  EXPECT_NE(s.output.find("Vantril Options\nY axis points upwards [Yes/No] <No>: "),
            std::string::npos)
      << s.output;
  EXPECT_NE(s.output.find("Successfully exported 4 meshes"), std::string::npos) << s.output;
  const std::string obj = testsupport::readFile(dir / "out.obj");
  EXPECT_EQ(CountLinesStartingWith(obj, "o "), 4u) << obj;
  EXPECT_EQ(CountLinesStartingWith(obj, "f "), 5u) << obj;  // quad, triangle, two triangles, quad

  // Help went to the opener with the help file beside the module, or, without a built help file,
  // ended in the error box.
  const fs::path help = kModule.parent_path() / "Vantril_Bricscad.chm";
  if (fs::exists(help)) {
    EXPECT_EQ(testsupport::readFile(opener.string() + ".out"),
              "1\n" + fs::canonical(help).string() + "\n");
    EXPECT_EQ(s.output.find("Error displaying help file"), std::string::npos) << s.output;
  } else {
    EXPECT_NE(s.output.find("Error displaying help file"), std::string::npos) << s.output;
  }
}

// A drawing of about two megabytes, read in pieces on threads: faces, solids, polyfaces and
// polygon meshes on a few layers, with lines and circles between them.
std::string LargeDrawing() {
  std::string body;
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i), layer = "8\nL" + std::to_string(i % 5) + "\n";
    body += "0\n3DFACE\n" + layer + "10\n" + n + "\n20\n0\n30\n0.5\n11\n" + n +
            ".25\n21\n1\n31\n0\n12\n0\n22\n1.75\n32\n0\n";
    if (i % 3) body += "13\n-1\n23\n" + n + "\n33\n2\n";
    body += "0\nSOLID\n" + layer + "10\n0\n20\n" + n + "\n11\n1\n21\n0\n12\n0\n22\n1\n";
    body += "0\nLINE\n10\n0\n20\n0\n11\n" + n + "\n21\n1\n0\nCIRCLE\n10\n1\n40\n2\n";
    body += "0\nPOLYLINE\n" + layer + "66\n1\n70\n64\n71\n4\n72\n2\n";
    for (int v = 0; v < 4; ++v)
      body += "0\nVERTEX\n10\n" + std::to_string(v % 2) + "\n20\n" + std::to_string(v / 2) +
              "\n30\n" + n + "\n70\n192\n";
    body += "0\nVERTEX\n70\n128\n71\n1\n72\n2\n73\n3\n0\nVERTEX\n70\n128\n71\n2\n72\n4\n73\n3\n";
    body += "0\nSEQEND\n0\nPOLYLINE\n70\n16\n71\n3\n72\n2\n";
    for (int v = 0; v < 6; ++v)
      body += "0\nVERTEX\n70\n64\n10\n" + std::to_string(v) + "\n20\n" + n + "\n";
    body += "0\nSEQEND\n";
  }
  return "0\nSECTION\n2\nENTITIES\n" + body + "0\nENDSEC\n0\nEOF\n";
}

TEST_F(ShellSessionTest, TheObjIsTheSameForEveryThreadCount) {
  std::ofstream(drawing, std::ios::trunc) << LargeDrawing();
  ASSERT_GT(fs::file_size(drawing), 1u << 20);  // pieces of a quarter of a megabyte each
  std::string first;
  for (const char* jobs : {"1", "2", "3", "16"}) {
    SCOPED_TRACE(jobs);
    const std::string obj = std::string("out") + jobs + ".obj";
    const Session s = run("Vantril\nall\n\n" + obj + "\n\n\nQUIT\n", {"--jobs", jobs});
    ASSERT_EQ(s.status, 0) << s.output;
    ASSERT_NE(s.output.find("Successfully exported 12000 meshes"), std::string::npos) << s.output;
    const std::string bytes = testsupport::readFile(dir / obj);
    ASSERT_FALSE(bytes.empty()) << obj;
    if (first.empty())
      first = bytes;
    else
      EXPECT_TRUE(bytes == first) << "the OBJ written with --jobs " << jobs << " differs";
  }
}

TEST_F(ShellSessionTest, HelpErrorWhenNoProgramOpensTheFile) {
  fs::remove(opener);  // the opener cannot be started
  const Session s = run("VantrilHelp\nQUIT\n", {"--vernum", "7.0"});
  EXPECT_NE(s.output.find("Vantril for Bricscad ???? version 1.0\nError displaying help file"),
            std::string::npos)
      << s.output;
}

TEST_F(ShellSessionTest, CommandsWithoutMainWindowOrDrawing) {
  const Session s = run("VantrilAbout\nVantril\nQUIT\n", {"--no-main-window"}, /*noDrawing=*/true);
  // The export did nothing: the script fails at its line, as at the module's failure line.
  EXPECT_EQ(s.status, 1) << s.output;
  EXPECT_NE(s.output.find(":2: error: Vantril failed: This command needs an active drawing"),
            std::string::npos)
      << s.output;
  EXPECT_NE(s.output.find("Vantril for Bricscad 10 version 1.0\nVersion"), std::string::npos)
      << s.output;
  EXPECT_NE(s.output.find("This command needs an active drawing"), std::string::npos) << s.output;
  EXPECT_EQ(s.output.find("Select mesh objects:"), std::string::npos)
      << "no prompt without a drawing";
}

TEST_F(ShellSessionTest, TheMenuRunsTheModulesCommands) {
  const Session s = run("MENU\n10.3\nQUIT\n");
  EXPECT_NE(s.output.find("Export to OBJ...  [^C^CVantril]"), std::string::npos) << s.output;
  EXPECT_NE(s.output.find("Vantril for Bricscad 10 version 1.0\nVersion"), std::string::npos)
      << s.output;
}

struct CancelCase {
  const char* name;
  const char* script;
  const char* message;
};

const CancelCase kCancelCases[] = {
    {"selection cancelled", "Vantril\n^C\nQUIT\n", "*Cancel*"},
    {"empty selection", "Vantril\n\nQUIT\n", "Failure [No entities selected]\n"},
    {"only unsupported entities", "Vantril\nhandle A3 C1\n\nQUIT\n",
     "Failure [No meshes selected]\n"},
    {"file dialog cancelled", "Vantril\nall\n\n^C\nQUIT\n", "Failure [Command cancelled]\n"},
    {"options dialog cancelled", "Vantril\nall\n\nout.obj\nYes\nCancel\nQUIT\n",
     "Failure [Command cancelled]\n"},
    {"input ends in the options dialog", "Vantril\nall\n\nout.obj\nYes\n",
     "Failure [Command cancelled]\n"},
};

TEST_F(ShellSessionTest, EveryCancelOfTheExport) {
  for (const CancelCase& c : kCancelCases) {
    SCOPED_TRACE(c.name);
    const Session s = run(c.script);
    EXPECT_NE(s.output.find(c.message), std::string::npos) << s.output;
    EXPECT_EQ(s.output.find("Successfully exported"), std::string::npos) << s.output;
    EXPECT_FALSE(fs::exists(dir / "out.obj"));
    EXPECT_FALSE(fs::exists(registry)) << "nothing stored without a confirmed options dialog";
  }
}

TEST_F(ShellSessionTest, DeclinedReplaceAsksAgainAndCancelKeepsTheOldFile) {
  std::ofstream(dir / "out.obj") << "old";
  const Session s = run("Vantril\nall\n\nout.obj\nNo\n^C\nQUIT\n");
  EXPECT_NE(s.output.find("out.obj already exists. Replace it? [Yes/No] <No>: No\nSave As:"),
            std::string::npos)
      << s.output;
  EXPECT_NE(s.output.find("Failure [Command cancelled]\n"), std::string::npos) << s.output;
  EXPECT_EQ(testsupport::readFile(dir / "out.obj"), "old");
}

TEST_F(ShellSessionTest, YUpPersistsAcrossShellRuns) {
  // First run: check the box and confirm; the meshes are turned, (x, y, z) -> (x, -z, y).
  Session s = run("Vantril\nhandle B1\n\nup.obj\nYes\nOK\nQUIT\n");
  EXPECT_EQ(s.status, 0) << s.output;
  EXPECT_NE(s.output.find("Successfully exported 1 meshes"), std::string::npos) << s.output;
  EXPECT_NE(testsupport::readFile(dir / "up.obj").find("v 0 -2 0\n"), std::string::npos)
      << testsupport::readFile(dir / "up.obj");

  // Second run: the box opens checked; Enter keeps it.
  s = run("Vantril\nhandle B1\n\nagain.obj\n\n\nQUIT\n");
  EXPECT_NE(s.output.find("Y axis points upwards [Yes/No] <Yes>: "), std::string::npos) << s.output;
  EXPECT_NE(testsupport::readFile(dir / "again.obj").find("v 0 -2 0\n"), std::string::npos);

  // Third run: unchecked and cancelled stores nothing; the fourth still opens checked.
  s = run("Vantril\nhandle B1\n\nnot.obj\nNo\nCancel\nQUIT\n");
  EXPECT_FALSE(fs::exists(dir / "not.obj"));
  s = run("Vantril\nhandle B1\n\nflat.obj\nNo\nOK\nQUIT\n");
  EXPECT_NE(s.output.find("Y axis points upwards [Yes/No] <Yes>: No"), std::string::npos)
      << s.output;
  EXPECT_NE(testsupport::readFile(dir / "flat.obj").find("v 0 0 2\n"), std::string::npos)
      << testsupport::readFile(dir / "flat.obj");

  // Fifth run: the unchecked state was stored.
  s = run("Vantril\nhandle B1\n\nflat2.obj\n\n\nQUIT\n");
  EXPECT_NE(s.output.find("Y axis points upwards [Yes/No] <No>: "), std::string::npos) << s.output;
}

TEST(HelpFileTest, BuiltBesideTheModuleAsCompiledHtmlHelp) {
  const fs::path help = kModule.parent_path() / "Vantril_Bricscad.chm";
  if (!fs::exists(help)) GTEST_SKIP() << "chmcmd was not found at build time";
  const std::string content = testsupport::readFile(help);
  ASSERT_GE(content.size(), 4u);
  EXPECT_EQ(content.substr(0, 4), "ITSF") << "the CHM signature";
  for (const char* topic : {"/index.html", "/selecting.html", "/options.html", "/obj-file.html",
                            "/troubleshooting.html", "/commands.html"}) {
    EXPECT_NE(content.find(topic), std::string::npos) << topic;
  }
}

// Scripts that cannot go astray: EXPERT answers the replace question, so a script reads the same
// whether the file exists; an answer a prompt does not take stops the script at its line; the
// Save As prompt takes a quoted path and refuses a folder that is not there.
struct ScriptCase {
  const char* name;
  bool outputExists;  // out.obj holds "old" before the run
  const char* script;
  int status;
  // Expected in the transcript; {dir} is the session's folder and {script} the script's path.
  const char* printed;
  const char* written;  // the file expected to hold the export, or null for none
};

const ScriptCase kScriptCases[] = {
    {"EXPERT 2 answers the replace question", true,
     "SETVAR EXPERT 2\nVantril\nall\n\nout.obj\nNo\nOK\nQUIT\n", 0,
     "Save As: Wavefront OBJ Files (*.obj) <Export.obj>: out.obj\n"
     "{dir}/out.obj already exists. Replace it? [Yes/No] <No>: Yes (EXPERT 2)\n"
     "Vantril Options\nY axis points upwards [Yes/No] <No>: No\n",
     "out.obj"},
    {"the same script without the file", false,
     "SETVAR EXPERT 2\nVantril\nall\n\nout.obj\nNo\nOK\nQUIT\n", 0,
     "Save As: Wavefront OBJ Files (*.obj) <Export.obj>: out.obj\nVantril Options\n", "out.obj"},
    {"EXPERT 1 still asks", true, "SETVAR EXPERT 1\nVantril\nall\n\nout.obj\nYes\nNo\nOK\nQUIT\n",
     0, "{dir}/out.obj already exists. Replace it? [Yes/No] <No>: Yes\nVantril Options\n",
     "out.obj"},
    {"EXPERT takes a small number", false, "SETVAR EXPERT lots\nQUIT\n", 1,
     "{script}:1: error: EXPERT takes a whole number from 0 to 5, not 'lots'\n", nullptr},
    {"a check box answer it does not take", false, "Vantril\nall\n\nout.obj\nyess\nOK\nQUIT\n", 1,
     "Y axis points upwards [Yes/No] <No>: yess\n"
     "{script}:5: error: 'yess' is not an answer to \"Y axis points upwards [Yes/No]\"\n"
     "Failure [Command cancelled]\n",
     nullptr},
    {"a button answer it does not take", false, "Vantril\nall\n\nout.obj\nNo\nOKAY\nQUIT\n", 1,
     "OK/Cancel <OK>: OKAY\n{script}:6: error: 'OKAY' is not an answer to \"OK/Cancel\"\n"
     "Failure [Command cancelled]\n",
     nullptr},
    {"a replace answer it does not take", true, "Vantril\nall\n\nout.obj\nsure\nNo\nOK\nQUIT\n", 1,
     "{script}:5: error: 'sure' is not an answer to \"{dir}/out.obj already exists. Replace it? "
     "[Yes/No]\"\nFailure [Command cancelled]\n",
     nullptr},
    {"a selection it does not take", false, "Vantril\nall\nlayr 0\n\nout.obj\nNo\nOK\nQUIT\n", 1,
     "{script}:3: error: 'layr 0' is not an answer to \"Select mesh objects\": unknown selection "
     "'layr 0'\n*Cancel*\n",
     nullptr},
    {"a quoted path", false, "Vantril\nall\n\n\"my folder/out.obj\"\nNo\nOK\nQUIT\n", 0,
     "Successfully exported 4 meshes", "my folder/out.obj"},
    {"the host names the file the export wrote", false, "Vantril\nall\n\nout.obj\nNo\nOK\nQUIT\n",
     0, "Successfully exported 4 meshes\nwrote '{dir}/out.obj' (", "out.obj"},
    {"an empty answer to OPEN", false, "OPEN\n\nQUIT\n", 1,
     "Drawing to open: \n{script}:1: error: OPEN needs the path of a DWG or DXF drawing; nothing "
     "was "
     "done\n",
     nullptr},
    {"a folder to OPEN", false, "OPEN sub\nQUIT\n", 3,
     "sub: error: a folder, not a drawing file\n{script}:1: error: OPEN failed: cannot open "
     "'sub'\n",
     nullptr},
    // What the DWG reader says of the damage depends on whether it is installed (tests/dwg).
    {"a damaged DWG drawing to OPEN", false, "OPEN house.dwg\nQUIT\n", 3,
     "house.dwg: error: ", nullptr},
    {"a folder that does not exist", false, "Vantril\nall\n\nnone/out.obj\nNo\nOK\nQUIT\n", 1,
     "{script}:4: error: 'none/out.obj' is not an answer to \"Save As\": the folder '{dir}/none' "
     "does not exist\nFailure [Command cancelled]\n",
     nullptr},
};

TEST_F(ShellSessionTest, ScriptCases) {
  fs::create_directory(dir / "my folder");
  fs::create_directory(dir / "sub");
  std::ofstream(dir / "house.dwg", std::ios::binary) << std::string("AC1027\0\x01\xff\x1b[31m", 11);
  for (const ScriptCase& c : kScriptCases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "out.obj");
    if (c.outputExists) std::ofstream(dir / "out.obj") << "old";
    const Session s = run(c.script);
    std::string printed = c.printed;
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{"{dir}", dir.string()}, {"{script}", s.script}})
      for (size_t at; (at = printed.find(name)) != std::string::npos;)
        printed.replace(at, name.size(), value);
    EXPECT_EQ(s.status, c.status) << s.output;
    EXPECT_NE(s.output.find(printed), std::string::npos) << s.output;
    // A script that stopped took none of its later lines for commands.
    if (c.status != 0) {
      EXPECT_EQ(s.output.find("Command: OK"), std::string::npos) << s.output;
    }
    if (c.written) {
      EXPECT_EQ(CountLinesStartingWith(testsupport::readFile(dir / c.written), "o "), 4u)
          << c.written;
      fs::remove(dir / c.written);
    } else {
      EXPECT_EQ(testsupport::readFile(dir / "out.obj"), c.outputExists ? "old" : "");
      EXPECT_EQ(s.output.find("wrote '"), std::string::npos) << "nothing written, nothing named";
    }
  }
}

// The help viewer is started detached: what it prints never reaches the command line, and while
// it stays open it holds none of cadhost's output, so a pipe after cadhost ends when cadhost does.
TEST_F(ShellSessionTest, TheHelpViewerIsDetachedFromTheCommandLine) {
  if (!fs::exists(kModule.parent_path() / "Vantril_Bricscad.chm"))
    GTEST_SKIP() << "the help file was not built (no chmcmd)";
  // A viewer that prints and lingers, as a CHM viewer run in the foreground by xdg-open does.
  std::ofstream(opener, std::ios::trunc)
      << "#!/bin/sh\necho $$ > \"$0.pid\"\necho 'viewer output'\necho 'viewer warning' >&2\n"
         "exec sleep 60\n";
  const Session s = run("VantrilHelp\nQUIT\n");  // returns once the output pipe is closed
  std::istringstream pidText(testsupport::readFile(opener.string() + ".pid"));
  pid_t viewer = 0;
  pidText >> viewer;
  ASSERT_GT(viewer, 0) << "the viewer did not start";
  const bool stillOpen = kill(viewer, 0) == 0;
  kill(viewer, SIGKILL);
  EXPECT_EQ(s.status, 0) << s.output;
  EXPECT_TRUE(stillOpen) << "the session ended while the viewer stayed open";
  EXPECT_EQ(s.output.find("viewer"), std::string::npos) << s.output;
  EXPECT_EQ(s.output.find("Error displaying help file"), std::string::npos) << s.output;
}

}  // namespace

// After an export the host says when the drawing's coordinates are too large for single precision
// to hold them to 0.001, and by how much they may be rounded; the exported vertices show it.
TEST_F(ShellSessionTest, LargeCoordinatesGetANoteOnSinglePrecision) {
  struct Case {
    const char* x;
    const char* y;
    const char* note;    // nullptr: none
    const char* vertex;  // the first vertex line of the OBJ file
  };
  const Case cases[] = {
      {"2345678.123", "5678901.456",
       "note: the drawing's coordinates reach 5678901.456, more than single precision (in which "
       "OBJ vertices are written) holds to 0.001; they may be rounded by up to 0.25",
       "v 2345678 5678901.5 100.25"},
      {"-40000", "1",
       "note: the drawing's coordinates reach 40000, more than single precision (in "
       "which OBJ vertices are written) holds to 0.001; they may be rounded by up "
       "to 0.001953125",
       "v -40000 1 100.25"},
      {"20000.5", "1", nullptr, "v 20000.5 1 100.25"},  // half a step there is 0.00098
      {"1.5", "2", nullptr, "v 1.5 2 100.25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    const std::string x = c.x, y = c.y;
    std::ofstream(drawing) << "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n5\nA1\n8\n0\n10\n" + x +
                                  "\n20\n" + y + "\n30\n100.25\n11\n" + x + "\n21\n0\n31\n0\n12\n" +
                                  x + "\n22\n1\n32\n0\n13\n0\n23\n1\n33\n0\n0\nENDSEC\n0\nEOF\n";
    const Session s = run("SETVAR EXPERT 2\nVantril\nall\n\nout.obj\nNo\nOK\nQUIT\n");
    EXPECT_EQ(s.status, 0) << s.output;
    const size_t wrote = s.output.find("wrote '");
    ASSERT_NE(wrote, std::string::npos) << s.output;
    const std::string after = s.output.substr(s.output.find('\n', wrote) + 1);
    if (c.note) {
      EXPECT_EQ(after.substr(0, after.find('\n')), c.note) << s.output;
    } else {
      EXPECT_EQ(after.find("note:"), std::string::npos) << s.output;
    }
    const std::string obj = testsupport::readFile(dir / "out.obj");
    EXPECT_NE(obj.find(std::string("\n") + c.vertex + "\n"), std::string::npos) << obj;
  }
}

// The module's "Error displaying help file" gives no reason; the host adds why and where the help
// is, one line after it.
TEST_F(ShellSessionTest, HelpThatCannotBeShownSaysWhyAndWhereTheFileIs) {
  const fs::path help = kModule.parent_path() / "Vantril_Bricscad.chm";
  if (!fs::exists(help)) GTEST_SKIP() << "no help file was built (chmcmd is missing)";
  const std::string where = "; the help is " + fs::canonical(help).string() +
                            "; install a CHM viewer or set VANTRIL_OPENER";
  const auto openerExiting = [&](const std::string& name, int status) {
    const fs::path file = dir / name;
    std::ofstream(file) << "#!/bin/sh\nexit " << status << "\n";
    fs::permissions(file, fs::perms::owner_all);
    return file.string();
  };
  struct Case {
    std::vector<std::pair<std::string, std::string>> env;
    std::string reason;
  };
  const Case cases[] = {
      {{{"VANTRIL_OPENER", ""}, {"PATH", (dir / "no-such-folder").string()}},
       "xdg-open is not installed"},
      {{{"VANTRIL_OPENER", (dir / "none").string()}},
       (dir / "none").string() + " is not installed"},
      {{{"VANTRIL_OPENER", openerExiting("no-program", 3)}},
       (dir / "no-program").string() + " found no program for it"},
      {{{"VANTRIL_OPENER", openerExiting("no-file", 2)}},
       (dir / "no-file").string() + " found no such file"},
      {{{"VANTRIL_OPENER", openerExiting("broken", 4)}},
       (dir / "broken").string() + " failed (exit status 4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const fs::path scriptFile = dir / "help.scr";
    std::ofstream(scriptFile) << "VantrilHelp\nQUIT\n";
    testsupport::ChildRun child;
    child.argv = {kShell.string(), "--load", kModule.string(), "--script", scriptFile.string()};
    child.env = {{"VANTRIL_REGISTRY", registry.string()}};
    child.env.insert(child.env.end(), c.env.begin(), c.env.end());
    child.workingDirectory = dir.string();
    const testsupport::ChildResult result = testsupport::runChild(child);
    EXPECT_NE(
        result.output.find("\nError displaying help file\n" + c.reason + where + "\nCommand: QUIT"),
        std::string::npos)
        << result.output;
  }
}
