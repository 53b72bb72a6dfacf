// cadbatch as a person runs it: a folder tree of good, empty, damaged and mesh-less drawings,
// hosts that crash or hang (a stand-in worker), a second run, --force, Ctrl-C and the run after
// it, shards, and the status line on a terminal. Everything is checked through the report, the
// files and the exit status; waiting for a child gives up after a generous while so that a broken
// build fails instead of hanging, and measures nothing.
#include "testsupport/child_process.h"
#include "testsupport/files.h"
#include "testsupport/temp_dir.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ChildResult;
using testsupport::ChildRun;

const std::string kBatch = CADBATCH_BINARY;
const std::string kDouble = WORKER_DOUBLE;
const std::string kSample = SAMPLE_DRAWING;
const std::string kCorpus = CORPUS_FOLDER;
const std::string kModule = MODULE_FILE;

// A LINE is a valid entity but no mesh, so this drawing is expected to end as "no-meshes" and not
// as "failed".
constexpr char kLineOnly[] =
    "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n0\nENDSEC\n"
    "0\nEOF\n";

// A drawing of these entities (and blocks), a 3D face, a block and a reference to a block.
std::string dxf(const std::string& entities, const std::string& blocks = "") {
  // DXF alternates a group code line with a value line, so each piece passed in must end with a
  // line feed or all that follows shifts by one. Without blocks the BLOCKS section is left out
  // altogether.
  return (blocks.empty() ? "" : "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n") +
         "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}
std::string face() {
  // One unit square from four corners. The tests count it as one face, so the number of faces in a
  // report tells how many times this text was reached.
  return "0\n3DFACE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n1\n22\n1\n32\n0\n"
         "13\n0\n23\n1\n33\n0\n";
}
std::string reference(const std::string& block) {
  // The insertion point is one unit up in z, so a face reached through nested references does not
  // coincide with the one of the level above.
  return "0\nINSERT\n8\n0\n2\n" + block + "\n10\n0\n20\n0\n30\n1\n";
}
std::string block(const std::string& name, const std::string& entities) {
  // The entities stand between BLOCK and ENDBLK, with the base point at the origin; the block
  // draws nothing until a reference names it.
  return "0\nBLOCK\n8\n0\n2\n" + name + "\n70\n0\n10\n0\n20\n0\n30\n0\n" + entities +
         "0\nENDBLK\n8\n0\n";
}

// The report columns that the tests compare; the other four are read past.
struct Row {
  std::string outcome;
  long long faces = 0;
  std::string message;
};

class Batch : public ::testing::Test {
 protected:
  // For the test's own file access. The program is given the short relative names instead, since
  // its working directory is this same folder, and the report is expected to repeat those.
  std::string path(const std::string& name) const { return (dir_.path() / name).string(); }
  void put(const std::string& name, const std::string& contents) const {
    fs::create_directories(fs::path(path(name)).parent_path());
    // The stream is a temporary, destroyed at the end of the statement, so the contents are
    // flushed and the file closed before a batch starts. An existing file is overwritten, and
    // binary mode keeps each byte as given.
    std::ofstream(path(name), std::ios::binary) << contents;
  }
  void copy(const std::string& from, const std::string& name) const {
    // Writes a separate file rather than a link, so a test may change its drawing without touching
    // the sample.
    put(name, testsupport::readFile(from));
  }

  ChildRun batchRun(std::vector<std::string> args, bool standIn = false) const {
    ChildRun run;
    run.argv = {kBatch};
    if (standIn) run.argv.insert(run.argv.end(), {"--worker", kDouble});
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    // The settings file is placed in the test's folder, so the settings of the user who runs the
    // tests do not affect the results.
    run.env = {{"VANTRIL_REGISTRY", path("registry.ini")}, {"VANTRIL_OPENER", "true"}};
    run.workingDirectory = dir_.path().string();
    return run;
  }
  ChildResult batch(std::vector<std::string> args, bool standIn = false) const {
    return testsupport::runChild(batchRun(std::move(args), standIn));
  }

  std::map<std::string, Row> report(const std::string& name = "report.tsv") const {
    std::istringstream in(testsupport::readFile(path(name)));
    std::string line;
    std::getline(in, line);
    // An EXPECT, so a changed header fails the test and the rows are still read for the checks
    // that follow.
    EXPECT_EQ(line, "drawing\toutcome\tmeshes\tfaces\twarnings\tseconds\tmessage");
    std::map<std::string, Row> rows;
    while (std::getline(in, line)) {
      std::vector<std::string> fields;
      std::istringstream cells(line);
      for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
      // getline yields no field after a final tab, so a row with an empty message splits into six;
      // the resize adds the seventh, which is read below.
      fields.resize(7);
      // A drawing listed twice would leave only its last row here, so tests that compare the
      // number of rows count distinct drawings.
      rows[fields[0]] = {fields[1], std::atoll(fields[3].c_str()), fields[6]};
    }
    return rows;
  }

  // Every file under `folder` with its inode and modification time.
  std::map<std::string, std::pair<ino_t, long long>> snapshot(const std::string& folder) const {
    // A file replaced by a rename gets another inode, and one rewritten in place another time, so
    // comparing two snapshots shows either kind of write as well as files added or removed.
    std::map<std::string, std::pair<ino_t, long long>> files;
    for (const auto& entry : fs::recursive_directory_iterator(path(folder))) {
      struct stat info {};
      stat(entry.path().c_str(), &info);
      // Whole nanoseconds in one number: 2 s and 5 ns give 2000000005. Seconds alone would miss a
      // rewrite within the same second.
      files[entry.path().string()] = {info.st_ino,
                                      info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
    }
    return files;
  }

  // The hidden temporary files a writer leaves while it writes (".NAME.obj.XXXXXX").
  std::vector<std::string> temporaries(const std::string& folder) const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(path(folder))) {
      const std::string name = entry.path().filename().string();
      // Hidden names ending in ".cadbatch" are the stamps, which are meant to stay beside the
      // outputs, so they are not counted as leftovers.
      if (name.starts_with(".") && !name.ends_with(".cadbatch")) found.push_back(name);
    }
    return found;
  }

  bool waitForFile(const std::string& name) const {
    // 600 tries 50 ms apart, about 30 seconds; after that the caller's ASSERT fails rather than
    // the test waiting without end.
    for (int i = 0; i < 600; ++i) {
      if (fs::exists(path(name))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Whether the child has ended; it stays for finish() to reap.
  static bool ended(pid_t pid) {
    // With WNOHANG, waitid also returns 0 while the child still runs, and si_pid is then 0. The
    // pid comparison tells the two cases apart, which needs the zeroed start value.
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
  }

  // gtest builds a new fixture object for each test, so each test has a folder of its own and none
  // sees another's files.
  testsupport::TempDir dir_{"cadbatch_test"};
};

TEST_F(Batch, AFolderTreeIsExportedAndEachDrawingReported) {
  // Five files count as drawings by their extension, ".DXF" included. The text file must get no
  // row, which the row count below checks.
  copy(kSample, "in/good/house.dxf");
  copy(kCorpus + "/PinkEggFromLW.dxf", "in/good/sub/Egg.DXF");
  put("in/empty.dxf", "");
  put("in/damaged.dxf", "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n10\nnot a number\n");
  put("in/lines.dxf", kLineOnly);
  put("in/notes.txt", "not a drawing");
  const ChildResult result = batch({"in", "--out", "objs", "--report", "report.tsv"});
  // Asserted before the status is compared, because for a child ended by a signal the status holds
  // the signal's number and not an exit code.
  ASSERT_TRUE(result.exited) << testsupport::describe(result) << result.output;
  EXPECT_EQ(result.status, 1) << result.output;  // two drawings failed
  const auto rows = report();
  ASSERT_EQ(rows.size(), 5u) << result.output;
  EXPECT_EQ(rows.at("in/good/house.dxf").outcome, "exported");
  EXPECT_EQ(rows.at("in/good/house.dxf").faces, 38);
  EXPECT_EQ(rows.at("in/good/sub/Egg.DXF").outcome, "exported");
  EXPECT_EQ(rows.at("in/good/sub/Egg.DXF").faces, 288);
  EXPECT_EQ(rows.at("in/lines.dxf").outcome, "no-meshes");
  EXPECT_EQ(rows.at("in/empty.dxf").outcome, "failed");
  // The row carries the whole diagnostic with path and line, in the path's relative form as given
  // on the command line.
  EXPECT_EQ(rows.at("in/empty.dxf").message, "in/empty.dxf:1: error: the file is empty");
  EXPECT_EQ(rows.at("in/damaged.dxf").outcome, "failed");
  EXPECT_TRUE(rows.at("in/damaged.dxf").message.starts_with("in/damaged.dxf:")) << result.output;
  // The OBJs mirror the drawings' paths; the written files read back as OBJ.
  EXPECT_TRUE(testsupport::readFile(path("objs/good/house.obj")).starts_with("# Wavefront OBJ"));
  EXPECT_TRUE(fs::exists(path("objs/good/sub/Egg.obj")));
  // A drawing without meshes must leave no OBJ at all, not an empty one.
  EXPECT_FALSE(fs::exists(path("objs/lines.obj")));
  EXPECT_TRUE(temporaries("objs").empty());
  // Not on a terminal: a line per drawing, then the summary.
  EXPECT_NE(result.output.find("in/good/house.dxf: exported (9 meshes, 38 faces)\n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("\n5 drawings: 2 exported, 1 without meshes, 2 failed\n"),
            std::string::npos)
      << result.output;

  // Without the failures the batch succeeds, unless a drawing without meshes is made one.
  EXPECT_EQ(batch({"in/good", "in/lines.dxf", "--out", "objs2"}).status, 0);
  EXPECT_EQ(batch({"in/good", "in/lines.dxf", "--out", "objs3", "--strict"}).status, 1);
}

TEST_F(Batch, PngPutsAPictureOfEachDrawingBesideItsObj) {
  copy(kSample, "in/house.dxf");
  copy(kCorpus + "/PinkEggFromLW.dxf", "in/sub/egg.dxf");
  const ChildResult result = batch({"in", "--out", "objs", "--png", "--report", "report.tsv"});
  ASSERT_EQ(result.status, 0) << result.output;
  // One drawing lies at the root of the input and one in a subfolder, so the mirrored folder is
  // checked for both kinds of output.
  for (const char* name : {"objs/house", "objs/sub/egg"}) {
    EXPECT_TRUE(fs::exists(path(std::string(name) + ".obj"))) << name;
    const std::string png = testsupport::readFile(path(std::string(name) + ".png"));
    // The eight signature bytes that start each PNG file; a file that merely exists, or holds
    // text, does not pass.
    EXPECT_TRUE(png.starts_with("\x89PNG\r\n\x1a\n")) << name;
    EXPECT_GT(png.size(), 2000u) << name << ": more than an empty picture";
  }
  // The picture is one of the options: a run without it is another export.
  EXPECT_EQ(batch({"in", "--out", "objs", "--png", "--report", "report.tsv"}).status, 0);
  EXPECT_EQ(report().at("in/house.dxf").outcome, "up-to-date");
  EXPECT_EQ(batch({"in", "--out", "objs", "--report", "report.tsv"}).status, 0);
  EXPECT_EQ(report().at("in/house.dxf").outcome, "exported");
}

TEST_F(Batch, GroupByLayerAndColoursWriteAGroupPerLayerAndAnMtlBesideEachObj) {
  copy(kSample, "in/house.dxf");
  put("in/lines.dxf", kLineOnly);
  const ChildResult result =
      batch({"in", "--out", "objs", "--group-by-layer", "--colours", "--report", "report.tsv"});
  ASSERT_EQ(result.status, 0) << result.output;
  const std::string obj = testsupport::readFile(path("objs/house.obj"));
  EXPECT_TRUE(obj.starts_with("# Wavefront OBJ file written by MoskLib80U\nmtllib house.mtl\n"))
      << obj;
  // The line feeds on both sides make this match a whole line, so a longer group name with the
  // same beginning would not do.
  for (const char* group : {"\ng Faces\n", "\ng Solids\n", "\ng Meshes\n", "\ng Grids\n"})
    EXPECT_NE(obj.find(group), std::string::npos) << group << obj;
  // Colour index 1 is red, hence the diffuse colour 1 0 0.
  EXPECT_NE(testsupport::readFile(path("objs/house.mtl")).find("newmtl aci_1\nKd 1 0 0\n"),
            std::string::npos);
  // The counts come from what was written, as for a plain export; a drawing without meshes is
  // one here too.
  auto rows = report();
  EXPECT_EQ(rows.at("in/house.dxf").outcome, "exported");
  EXPECT_EQ(rows.at("in/house.dxf").faces, 38);
  EXPECT_EQ(rows.at("in/lines.dxf").outcome, "no-meshes");
  // Without an OBJ there is nothing to refer to a material file, so none may appear.
  EXPECT_FALSE(fs::exists(path("objs/lines.mtl")));
  // The stamp records the options: the same run is up to date, one without them is another.
  EXPECT_EQ(
      batch({"in", "--out", "objs", "--group-by-layer", "--colours", "--report", "report.tsv"})
          .status,
      0);
  EXPECT_EQ(report().at("in/house.dxf").outcome, "up-to-date");
  EXPECT_EQ(batch({"in", "--out", "objs", "--report", "report.tsv"}).status, 0);
  EXPECT_EQ(report().at("in/house.dxf").outcome, "exported");
  // The plain run writes to the same path, so a group line found here would mean that the grouped
  // OBJ had not been replaced.
  EXPECT_EQ(testsupport::readFile(path("objs/house.obj")).find("\ng "), std::string::npos);
  EXPECT_EQ(batch({"in", "--out", "objs", "--colours", "--script", "x.scr"}).status, 2);
}

TEST_F(Batch, ASecondRunSkipsEverythingAndForceOrOtherOptionsRedoIt) {
  copy(kSample, "in/a/house.dxf");
  copy(kSample, "in/b/shed.dxf");
  put("in/lines.dxf", kLineOnly);
  ASSERT_EQ(batch({"in", "--out", "objs"}).status, 0);
  // Taken over the whole output tree, so the comparison after the second run covers the hidden
  // stamps as well as the OBJs.
  const auto before = snapshot("objs");

  const ChildResult again = batch({"in", "--out", "objs", "--report", "report.tsv"});
  EXPECT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(snapshot("objs"), before) << "the second run rewrote something";
  const auto rows = report();
  EXPECT_EQ(rows.at("in/a/house.dxf").outcome, "up-to-date");
  // A skipped drawing must still report its 38 faces, though this run exports nothing for it.
  EXPECT_EQ(rows.at("in/a/house.dxf").faces, 38);
  EXPECT_EQ(rows.at("in/lines.dxf").outcome, "no-meshes");
  // Categories with a count of zero are left out of the summary, so this text also shows that
  // nothing was exported or failed.
  EXPECT_NE(again.output.find("3 drawings: 2 up to date, 1 without meshes\n"), std::string::npos)
      << again.output;

  struct Rerun {
    const char* name;
    std::vector<std::string> extra;
  };
  // The forced run repeats the options of the run before; the second changes one option and does
  // without --force. Each must cause a new export by itself.
  const Rerun reruns[] = {{"--force", {"--force"}}, {"other options", {"--y-up"}}};
  for (const Rerun& rerun : reruns) {
    // Taken anew in each round, since the round before has replaced the files.
    const auto previous = snapshot("objs");
    std::vector<std::string> args{"in", "--out", "objs", "--report", "report.tsv"};
    args.insert(args.end(), rerun.extra.begin(), rerun.extra.end());
    EXPECT_EQ(batch(args).status, 0) << rerun.name;
    EXPECT_EQ(report().at("in/a/house.dxf").outcome, "exported") << rerun.name;
    // Compares inode and time, not contents, so a rewrite with the same bytes counts as one.
    EXPECT_NE(snapshot("objs").at(path("objs/a/house.obj")), previous.at(path("objs/a/house.obj")))
        << rerun.name;
  }
  // A drawing edited since is redone, the others are not.
  put("in/b/shed.dxf", testsupport::readFile(kSample) + "\n");
  // --y-up is repeated because the last run used it; without it the options would differ, and
  // house.dxf would be redone as well.
  batch({"in", "--out", "objs", "--y-up", "--report", "report.tsv"});
  EXPECT_EQ(report().at("in/b/shed.dxf").outcome, "exported");
  EXPECT_EQ(report().at("in/a/house.dxf").outcome, "up-to-date");
}

TEST_F(Batch, ExplodeGoesDownEveryLevelOrFailsSayingWhy) {
  // 300 levels, each block holding a face and a reference to the next.
  const auto name = [](int i) {
    std::string text(1, 'B');  // piece by piece: g++ 12 warns falsely on "literal" + string
    text += std::to_string(i);
    return text;
  };
  // Level i holds one face and a reference to level i + 1. At i = 299 the test 300 < 300 fails and
  // the chain ends, so the single reference to B0 reaches 300 faces.
  std::string nested;
  for (int i = 0; i < 300; ++i)
    nested += block(name(i), face() + (i + 1 < 300 ? reference(name(i + 1)) : ""));
  put("in/deep.dxf", dxf(reference("B0"), nested));
  // A refers to B and B back to A. The face outside the blocks could be exported by itself, so the
  // missing OBJ checked at the end shows that no partial result is kept.
  put("in/loop.dxf", dxf(face() + reference("A"), block("A", face() + reference("B")) +
                                                      block("B", face() + reference("A"))));
  const ChildResult result = batch({"in", "--out", "objs", "--explode", "--report", "report.tsv"});
  EXPECT_EQ(result.status, 1) << result.output;
  const auto rows = report();
  EXPECT_EQ(rows.at("in/deep.dxf").outcome, "exported") << rows.at("in/deep.dxf").message;
  EXPECT_EQ(rows.at("in/deep.dxf").faces, 300);
  // The status 1 above comes from this drawing alone; the deep one beside it must still be
  // exported.
  EXPECT_EQ(rows.at("in/loop.dxf").outcome, "failed");
  EXPECT_NE(rows.at("in/loop.dxf").message.find("references itself"), std::string::npos)
      << rows.at("in/loop.dxf").message;
  EXPECT_FALSE(fs::exists(path("objs/loop.obj")));
}

TEST_F(Batch, ADrawingWithoutMeshesSaysWhatExplodeWouldExportAndStillGetsItsPicture) {
  // Two references to a block of two faces: 2 * 2 = 4 mesh entities, the numbers expected in the
  // message.
  put("in/blocks.dxf", dxf(reference("A") + reference("A"), block("A", face() + face())));
  put("in/lines.dxf", kLineOnly);
  const ChildResult result = batch({"in", "--out", "objs", "--png", "--report", "report.tsv"});
  EXPECT_EQ(result.status, 0) << result.output;
  const auto rows = report();
  EXPECT_EQ(rows.at("in/blocks.dxf").outcome, "no-meshes");
  EXPECT_EQ(rows.at("in/blocks.dxf").message,
            "2 block references hold 4 mesh entities: --explode exports them");
  EXPECT_EQ(rows.at("in/lines.dxf").outcome, "no-meshes");
  // A drawing with no block references has nothing for --explode to find, so it must not be given
  // the advice.
  EXPECT_EQ(rows.at("in/lines.dxf").message, "");
  for (const char* png : {"objs/blocks.png", "objs/lines.png"})
    EXPECT_TRUE(testsupport::readFile(path(png)).starts_with("\x89PNG")) << png;
  EXPECT_NE(result.output.find("in/blocks.dxf: no meshes: 2 block references hold 4 mesh "
                               "entities: --explode exports them\n"),
            std::string::npos)
      << result.output;
}

TEST_F(Batch, NamesThatWouldBreakACommandLineAreTakenAsTheyAre) {
  // A quote could end a quoted argument, a leading space could be trimmed away, and "{obj}" is the
  // very placeholder that the script below uses for the output path.
  for (const char* name : {"in/say \"hi\".dxf", "in/{obj}.dxf", "in/ lead.dxf"})
    copy(kSample, name);
  put("own.scr", "Vantril\nall\n\n{obj}\nNo\nOK\n");
  for (const bool own : {false, true}) {
    SCOPED_TRACE(own ? "an own script" : "the export");
    // --force makes each round export anew, so the second does not pass on files that the first
    // left.
    std::vector<std::string> args{"in",      "--out",    "objs",      "--png",
                                  "--force", "--report", "report.tsv"};
    if (own) args.insert(args.end(), {"--script", "own.scr"});
    const ChildResult result = batch(args);
    EXPECT_EQ(result.status, 0) << result.output;
    // Both the report and the output files must carry the name unchanged, which shows that nothing
    // was substituted or cut on the way.
    for (const std::string stem : {"say \"hi\"", "{obj}", " lead"}) {
      EXPECT_EQ(report().at(fs::path("in") / (stem + ".dxf")).outcome, "exported") << stem;
      EXPECT_TRUE(fs::exists(dir_.path() / "objs" / (stem + ".obj"))) << stem;
      EXPECT_TRUE(fs::exists(dir_.path() / "objs" / (stem + ".png"))) << stem;
    }
  }
}

TEST_F(Batch, NothingIsWrittenThroughALinkInTheOutputTree) {
  copy(kSample, "tree/house.dxf");
  copy(kSample, "tree/shed.dxf");
  put("victim/notes.txt", "notes");
  // --out inside the input tree, where the drawings came with links beside them.
  fs::create_directories(path("tree/objs"));
  // A link's relative target counts from the folder of the link: from tree/objs two levels up is
  // the test's folder. One link stands where an OBJ would go and the other where a PNG would, so
  // both kinds of output are covered.
  fs::create_symlink("../../victim/notes.txt", path("tree/objs/house.obj"));
  fs::create_symlink("../../victim/notes.txt", path("tree/objs/shed.png"));
  const ChildResult result =
      batch({"tree", "--out", "tree/objs", "--png", "--report", "report.tsv"});
  EXPECT_EQ(result.status, 1) << result.output;
  // The link's target must keep its contents, whichever output was refused.
  EXPECT_EQ(testsupport::readFile(path("victim/notes.txt")), "notes");
  const auto rows = report();
  for (const char* drawing : {"tree/house.dxf", "tree/shed.dxf"}) {
    EXPECT_EQ(rows.at(drawing).outcome, "failed") << drawing;
    EXPECT_NE(rows.at(drawing).message.find("is a symbolic link (to '../../victim/notes.txt'); "
                                            "cadbatch writes nothing through a link"),
              std::string::npos)
        << rows.at(drawing).message;
  }
  // The link must be left in place too: neither followed nor replaced by a regular file.
  EXPECT_TRUE(fs::is_symlink(path("tree/objs/house.obj")));
}

TEST_F(Batch, DrawingsThatCannotBeReadFailTheBatchAndLinksMergeIntoTheFirstPath) {
  copy(kSample, "in/real/house.dxf");
  // Both names lead to one file. "in/b.dxf" comes before "in/real/house.dxf" in order, so it is
  // the path that is kept.
  fs::create_symlink("real/house.dxf", path("in/b.dxf"));
  fs::create_symlink(path("in/nowhere.dxf"), path("in/dangling.dxf"));
  // An ordinary open of a FIFO for reading waits for a writer, and none comes here; the expected
  // message names the file's type instead.
  ASSERT_EQ(mkfifo(path("in/pipe.dxf").c_str(), 0644), 0);
  // Listing only warns about the duplicate and ends with 0; it is the export below that fails on
  // the unreadable entries.
  const ChildResult listed = batch({"in", "--list"});
  EXPECT_EQ(listed.status, 0) << listed.output;
  EXPECT_NE(listed.output.find("cadbatch: warning: 'in/real/house.dxf' is the same file as "
                               "'in/b.dxf', which is exported once, as 'in/b.dxf'\n"),
            std::string::npos)
      << listed.output;
  const ChildResult result = batch({"in", "--out", "objs", "--report", "report.tsv"});
  EXPECT_EQ(result.status, 1) << result.output;
  const auto rows = report();
  // The link, the dangling link and the FIFO. The file under "real" has no row of its own.
  EXPECT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows.at("in/b.dxf").outcome, "exported");
  EXPECT_EQ(rows.at("in/dangling.dxf").outcome, "failed");
  EXPECT_EQ(rows.at("in/pipe.dxf").message, "not read: a FIFO, not a drawing file");
  EXPECT_TRUE(fs::exists(path("objs/b.obj")));
}

TEST_F(Batch, YUpDefaultsToTheStoredSettingWhichTheBatchLeavesAsItIs) {
  copy(kSample, "in/house.dxf");
  const std::string settings = "[Software\\TELVANO\\Vantril for IntelliCAD]\nY Up=1\n";
  put("registry.ini", settings);
  // Three exports of one drawing: with no option, with the option on and with it off. The first
  // has to follow the stored value 1.
  ASSERT_EQ(batch({"in", "--out", "stored"}).status, 0);
  ASSERT_EQ(batch({"in", "--out", "up", "--y-up"}).status, 0);
  ASSERT_EQ(batch({"in", "--out", "flat", "--no-y-up"}).status, 0);
  const std::string stored = testsupport::readFile(path("stored/house.obj"));
  EXPECT_EQ(stored, testsupport::readFile(path("up/house.obj")));
  // Without this, the equality above would also hold if the option changed nothing in the file.
  EXPECT_NE(stored, testsupport::readFile(path("flat/house.obj")));
  // Compared as a whole, so even a rewrite that keeps the values but changes the layout would
  // show.
  EXPECT_EQ(testsupport::readFile(path("registry.ini")), settings);
}

TEST_F(Batch, AnOwnScriptGetsTheOutputPathAndFailsADrawingAsCadhostWould) {
  copy(kSample, "in/house.dxf");
  put("in/lines.dxf", kLineOnly);
  put("in/plain.dxf", kLineOnly);
  // The batch puts each drawing's output path in place of "{obj}", so one script serves them all.
  put("faces.scr", "Vantril\nlayer Faces\n\n{obj}\nNo\nOK\n");
  ChildResult result =
      batch({"in", "--out", "objs", "--script", "faces.scr", "--report", "report.tsv"});
  EXPECT_EQ(result.status, 0) << result.output;
  auto rows = report();
  EXPECT_EQ(rows.at("in/house.dxf").outcome, "exported");
  EXPECT_EQ(rows.at("in/house.dxf").faces, 2);              // layer Faces holds two 3D faces
  EXPECT_EQ(rows.at("in/lines.dxf").outcome, "no-meshes");  // nothing on that layer
  // The unknown command stands on the second line, which is the line number expected in the
  // message.
  put("bad.scr", "LIST\nFROB\n");
  result = batch({"in/house.dxf", "--out", "bad", "--script", "bad.scr", "--report", "report.tsv"});
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_EQ(report().at("in/house.dxf").message,
            "bad.scr:2: error: unknown command 'FROB'; HELP lists the commands");
}

TEST_F(Batch, ACrashOrAHangIsThatDrawingsOutcomeAlone) {
  // The outcome goes with the name: the contents are the same in all seven. The last two differ
  // only in the case of the extension.
  for (const char* name : {"in/a.dxf", "in/crash.dxf", "in/hang.dxf", "in/b.dxf", "in/nomesh.dxf",
                           "in/twin.dxf", "in/twin.DXF"})
    put(name, "stand-in");
  const ChildResult result = batch(
      {"in", "--out", "objs", "--jobs", "2", "--timeout", "1", "--quiet", "--report", "report.tsv"},
      true);
  ASSERT_TRUE(result.exited) << testsupport::describe(result);
  EXPECT_EQ(result.status, 1) << result.output;
  const auto rows = report();
  EXPECT_EQ(rows.at("in/a.dxf").outcome, "exported");
  EXPECT_EQ(rows.at("in/b.dxf").outcome, "exported");
  EXPECT_EQ(rows.at("in/nomesh.dxf").outcome, "no-meshes");
  EXPECT_EQ(rows.at("in/crash.dxf").outcome, "crashed");
  // Signal 6 is SIGABRT on Linux. Only this drawing may carry it; the others have outcomes of
  // their own.
  EXPECT_NE(rows.at("in/crash.dxf").message.find("signal 6"), std::string::npos);
  EXPECT_EQ(rows.at("in/hang.dxf").outcome, "timeout");
  // Both names map to twin.obj. Neither drawing is preferred: both fail, and the missing file
  // below shows that neither was written.
  for (const char* twin : {"in/twin.dxf", "in/twin.DXF"}) {
    EXPECT_EQ(rows.at(twin).outcome, "failed");
    EXPECT_NE(rows.at(twin).message.find("would be written to the same"), std::string::npos);
  }
  // No half-written file, under its own name or hidden.
  EXPECT_FALSE(fs::exists(path("objs/crash.obj")));
  EXPECT_FALSE(fs::exists(path("objs/hang.obj")));
  EXPECT_FALSE(fs::exists(path("objs/twin.obj")));
  // Compared with an empty list rather than by size, so that a failure prints the names of the
  // files left over.
  EXPECT_EQ(temporaries("objs"), std::vector<std::string>{}) << result.output;
  // Quiet: the failures and the summary only.
  size_t lines = 0;
  for (const char c : result.output) lines += c == '\n';
  // Four failure lines (the crash, the timeout and the two twins) and the summary.
  EXPECT_EQ(lines, 5u) << result.output;
  // The counts add up: 2 + 1 + 2 + 1 + 1 = 7, the files put in above.
  EXPECT_NE(result.output.find("7 drawings: 2 exported, 1 without meshes, 2 failed, 1 timed out, "
                               "1 crashed\n"),
            std::string::npos)
      << result.output;
}

TEST_F(Batch, ADrawingSavedOverWhileItIsExportedIsExportedAgain) {
  put("in/house-saved.dxf", "stand-in");
  // Runs the same batch again on each call and returns the new outcome; the export itself must
  // succeed each time.
  const auto outcome = [&] {
    EXPECT_EQ(batch({"in", "--out", "objs", "--report", "report.tsv"}, true).status, 0);
    return report().at("in/house-saved.dxf").outcome;
  };
  // Each run saves it over as it exports it: what the OBJ holds is never the drawing there.
  EXPECT_EQ(outcome(), "exported");
  // The second run is the real check: "up-to-date" here would vouch for an OBJ made from contents
  // that the drawing no longer has.
  EXPECT_EQ(outcome(), "exported");
  // No stamp may be kept, since it would mark the OBJ as matching the drawing now on disk.
  EXPECT_FALSE(fs::exists(path("objs/.house-saved.obj.cadbatch")));
}

TEST_F(Batch, CtrlCCancelsTheRunningDrawingAndARunAfterItCompletes) {
  // With one job the drawings run in order, so at the signal a.dxf is done, b-hang.dxf is running
  // and c.dxf has not started.
  for (const char* name : {"in/a.dxf", "in/b-hang.dxf", "in/c.dxf"}) put(name, "stand-in");
  // Stands in for the result of an earlier run: a cancelled export must leave it as it was.
  put("objs/b-hang.obj", "an older export");
  testsupport::Child child(
      batchRun({"in", "--out", "objs", "--jobs", "1", "--force", "--report", "report.tsv"}, true));
  // The marker shows that the hanging drawing has begun. A signal sent earlier could arrive before
  // a.dxf was finished and change the counts.
  ASSERT_TRUE(waitForFile("objs/hanging"));
  kill(child.pid(), SIGINT);
  const ChildResult stopped = child.finish();
  // The batch must end by the signal itself rather than with an exit code, so that its parent can
  // tell that it was interrupted.
  EXPECT_FALSE(stopped.exited);
  EXPECT_EQ(stopped.status, SIGINT) << stopped.output;
  EXPECT_NE(stopped.output.find("3 drawings: 1 exported, 2 cancelled\n"), std::string::npos)
      << stopped.output;
  auto rows = report();
  EXPECT_EQ(rows.at("in/a.dxf").outcome, "exported");
  EXPECT_EQ(rows.at("in/b-hang.dxf").outcome, "cancelled");
  EXPECT_EQ(rows.at("in/c.dxf").outcome, "cancelled");
  // The message tells a drawing that was never begun from one stopped halfway, though the outcome
  // is the same word.
  EXPECT_EQ(rows.at("in/c.dxf").message, "not started: the batch was interrupted");
  EXPECT_EQ(testsupport::readFile(path("objs/b-hang.obj")), "an older export");
  EXPECT_TRUE(temporaries("objs").empty());

  // Run without --force, so that a.dxf, finished before the interruption, is skipped and only the
  // two cancelled drawings are done.
  ChildRun calm = batchRun({"in", "--out", "objs", "--jobs", "1", "--report", "report.tsv"}, true);
  calm.env.push_back({"CADBATCH_DOUBLE_CALM", "1"});
  const ChildResult finished = testsupport::runChild(calm);
  EXPECT_EQ(finished.status, 0) << finished.output;
  rows = report();
  EXPECT_EQ(rows.at("in/a.dxf").outcome, "up-to-date");
  EXPECT_EQ(rows.at("in/b-hang.dxf").outcome, "exported");
  EXPECT_EQ(rows.at("in/c.dxf").outcome, "exported");
}

TEST_F(Batch, AKilledBatchLeavesTheRowsOfWhatItFinished) {
  for (const char* name : {"in/a.dxf", "in/b-hang.dxf", "in/c.dxf"}) put(name, "stand-in");
  // The old text must be gone afterwards: it would fail the header check in report().
  put("report.tsv", "a report of an earlier run\n");
  testsupport::Child child(
      batchRun({"in", "--out", "objs", "--jobs", "1", "--report", "report.tsv"}, true));
  ASSERT_TRUE(waitForFile("objs/hanging"));
  // By then a.dxf has its outcome; the batch gets no chance to write anything at its end.
  kill(child.pid(), SIGKILL);
  const ChildResult killed = child.finish();
  EXPECT_FALSE(killed.exited);
  EXPECT_EQ(killed.status, SIGKILL);
  const std::string text = testsupport::readFile(path("report.tsv"));
  // SIGKILL cannot be caught, so the rows have to be written as drawings finish. A final line feed
  // shows that no row was cut short.
  EXPECT_TRUE(text.ends_with("\n")) << text;
  const auto rows = report();
  // The running drawing and the waiting one have no outcome yet, so neither may have a row.
  EXPECT_EQ(rows.size(), 1u) << text;
  EXPECT_EQ(rows.at("in/a.dxf").outcome, "exported");
  EXPECT_EQ(rows.at("in/a.dxf").faces, 2);
  // Even a batch killed outright must not leave this second file beside the report.
  EXPECT_FALSE(fs::exists(path("report.tsv.part")));
}

TEST_F(Batch, ACrashRemovesWhatItsWorkerLeftAndNotAnotherWritersTemporary) {
  put("in/crash.dxf", "stand-in");
  // Another writer at work on the same OBJ (a cadhost session, another batch): its temporary is
  // locked for as long as it writes.
  put("objs/.crash.obj.Live01", "# Wavefront OBJ, being written");
  // The lock belongs to this open descriptor, so it stays open while the batch runs; closing it
  // afterwards releases the lock.
  const int live = open(path("objs/.crash.obj.Live01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live, 0);
  ASSERT_EQ(flock(live, LOCK_EX), 0);
  const ChildResult result = batch({"in", "--out", "objs", "--report", "report.tsv"}, true);
  close(live);
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_EQ(report().at("in/crash.dxf").outcome, "crashed");
  // Checks both sides at once: a leftover of the crashed worker would add a name, and a cleanup
  // that ignored the lock would leave the list empty.
  EXPECT_EQ(temporaries("objs"), std::vector<std::string>{".crash.obj.Live01"});
}

TEST_F(Batch, WhatABatchKilledOutrightLeftGoesWhenItResumes) {
  for (const char* name : {"in/a.dxf", "in/b-hang.dxf", "other/c.dxf"}) put(name, "stand-in");
  fs::create_directories(path("tmp"));
  // TMPDIR points the batches at this folder, which holds nothing else, so the entry count is the
  // number of scratch folders.
  const auto scratchFolders = [&] { return testsupport::folderEntries(path("tmp")).size(); };
  ChildRun first = batchRun({"in", "--out", "objs", "--jobs", "1"}, true);
  first.env.push_back({"TMPDIR", path("tmp")});
  testsupport::Child child(first);
  // From here on the first batch is known to be alive and in the middle of a drawing, as the next
  // two checks need.
  ASSERT_TRUE(waitForFile("objs/hanging"));
  // A batch that runs meanwhile leaves the living batch's folder alone.
  ChildRun meanwhile = batchRun({"other", "--out", "objs-other"}, true);
  meanwhile.env.push_back({"TMPDIR", path("tmp")});
  EXPECT_EQ(testsupport::runChild(meanwhile).status, 0);
  // One folder is left: the second batch has removed its own and kept the one of the batch still
  // running.
  EXPECT_EQ(scratchFolders(), 1u);

  kill(child.pid(), SIGKILL);
  EXPECT_EQ(child.finish().status, SIGKILL);
  // The killed batch could not clean up. This and the next check establish the leftovers; without
  // them the zero counts at the end would prove nothing.
  EXPECT_EQ(scratchFolders(), 1u);
  EXPECT_EQ(temporaries("objs").size(), 1u) << "the killed worker's half-written OBJ";

  // The same output folder, and below the same TMPDIR, so that this run can come upon both the
  // hidden OBJ and the scratch folder.
  ChildRun resume =
      batchRun({"in", "--out", "objs", "--jobs", "1", "--report", "report.tsv"}, true);
  resume.env.push_back({"TMPDIR", path("tmp")});
  resume.env.push_back({"CADBATCH_DOUBLE_CALM", "1"});
  const ChildResult resumed = testsupport::runChild(resume);
  EXPECT_EQ(resumed.status, 0) << resumed.output;
  EXPECT_EQ(report().at("in/b-hang.dxf").outcome, "exported");
  EXPECT_EQ(temporaries("objs"), std::vector<std::string>{});
  // Both the dead batch's folder and the one of this run must be gone.
  EXPECT_EQ(scratchFolders(), 0u);
}

TEST_F(Batch, ASecondCtrlCStopsAtOnceWithoutAPartialFile) {
  // The first drawing is the one whose host ignores a single interrupt; the second must never
  // start.
  for (const char* name : {"in/a-stubborn.dxf", "in/b.dxf"}) put(name, "stand-in");
  testsupport::Child child(
      batchRun({"in", "--out", "objs", "--jobs", "1", "--report", "report.tsv"}, true));
  ASSERT_TRUE(waitForFile("objs/hanging"));
  kill(child.pid(), SIGINT);
  // The host takes no notice of the first. Signals sent together may arrive as one, so the second
  // is sent again until the batch has ended.
  for (int i = 0; i < 600 && !ended(child.pid()); ++i) {
    // ended() leaves the child unreaped, so its pid cannot pass to another process and this signal
    // cannot hit a stranger.
    kill(child.pid(), SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const ChildResult stopped = child.finish();
  EXPECT_EQ(stopped.status, SIGINT) << stopped.output;
  const auto rows = report();
  EXPECT_EQ(rows.at("in/a-stubborn.dxf").outcome, "cancelled");
  EXPECT_EQ(rows.at("in/b.dxf").outcome, "cancelled");
  // Neither the final name nor a hidden temporary may remain, though the host was stopped without
  // finishing.
  EXPECT_FALSE(fs::exists(path("objs/a-stubborn.obj")));
  EXPECT_TRUE(temporaries("objs").empty());
}

TEST_F(Batch, TheShardsOfAListTakeEveryDrawingOnce) {
  // 11 is a multiple of neither 3 nor 4, so those shards cannot all be the same size and a drawing
  // lost in the rounding would show.
  for (int i = 0; i < 11; ++i) put("in/d" + std::to_string(i) + "/x.dxf", "stand-in");
  const ChildResult all = batch({"in", "--list"});
  ASSERT_EQ(all.status, 0) << all.output;
  // A multiset keeps repeats, so a drawing taken by two shards makes the comparison fail; a plain
  // set would hide it.
  std::multiset<std::string> expected;
  std::istringstream lines(all.output);
  for (std::string line; std::getline(lines, line);) expected.insert(line);
  ASSERT_EQ(expected.size(), 11u) << all.output;
  for (const int n : {1, 3, 4}) {
    std::multiset<std::string> taken;
    // Shards are numbered from 1, so for n = 3 the runs are 1/3, 2/3 and 3/3; 1/1 must give the
    // whole list.
    for (int k = 1; k <= n; ++k) {
      const ChildResult shard =
          batch({"in", "--list", "--shard", std::to_string(k) + "/" + std::to_string(n)});
      std::istringstream shardLines(shard.output);
      for (std::string line; std::getline(shardLines, line);) taken.insert(line);
    }
    EXPECT_EQ(taken, expected) << n;
  }
}

TEST_F(Batch, UsageErrorsAreStatusTwo) {
  // In turn: no output folder, an input that does not exist, and a job count that is no number.
  EXPECT_EQ(batch({"in"}).status, 2);
  EXPECT_EQ(batch({"missing", "--out", "o"}).status, 2);
  EXPECT_EQ(batch({"--jobs", "x", "a", "--out", "o"}).status, 2);
}

TEST_F(Batch, WhatCannotWorkIsSaidBeforeAnythingIsWritten) {
  copy(kSample, "in/house.dxf");
  put("afile", "not a folder");
  struct Case {
    const char* name;
    std::vector<std::string> args;  // run by a shell, after cadbatch
    // 2 for a command line that cannot be right, 1 for a run that fails because of its
    // surroundings.
    int status;
    const char* said;
  };
  const Case cases[] = {
      {"an output folder that is a file",
       {"in", "--out", "afile"},
       2,
       "cadbatch: error: the output folder 'afile' is a file, not a folder\n"},
      {"a report that is an input drawing",
       {"in", "--out", "objs", "--report", "in/house.dxf"},
       2,
       "cadbatch: error: the report 'in/house.dxf' is the drawing 'in/house.dxf', which it would "
       "overwrite; name another file\n"},
      {"a memory limit no host starts in",
       {"in", "--out", "objs", "--memory", "1"},
       1,
       "it runs out of memory as it starts within the limit of 1 byte a host process (--memory "
       "SIZE sets it; 0: no limit)"},
      {"a list that cannot be written",
       {"in", "--list", ">/dev/full"},
       1,
       "cadbatch: error: cannot write to the standard output: No space left on device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.status == 1 && testsupport::underAddressSanitizer() &&
        std::string(c.name).find("memory") != std::string::npos)
      continue;  // no address-space limit under AddressSanitizer
    // "$0" is the word after the command string in argv below, the program's path. exec replaces
    // the shell, so the status is the program's own. Arguments are joined unquoted so that
    // ">/dev/full" acts as a redirection.
    std::string line = "exec \"$0\"";
    for (const std::string& arg : c.args) line += " " + arg;
    // Taken for its environment and working directory; the arguments are replaced on the next
    // line.
    ChildRun run = batchRun({});
    run.argv = {"/bin/sh", "-c", line, kBatch};
    const ChildResult result = testsupport::runChild(run);
    EXPECT_TRUE(result.exited) << testsupport::describe(result);
    EXPECT_EQ(result.status, c.status) << result.output;
    EXPECT_NE(result.output.find(c.said), std::string::npos) << result.output;
    // Matters most for the report case, where the drawing itself was named as the file to write.
    EXPECT_EQ(testsupport::readFile(path("in/house.dxf")), testsupport::readFile(kSample));
    EXPECT_FALSE(fs::exists(path("objs/house.obj")));
  }
}

TEST_F(Batch, EachStopSignalEndsTheBatchAsThatSignalWould) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    // The marker of the previous round must go, or the wait below would return at once and the
    // signal could come too early.
    fs::remove_all(path("in"));
    fs::remove_all(path("objs"));
    for (const char* name : {"in/a-hang.dxf", "in/b.dxf"}) put(name, "stand-in");
    testsupport::Child child(
        batchRun({"in", "--out", "objs", "--jobs", "1", "--report", "report.tsv"}, true));
    ASSERT_TRUE(waitForFile("objs/hanging"));
    kill(child.pid(), signal);
    const ChildResult stopped = child.finish();
    EXPECT_FALSE(stopped.exited) << stopped.output;
    // The same signal must end the batch, not a common exit code, so each round expects a
    // different status.
    EXPECT_EQ(stopped.status, signal) << stopped.output;  // a shell says 128 + the signal
    EXPECT_EQ(report().at("in/a-hang.dxf").outcome, "cancelled");
    EXPECT_EQ(report().at("in/b.dxf").outcome, "cancelled");
  }
}

TEST_F(Batch, ARebuiltModuleRedoesTheOutputsAndAMovedOneDoesNot) {
  copy(kSample, "in/house.dxf");
  const std::string name = fs::path(kModule).filename().string();
  // A module finds the libraries it needs beside itself.
  const auto placeModule = [&](const std::string& folder) {
    // The module is copied, since a later step changes its bytes, while its libraries are only
    // linked. One call per folder: create_symlink throws when the link already exists.
    copy(kModule, folder + "/" + name);
    for (const auto& entry : fs::directory_iterator(fs::path(kModule).parent_path()))
      if (entry.path().extension() == ".so")
        fs::create_symlink(entry.path(), path(folder) / entry.path().filename());
  };
  placeModule("built");
  // Keeps the input, the output folder and the options the same; only the module's path varies, so
  // a change of outcome is due to the module.
  const auto run = [&](const std::string& folder) {
    const ChildResult result = batch(
        {"in", "--out", "objs", "--load", path(folder + "/" + name), "--report", "report.tsv"});
    EXPECT_EQ(result.status, 0) << result.output;
    return report().at("in/house.dxf").outcome;
  };
  EXPECT_EQ(run("built"), "exported");
  EXPECT_EQ(run("built"), "up-to-date");
  placeModule("moved");
  // Another path with the same bytes: the outputs made with the first copy still count.
  EXPECT_EQ(run("moved"), "up-to-date");
  // Rebuilt: the same path, other bytes (a byte more at the end still loads).
  put("built/" + name, testsupport::readFile(kModule) + std::string(1, '\0'));
  EXPECT_EQ(run("built"), "exported");
  // The new export has recorded the changed module, so a further run has nothing to do.
  EXPECT_EQ(run("built"), "up-to-date");
}

TEST_F(Batch, AScriptThatIsAFolderIsAUsageErrorAndOneThatRunsItselfFailsItsDrawing) {
  copy(kSample, "in/house.dxf");
  fs::create_directories(path("folder.scr"));
  ChildResult result = batch({"in", "--out", "objs", "--script", "folder.scr"});
  EXPECT_EQ(result.status, 2) << result.output;
  EXPECT_NE(result.output.find("cadbatch: error: cannot read script 'folder.scr': it is a folder"),
            std::string::npos)
      << result.output;
  // The script is refused before the output folder is made.
  EXPECT_FALSE(fs::exists(path("objs")));
  // The script's only line runs the script again, so it would never end without a limit on the
  // depth.
  put("self.scr", "SCRIPT self.scr\n");
  result = batch({"in", "--out", "objs", "--script", "self.scr", "--report", "report.tsv"});
  EXPECT_EQ(result.status, 1) << result.output;
  // The repeated step is folded into one entry with a count instead of being listed 17 times.
  EXPECT_EQ(report().at("in/house.dxf").message,
            "self.scr:1: error: cannot run script 'self.scr': scripts run scripts at most 16 deep "
            "(self.scr:1 (17 times))");
}

// What cadbatch with the stand-in host and these arguments shows on a terminal (a pseudo-terminal),
// and its wait status.
std::pair<std::string, int> onTerminal(const std::string& folder, std::vector<std::string> args) {
  // The program's path goes first, as it is both argv[0] and the file that execv starts.
  args.insert(args.begin(), {kBatch, "--worker", kDouble});
  int fd = -1;
  // The child gets the pseudo-terminal as its standard input, output and error, so the program
  // finds itself on a terminal; the parent reads what it shows from `fd`.
  const pid_t pid = forkpty(&fd, nullptr, nullptr, nullptr);
  if (pid < 0) return {"forkpty failed", -1};
  if (pid == 0) {
    // The child leaves by _exit, so that it does not run the exit handlers and buffered output
    // copied from the test process. 126 and 127 then show up as a failed status.
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("VANTRIL_REGISTRY", (folder + "/registry.ini").c_str(), 1);
    std::vector<char*> argv;
    // The pointers refer into `args`, which must not change before execv; the null after them ends
    // the list.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::string seen;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < giveUp) {
    pollfd p{fd, POLLIN, 0};
    // Wakes at least every 200 ms, so that the time limit is looked at even while the program
    // shows nothing.
    if (poll(&p, 1, 200) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // On Linux a read from the master side fails once the child's side is closed, so an error is a
    // normal end here, just as 0 is.
    if (n <= 0) break;  // the program ended
    seen.append(buffer, static_cast<size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(fd);
  return {seen, status};
}

TEST_F(Batch, OnATerminalOneStatusLineIsRedrawnInPlace) {
  for (const char* name : {"in/a.dxf", "in/b.dxf", "in/c-crash.dxf"}) put(name, "stand-in");
  // One job keeps the order fixed, so the crash comes last and the final status line counts all
  // three.
  const auto [seen, status] = onTerminal(dir_.path(), {"in", "--out", "objs", "--jobs", "1"});
  // This is the raw status from waitpid, so it has to be taken apart with the macros before it is
  // compared.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << seen;
  // Redrawn in place: a carriage return, the line, and the rest of the old one erased.
  EXPECT_NE(seen.find("\r3/3 drawings, 1 failed, "), std::string::npos) << seen;
  EXPECT_NE(seen.find(" faces/s, 0:"), std::string::npos) << seen;
  EXPECT_NE(seen.find("\x1b[K"), std::string::npos) << seen;
  // The failure is a line of its own; the exported drawings are not.
  EXPECT_NE(seen.find("in/c-crash.dxf: crashed: the host process ended by signal 6"),
            std::string::npos)
      << seen;
  // On a terminal the status line takes the place of a line per exported drawing, unlike the
  // output to a pipe.
  EXPECT_EQ(seen.find("in/a.dxf: exported"), std::string::npos) << seen;
  // The terminal turns the line feed into a carriage return and a line feed, hence "\r\n" here.
  EXPECT_NE(seen.find("3 drawings: 2 exported, 1 crashed\r\n"), std::string::npos) << seen;
}

TEST_F(Batch, OnATerminalANamesControlCharactersAreShownEscaped) {
  // A name that would move the cursor up a line and erase it, hiding its own failure.
  put("in/c-crash\x1b[1A\x1b[2K.dxf", "stand-in");
  // The failure is shown with and without --quiet, so both ways of printing it have to escape the
  // name.
  for (const bool quiet : {false, true}) {
    std::vector<std::string> args{"in", "--out", "objs", "--report", "report.tsv"};
    if (quiet) args.push_back("--quiet");
    const auto [seen, status] = onTerminal(dir_.path(), args);
    // The raw escape byte must not directly follow the name's start anywhere in the output, the
    // status line included; the program's own escape sequences are allowed.
    EXPECT_EQ(seen.find("c-crash\x1b"), std::string::npos) << seen;
    // Here the backslash is a visible character: the byte 0x1B is shown as the four characters
    // "\x1b".
    EXPECT_NE(seen.find("in/c-crash\\x1b[1A\\x1b[2K.dxf: crashed"), std::string::npos) << seen;
  }
  // Elsewhere (the report, a pipe) a name is kept as it is.
  EXPECT_EQ(report().count("in/c-crash\x1b[1A\x1b[2K.dxf"), 1u);
  EXPECT_NE(batch({"in", "--list"}).output.find("in/c-crash\x1b[1A\x1b[2K.dxf\n"),
            std::string::npos);
}

TEST_F(Batch, PathsReachTheHostAsTheBytesTheyAre) {
  // Names in another encoding than UTF-8: a drawing's and the output folder's (Latin-1).
  const std::string drawing = "in/bad\xff\xfe.dxf", out = "objs-caf\xe9";
  // The bytes 0xFF and 0xFE occur in no valid UTF-8 text, so a step that decoded the name and
  // encoded it again would change them.
  put(drawing, "stand-in");
  const ChildResult result = batch({"in", "--out", out, "--report", "report.tsv"}, true);
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(report().at(drawing).outcome, "exported");
  // Looked up by the same bytes, in the folder and in the file name, so a replaced character in
  // either would miss.
  EXPECT_TRUE(fs::exists(path(out + "/bad\xff\xfe.obj")));
}

}  // namespace
