// The parts of cadbatch that decide before anything runs: the options, the OBJ each drawing gets
// and the refusal of two drawings for one OBJ, the shards, the stamps, the report and summary.
#include "cadhost/batch/batch_options.h"
#include "cadhost/batch/batch_report.h"
#include "cadhost/batch/drawing_list.h"
#include "cadhost/batch/job_outcome.h"
#include "cadhost/batch/job_script.h"
#include "cadhost/batch/progress.h"
#include "cadhost/batch/up_to_date.h"
#include "cadhost/batch/worker_protocol.h"
#include "platform/files/replace_file.h"
#include "testsupport/child_process.h"
#include "testsupport/files.h"
#include "testsupport/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

using namespace cadbatch;
namespace fs = std::filesystem;

// The messages are compared in full, so a change to the wording of an option's error has to be
// made here too.
TEST(BatchOptions, WrongCommandLinesAreRefusedWithAReason) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // empty: accepted
  };
  // --list does without --out, which is otherwise required. The shards 3/2 and 0/2 break the two
  // ends of 1 <= K <= N.
  const Case cases[] = {
      {{"plans", "--out", "objs"}, ""},
      {{"plans", "--list"}, ""},
      {{"plans"}, "no output folder given: --out FOLDER"},
      {{"--out", "objs"}, "no drawings given: name DWG or DXF files or folders that hold them"},
      {{"plans", "--out"}, "option '--out' needs a value"},
      {{"plans", "--out", "o", "--jobs", "0"},
       "option '--jobs' takes a number of drawings at a time from 1 to 256, not '0'"},
      {{"plans", "--out", "o", "--timeout", "-1"},
       "option '--timeout' takes a number of seconds above 0, not '-1'"},
      {{"plans", "--out", "o", "--memory", "lots"},
       "option '--memory' takes a size such as 4G, 512M or 0 for no limit, not 'lots'"},
      {{"plans", "--out", "o", "--shard", "3/2"},
       "option '--shard' takes K/N with 1 <= K <= N, such as 2/8, not '3/2'"},
      {{"plans", "--out", "o", "--shard", "0/2"},
       "option '--shard' takes K/N with 1 <= K <= N, such as 2/8, not '0/2'"},
      {{"plans", "--out", "o", "--force=yes"}, "option '--force' takes no value"},
      {{"plans", "--out", "o", "--frobnicate"}, "unknown option '--frobnicate'"},
      {{"plans", "--out", "o", "--script", "s.scr", "--y-up"},
       "--script runs a script of your own on each drawing; it does not go with --select, "
       "--explode, --y-up, --no-y-up, --group-by-layer or --colours"},
      {{"plans", "--out", "o", "--script", "s.scr", "--colours"},
       "--script runs a script of your own on each drawing; it does not go with --select, "
       "--explode, --y-up, --no-y-up, --group-by-layer or --colours"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseBatchOptions(c.args).error, c.error) << c.args.back();
  }
  // A value may follow as the next argument or after '='. --select adds up in the order given, and
  // after "--" even "--b" is a path.
  const BatchOptions o =
      parseBatchOptions({"a", "--select", "layer Roof", "--select=type 3DFACE", "--out=o",
                         "--shard", "2/5", "--memory", "512M", "--no-y-up", "--", "--b"})
          .options;
  EXPECT_EQ(o.selections, (std::vector<std::string>{"layer Roof", "type 3DFACE"}));
  EXPECT_EQ(o.paths, (std::vector<std::string>{"a", "--b"}));
  EXPECT_EQ(o.shardIndex, 2);
  EXPECT_EQ(o.shardCount, 5);
  // M counts in units of 2 to the 20th: 512M is 512 * 1048576 = 536870912 bytes.
  EXPECT_EQ(o.memoryBytes, 512ull << 20);
  EXPECT_EQ(o.yUp, false);
}

// The extension gives way to .obj, or .obj is added where there is none. When several drawings
// come to one OBJ, none of them wins: each is refused, with the others named in the reason.
TEST(DrawingList, OutputsMirrorThePathsAndAClashRefusesEveryDrawingInIt) {
  // Each entry is the path, the path below the folder searched, the OBJ and the reason for
  // refusal; the last two are for placeOutputs() to fill.
  std::vector<BatchDrawing> drawings = {
      {"plans/a/b/house.dxf", "a/b/house.dxf", "", ""},
      {"plans/shed.DXF", "shed.DXF", "", ""},
      {"plans/shed.dxf", "shed.dxf", "", ""},
      {"more/shed.dxf", "shed.dxf", "", ""},
      {"noext", "noext", "", ""},
  };
  placeOutputs(drawings, "/out");
  EXPECT_EQ(drawings[0].obj, "/out/a/b/house.obj");
  EXPECT_TRUE(drawings[0].refused.empty());
  EXPECT_EQ(drawings[4].obj, "/out/noext.obj");
  // shed.DXF and the two shed.dxf differ in case or folder, but all three come to /out/shed.obj.
  for (size_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(drawings[i].obj, "/out/shed.obj");
    EXPECT_NE(drawings[i].refused.find("would be written to the same '/out/shed.obj'"),
              std::string::npos)
        << drawings[i].refused;
    // Each refusal must name both of the other paths, so a person can find every drawing in the
    // clash from one message.
    for (size_t j = 1; j <= 3; ++j) {
      if (j != i) {
        EXPECT_NE(drawings[i].refused.find("'" + drawings[j].path + "'"), std::string::npos);
      }
    }
  }
}

TEST(DrawingList, FoldersAreSearchedForDwgAndDxfInAnyCaseInAStableOrder) {
  testsupport::TempDir dir("cadbatch_list");
  fs::create_directories(dir.path() / "in/z/deep");
  for (const char* name : {"in/b.dxf", "in/A.DXF", "in/z/deep/c.Dxf", "in/notes.txt", "in/z/d.dwg",
                           "in/z/E.DWG", "in/z/f.dwgx"})
    std::ofstream(dir / name) << "x";
  // The link leads back to its own ancestor; a walk that followed it would list the same drawings
  // again at each level.
  fs::create_directory_symlink(dir.path() / "in", dir.path() / "in/z/loop");  // not followed
  // b.dxf is given twice, through its folder and by name, and must be listed once.
  const FoundDrawings found = findDrawings({dir / "in/", dir / "in/b.dxf"});
  ASSERT_TRUE(found.errors.empty());
  std::vector<std::string> relative;
  for (const BatchDrawing& d : found.drawings) relative.push_back(d.relative);
  // The order is by byte value, so capitals come before small letters: z/E.DWG before z/d.dwg, and
  // z/d.dwg before z/deep because '.' sorts before 'e'.
  EXPECT_EQ(relative,
            (std::vector<std::string>{"A.DXF", "b.dxf", "z/E.DWG", "z/d.dwg", "z/deep/c.Dxf"}));
  // The slash at the end of "in/" must not be doubled in the path.
  EXPECT_EQ(found.drawings[0].path, dir / "in/A.DXF");
  EXPECT_EQ(findDrawings({dir / "missing"}).errors.size(), 1u);
}

TEST(DrawingList, WhatCannotBeReadIsSaidAndLinksToOneDrawingGiveTheFirstPath) {
  testsupport::TempDir dir("cadbatch_list");
  const fs::path in = dir.path() / "in";
  fs::create_directories(in / "locked");
  fs::create_directories(in / "z");
  std::ofstream(in / "locked/hidden.dxf") << "x";
  fs::create_directories(in / "m");
  std::ofstream(in / "m/real.dxf") << "x";
  // Links to one drawing: whichever the folder lists first, the path that sorts first is kept.
  fs::create_symlink(in / "m/real.dxf", in / "z/link.dxf");
  fs::create_symlink("../m/real.dxf", in / "z/a-link.dxf");
  fs::create_symlink(in / "gone.dxf", in / "dangling.dxf");
  // Opening a FIFO to read waits for a writer, so the search must tell it by its type and not by
  // trying it.
  ASSERT_EQ(mkfifo((in / "pipe.dxf").c_str(), 0644), 0);
  fs::create_symlink(in / "pipe.dxf", in / "to-pipe.dxf");
  fs::create_directory_symlink(in / "m", in / "folder.dxf");  // not followed, as folder links
  // The child may walk as another user, who needs to enter these folders whatever rights they were
  // created with.
  for (const fs::path& folder : {dir.path(), in, in / "m", in / "z"}) chmod(folder.c_str(), 0755);
  // No rights at all, so that listing this folder fails; hidden.dxf must not turn up in the
  // output.
  chmod((in / "locked").c_str(), 0);
  // Root reads any folder: the walk is done as an ordinary user.
  const testsupport::ChildResult walked = testsupport::runForked([&] {
    // The group is changed first, since after setuid() the process no longer has the right to do
    // it. The fork keeps the loss of rights out of the test process.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 1;
    const FoundDrawings found = findDrawings({in.string()});
    // Paths are printed relative to `in`, so these lines do not depend on where the temporary
    // folder is.
    for (const BatchDrawing& d : found.drawings)
      std::printf("%s | %s\n", fs::path(d.path).lexically_relative(in).c_str(), d.refused.c_str());
    for (const std::string& warning : found.warnings) std::printf("warning: %s\n", warning.c_str());
    // A folder below that cannot be read is a refused entry in the list and not an error, so 0 is
    // expected here.
    return found.errors.empty() ? 0 : 2;
  });
  // Given back before the assertion, which would leave the test at once and with it a folder whose
  // contents cannot be removed.
  chmod((in / "locked").c_str(), 0755);
  ASSERT_EQ(walked.status, 0) << walked.output;
  const std::string i = in.string();
  // Entries come sorted by path, then the warnings. The two links in z are missing from the list
  // because m/real.dxf sorts before them and stands for all three; folder.dxf is not mentioned at
  // all.
  EXPECT_EQ(
      walked.output,
      "dangling.dxf | not read: a link to '" + i +
          "/gone.dxf': No such file or directory\n"
          "locked/ | cannot read the folder: Permission denied; the drawings in it are left out\n"
          "m/real.dxf | \n"
          "pipe.dxf | not read: a FIFO, not a drawing file\n"
          "to-pipe.dxf | not read: a link to '" +
          i +
          "/pipe.dxf', a FIFO, not a drawing file\n"
          "warning: '" +
          i + "/z/a-link.dxf' and '" + i + "/z/link.dxf' are the same file as '" + i +
          "/m/real.dxf', which is exported once, as '" + i + "/m/real.dxf'\n");
}

// linkOnTheWay() gives the first symbolic link met between the output folder and the OBJ, or an
// empty string when there is none.
TEST(DrawingList, NoLinkIsFollowedOutOfTheOutputTree) {
  testsupport::TempDir dir("cadbatch_links");
  const fs::path out = dir.path() / "out";
  fs::create_directories(out / "real");
  fs::create_directories(dir.path() / "victim");
  std::ofstream(dir.path() / "victim/notes.txt") << "notes";
  // A relative link is resolved from the folder that holds it, so this one leads from out to the
  // victim folder beside it.
  fs::create_symlink("../victim/notes.txt", out / "house.obj");
  fs::create_directory_symlink(dir.path() / "victim", out / "sub");
  const std::string o = out.string();
  EXPECT_EQ(linkOnTheWay(o, o + "/house.obj"), o + "/house.obj");
  // The answer is the link itself and not the OBJ, and what lies below the link need not exist.
  EXPECT_EQ(linkOnTheWay(o, o + "/sub/deeper/shed.obj"), o + "/sub");
  EXPECT_EQ(linkOnTheWay(o, o + "/real/shed.obj"), "");
  // Folders that are still to be made are no links, so a new subfolder is no obstacle.
  EXPECT_EQ(linkOnTheWay(o, o + "/new/folder/shed.obj"), "");
}

TEST(DrawingList, TheShardsOfABatchTakeEveryDrawingOnce) {
  std::vector<BatchDrawing> drawings;
  for (int i = 0; i < 23; ++i) {
    std::string name = std::to_string(i);
    name.insert(0, 1, 'd');
    drawings.push_back({name, "", "", ""});
  }
  // 23 gives each shard one drawing, and 40 leaves shards with none; both must still add up to the
  // whole batch.
  for (const int n : {1, 2, 3, 7, 23, 40}) {
    // A multiset keeps duplicates, so a drawing taken by two shards shows up as a count of 2.
    std::multiset<std::string> taken;
    // Shards count from 1, as K does in --shard K/N.
    for (int k = 1; k <= n; ++k)
      for (const BatchDrawing& d : takeShard(drawings, k, n)) taken.insert(d.path);
    EXPECT_EQ(taken.size(), drawings.size()) << n;
    for (const BatchDrawing& d : drawings) EXPECT_EQ(taken.count(d.path), 1u) << n << " " << d.path;
  }
}

// A drawing of time 1000 and an OBJ of time 2000, so the OBJ is the newer. Tests call SetUp()
// again to get this state back; it rewrites both files but leaves an old stamp where it is.
class Stamps : public ::testing::Test {
 protected:
  void SetUp() override {
    drawing_ = dir_ / "house.dxf";
    obj_ = dir_ / "house.obj";
    std::ofstream(drawing_) << "drawing";
    // Set after the write, which would otherwise move the time to now.
    setAge(drawing_, 1000);
    std::ofstream(obj_) << "obj";
    setAge(obj_, 2000);
  }
  static void setAge(const std::string& path, time_t seconds) {
    const utimbuf times{seconds, seconds};
    // A failed ASSERT leaves only this function, and the calling test goes on.
    ASSERT_EQ(utime(path.c_str(), &times), 0);
  }
  // Stamps `obj` as the worker would: the drawing as it is now, read, and the OBJ as written.
  bool stampNow(const std::string& obj, const Stamp& stamp) const {
    // There is nothing to stamp when the drawing cannot be identified, and the result is then
    // false.
    const auto drawing = identityOf(drawing_);
    return drawing && writeStamp(obj, stamp, *drawing, identityOf(obj));
  }
  testsupport::TempDir dir_{"cadbatch_stamps"};
  std::string drawing_, obj_;
};

TEST_F(Stamps, AnOutputIsUpToDateOnlyWithItsOptionsDrawingAndFile) {
  // A stamp holds the options key, the outcome, the meshes and the faces, here 3 and 12.
  ASSERT_TRUE(stampNow(obj_, {"y-up=0\n", Outcome::Exported, 3, 12}));
  EXPECT_TRUE(fs::exists(dir_ / ".house.obj.cadbatch"));
  const auto stamp = upToDate(drawing_, obj_, "y-up=0\n");
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->outcome, Outcome::Exported);
  EXPECT_EQ(stamp->faces, 12);
  EXPECT_FALSE(upToDate(drawing_, obj_, "y-up=1\n")) << "other options";

  struct Change {
    const char* name;
    std::function<void()> make;
  };
  // Each change breaks one condition alone. The replaced OBJ gets its old time of 2000 back, so
  // its time cannot give it away.
  const Change changes[] = {
      {"the drawing changed", [&] { std::ofstream(drawing_) << "drawing, edited"; }},
      {"the drawing is newer than the OBJ", [&] { setAge(drawing_, 3000); }},
      {"the OBJ was replaced",
       [&] {
         std::ofstream(obj_) << "another";
         setAge(obj_, 2000);
       }},
      {"the OBJ is gone", [&] { fs::remove(obj_); }},
  };
  for (const Change& change : changes) {
    // Puts back the files that the case before changed or removed, so that each case starts from a
    // valid stamp.
    SetUp();
    ASSERT_TRUE(stampNow(obj_, {"y-up=0\n", Outcome::Exported, 3, 12}));
    change.make();
    EXPECT_FALSE(upToDate(drawing_, obj_, "y-up=0\n")) << change.name;
  }
  // Stamped as it is, but the OBJ is older than the drawing: it was written before the drawing
  // was saved last, and may hold an older drawing.
  SetUp();
  // The stamp is made after this, so it matches both files, and only the comparison of their times
  // can refuse the output.
  setAge(drawing_, 3000);
  ASSERT_TRUE(stampNow(obj_, {"y-up=0\n", Outcome::Exported, 3, 12}));
  EXPECT_FALSE(upToDate(drawing_, obj_, "y-up=0\n")) << "an OBJ older than its drawing";
  // With equal times it cannot be told which was written first, so the drawing is exported again.
  setAge(drawing_, 2000);  // as old as the OBJ: not newer either
  ASSERT_TRUE(stampNow(obj_, {"y-up=0\n", Outcome::Exported, 3, 12}));
  EXPECT_FALSE(upToDate(drawing_, obj_, "y-up=0\n")) << "an OBJ as old as its drawing";
}

TEST_F(Stamps, TheDrawingIsTheOneTheWorkerRead) {
  // Read by the worker, then saved over (written beside it and renamed) while the export ran:
  // the stamp keeps the file that was read, and the file there now is another, even of the same
  // size and time.
  const auto read = identityOf(drawing_);
  ASSERT_TRUE(read);
  // Seven bytes as before and the same time of 1000, so size and time cannot tell the two files
  // apart.
  std::ofstream(dir_ / ".house.dxf.new") << "DRAWING";
  setAge(dir_ / ".house.dxf.new", 1000);
  // The rename puts another file under the old name, where writing in place would have kept the
  // same one.
  fs::rename(dir_ / ".house.dxf.new", drawing_);
  // Writing the stamp succeeds although the drawing has been replaced; the mismatch is for
  // upToDate() to find.
  ASSERT_TRUE(writeStamp(obj_, {"k\n", Outcome::Exported, 1, 2}, *read, identityOf(obj_)));
  EXPECT_FALSE(upToDate(drawing_, obj_, "k\n"));
  // Stamped with the file there now, it is.
  ASSERT_TRUE(stampNow(obj_, {"k\n", Outcome::Exported, 1, 2}));
  EXPECT_TRUE(upToDate(drawing_, obj_, "k\n"));
  // An export has an OBJ to stamp, or no stamp.
  EXPECT_FALSE(writeStamp(obj_, {"k\n", Outcome::Exported, 1, 2}, *read, std::nullopt));
}

// HeldFile is made before the drawing is read and asked afterwards whether the path still leads to
// the same, unaltered file.
TEST_F(Stamps, ADrawingHeldWhileItIsReadTellsWhetherItChanged) {
  struct Case {
    const char* name;
    std::function<void()> change;
    bool unchanged;
  };
  const Case cases[] = {
      {"left alone", [] {}, true},
      {"saved over: written beside it and renamed, of the same size and time",
       [&] {
         // Same length and same time as the drawing, so only the identity of the file tells of the
         // change.
         std::ofstream(dir_ / ".house.dxf.new") << "DRAWING";
         setAge(dir_ / ".house.dxf.new", 1000);
         fs::rename(dir_ / ".house.dxf.new", drawing_);
       },
       false},
      {"written in place", [&] { std::ofstream(drawing_, std::ios::app) << "\n0\nEOF\n"; }, false},
      {"removed", [&] { fs::remove(drawing_); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes the drawing anew for each case, with its time of 1000.
    SetUp();
    // Has to come before the change, since it fixes what the later comparison is made against.
    const HeldFile held(drawing_);
    ASSERT_TRUE(held.opened());
    c.change();
    EXPECT_EQ(held.unchanged(), c.unchanged);
  }
  // A file that could not be opened counts as changed, so nothing can be taken as current on its
  // account.
  EXPECT_FALSE(HeldFile(dir_ / "missing.dxf").unchanged());
}

TEST_F(Stamps, AnOutputOfAnyNameLengthCanBeUpToDate) {
  // A stamp's name is its OBJ's with ten bytes more, and its temporary seven more again; a file
  // name holds 255 bytes.
  for (const size_t length : {9u, 238u, 239u, 246u, 250u, 255u}) {
    SCOPED_TRACE(length);
    // The four characters of ".obj" are part of the length, so 255 is a full file name.
    const std::string obj = std::string(dir_ / std::string(length - 4, 'n')) + ".obj";
    std::ofstream(obj) << "obj";
    setAge(obj, 2000);
    ASSERT_TRUE(stampNow(obj, {"k\n", Outcome::Exported, 1, 2}));
    EXPECT_TRUE(upToDate(drawing_, obj, "k\n"));
    // Room for the temporary's seven bytes is part of the limit, or the stamp could not be
    // written.
    EXPECT_LE(fs::path(stampPathFor(obj)).filename().string().size() + 7, 255u);
  }
  // Two long names that begin alike have stamps of their own.
  const std::string stem = dir_ / std::string(240, 'n');
  EXPECT_NE(stampPathFor(stem + "a.obj"), stampPathFor(stem + "b.obj"));
}

TEST_F(Stamps, ADrawingWithoutMeshesStaysSoWhileItIsUnchanged) {
  // Without meshes there is no OBJ, so this stamp has to be valid with the file missing, which an
  // exported one is not.
  fs::remove(obj_);
  ASSERT_TRUE(stampNow(obj_, {"k\n", Outcome::NoMeshes, 0, 0}));
  ASSERT_TRUE(upToDate(drawing_, obj_, "k\n"));
  EXPECT_EQ(upToDate(drawing_, obj_, "k\n")->outcome, Outcome::NoMeshes);
  // The edit changes the drawing's size and time, which ends the validity of the stamp.
  std::ofstream(drawing_) << "now with a face";
  EXPECT_FALSE(upToDate(drawing_, obj_, "k\n"));
}

// A temporary is the OBJ's name with a dot before it and a dot and six characters after it.
// "cadbatch" and "toolong7" have eight, so a stamp is never taken for a temporary.
TEST_F(Stamps, AKilledWritersTemporariesGoAndNothingElse) {
  for (const char* name :
       {".house.obj.a1B2c3", ".house.obj.cadbatch", ".house.obj.toolong7", ".other.obj.a1B2c3"})
    std::ofstream(dir_ / name) << "x";
  // The OBJ itself and the temporaries of other OBJs, which another worker may be writing, must
  // stay.
  RemoveAbandonedTemporaries(obj_);
  EXPECT_FALSE(fs::exists(dir_ / ".house.obj.a1B2c3"));
  for (const char* kept :
       {".house.obj.cadbatch", ".house.obj.toolong7", ".other.obj.a1B2c3", "house.obj"})
    EXPECT_TRUE(fs::exists(dir_ / kept)) << kept;
}

TEST(BatchReport, TheSummarySaysEachOutcomeOnceAndTheReportKeepsOneRowALine) {
  std::vector<DrawingResult> results;
  const auto add = [&](Outcome outcome, int count) {
    for (int i = 0; i < count; ++i) results.push_back({"d", outcome, 0, 0, 0, 0, "", true});
  };
  add(Outcome::Exported, 962);
  add(Outcome::UpToDate, 21);
  add(Outcome::NoMeshes, 9);
  add(Outcome::Failed, 8);
  // The counts add up to 1000. Outcomes that did not occur are left out, and a single drawing is
  // written "1 drawing".
  EXPECT_EQ(summaryLine(results),
            "1000 drawings: 962 exported, 21 up to date, 9 without meshes, 8 failed");
  EXPECT_EQ(summaryLine({{"d", Outcome::Crashed, 0, 0, 0, 0, "", true}}), "1 drawing: 1 crashed");

  // A tab, a newline and a backslash inside a field are written as \t, \n and \\, so raw tabs and
  // newlines only separate fields and rows. Seconds have three decimals.
  const std::string text = reportText(
      {{"odd\tname.dxf", Outcome::Timeout, 1, 2, 3, 1.5, "line one\nback\\slash", true}});
  EXPECT_EQ(text,
            "drawing\toutcome\tmeshes\tfaces\twarnings\tseconds\tmessage\n"
            "odd\\tname.dxf\ttimeout\t1\t2\t3\t1.500\tline one\\nback\\\\slash\n");
}

TEST(BatchReport, ADrawingWithoutMeshesFailsOnlyAStrictBatch) {
  EXPECT_FALSE(isFailure(Outcome::NoMeshes, false));
  EXPECT_TRUE(isFailure(Outcome::NoMeshes, true));
  // These four fail a batch even when it is not strict; the check after them asks the strict one
  // about the good outcomes.
  for (const Outcome bad :
       {Outcome::Failed, Outcome::Timeout, Outcome::Crashed, Outcome::Cancelled})
    EXPECT_TRUE(isFailure(bad, false));
  for (const Outcome good : {Outcome::Exported, Outcome::UpToDate})
    EXPECT_FALSE(isFailure(good, true));
}

TEST(BatchProgress, TheStatusLineCountsCancelledDrawingsApartFromFailures) {
  struct Case {
    const char* name;
    std::vector<std::pair<Outcome, bool>> finished;  // outcome, whether a host ran it
    bool strict;
    const char* counts;  // the status line after "N/N drawings, "
  };
  // The results carry no faces, so the rate is 0 throughout. A cancel count appears only when
  // there is one, and strictness turns NoMeshes into a failure but leaves a cancelled drawing
  // apart.
  const Case cases[] = {
      {"nothing went wrong",
       {{Outcome::Exported, true}, {Outcome::UpToDate, false}},
       false,
       "0 failed, 0 faces/s"},
      {"each way of failing",
       {{Outcome::Failed, true}, {Outcome::Timeout, true}, {Outcome::Crashed, true}},
       false,
       "3 failed, 0 faces/s"},
      {"cancelled while running and never started",
       {{Outcome::Exported, true}, {Outcome::Cancelled, true}, {Outcome::Cancelled, false}},
       false,
       "0 failed, 2 cancelled, 0 faces/s"},
      {"a failure and a cancel",
       {{Outcome::Crashed, true}, {Outcome::Cancelled, true}},
       false,
       "1 failed, 1 cancelled, 0 faces/s"},
      {"no meshes is a failure only when strict",
       {{Outcome::NoMeshes, true}, {Outcome::Cancelled, true}},
       true,
       "1 failed, 1 cancelled, 0 faces/s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char* text = nullptr;
    size_t size = 0;
    // The stream allocates `text` itself. Pointer and size are valid only after a flush or a
    // close, and the buffer is the caller's to free.
    FILE* out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    {
      // The inner block ends the Progress before the stream it writes to is closed.
      Progress progress(out, /*terminal=*/true, false, c.strict, c.finished.size(), 0);
      for (const auto& [outcome, ran] : c.finished)
        progress.finished({"d.dxf", outcome, 0, 0, 0, 0, "", true}, 0, ran);
      progress.end();
    }
    // Closed before `text` is read, so that everything written is in the buffer.
    std::fclose(out);
    const std::string shown(text, size);
    std::free(text);
    const std::string n = std::to_string(c.finished.size());
    // The line starts with a carriage return because each state is drawn over the one before; the
    // one looked for has all drawings finished.
    EXPECT_TRUE(shown.find("\r" + n + "/" + n + " drawings, " + c.counts) != std::string::npos)
        << shown;
  }
  // In order: finished, total, failed, cancelled, faces per second, seconds elapsed and seconds
  // left. 1500 becomes 1.5k and 61 seconds 1:01.
  EXPECT_EQ(Progress::statusText(5, 9, 1, 2, 1500, 61, 30),
            "5/9 drawings, 1 failed, 2 cancelled, 1.5k faces/s, 1:01 elapsed, about 0:30 left");
  // With no cancelled drawings and nothing left to wait for, both parts are left out; below a
  // thousand the rate stays a plain number.
  EXPECT_EQ(Progress::statusText(9, 9, 0, 0, 20, 3, 0),
            "9/9 drawings, 0 failed, 20 faces/s, 0:03 elapsed");
}

TEST(BatchReport, RowsAreAppendedAsDrawingsFinishAndTheEndReplacesThemInOrder) {
  const testsupport::TempDir dir{"batch_report"};
  const std::string path = (dir.path() / "report.tsv").string();
  // The old rows must be gone as soon as the report is started, or they would mix with those of
  // this run.
  std::ofstream(path) << "an old report\nof another run\n";
  const DrawingResult a{"a.dxf", Outcome::Exported, 1, 2, 0, 0.25, "", true};
  const DrawingResult b{"b.dxf", Outcome::Failed, 0, 0, 0, 0.5, "no such\tthing", true};
  ReportFile report;
  std::string problem;
  ASSERT_TRUE(report.start(path, problem)) << problem;
  EXPECT_EQ(testsupport::readFile(path), reportHeader());
  // b finishes before a. The file is read back after each append, so a row has to reach the disk
  // at once and not when the report is closed.
  report.append(b);
  EXPECT_EQ(testsupport::readFile(path), reportHeader() + reportRow(b));
  report.append(a);
  EXPECT_EQ(testsupport::readFile(path), reportHeader() + reportRow(b) + reportRow(a));
  // The rows now stand in the order of the batch, a before b, in place of the order in which they
  // finished.
  ASSERT_TRUE(report.finish(reportText({a, b}), problem)) << problem;
  EXPECT_EQ(testsupport::readFile(path), reportText({a, b}));
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));

  ReportFile nowhere;
  // A path that cannot be written is reported at the start, before any drawing has been run.
  EXPECT_FALSE(nowhere.start((dir.path() / "no-such-folder" / "r.tsv").string(), problem));
  EXPECT_NE(problem.find("cannot write '"), std::string::npos) << problem;
}

TEST(JobOutcome, AWholeObjIsExportedAlsoWhenACtrlCCameAsItWasCommitted) {
  struct Case {
    const char* name;
    // The initialisers name only what differs from the defaults. objNamed is true by default, as
    // the empty case shows: it fails for want of an OBJ.
    JobFacts facts;
    Outcome outcome;
  };
  // The order of precedence: a failure outweighs a written OBJ, a written OBJ outweighs an
  // interrupt, and an interrupt outweighs the failure it caused.
  const Case cases[] = {
      {"written", {.committed = true}, Outcome::Exported},
      {"written, and a Ctrl-C came as it was committed",
       {.committed = true, .interrupted = true},
       Outcome::Exported},
      {"the write cancelled by the Ctrl-C",
       {.failed = true, .interrupted = true},
       Outcome::Cancelled},
      {"stopped before the export", {.interrupted = true}, Outcome::Cancelled},
      {"a later line of the script failed after the OBJ was written",
       {.committed = true, .failed = true},
       Outcome::Failed},
      {"nothing to export", {.failed = true, .nothingToExport = true}, Outcome::NoMeshes},
      {"a script that wrote no OBJ", {}, Outcome::Failed},
      {"a job that names no OBJ", {.objNamed = false}, Outcome::Exported},
      {"references --explode could not explode",
       {.committed = true, .explodeFailed = true},
       Outcome::Failed},
  };
  for (const Case& c : cases) EXPECT_EQ(outcomeOf(c.facts), c.outcome) << c.name;
}

// The options key is what a stamp keeps to tell whether an OBJ was made with the same choices, so
// whatever changes the output has to change the key.
TEST(JobScript, TheOwnScriptGetsThePathsAndTheOptionsKeyFollowsTheChoices) {
  const BatchDrawing drawing{"plans/house.dxf", "house.dxf", "/out/house.obj", ""};
  EXPECT_EQ(fillIn("{obj}", drawing), "/out/house.obj");
  EXPECT_EQ(fillIn("; {drawing} -> {obj}", drawing), "; plans/house.dxf -> /out/house.obj");
  // Paths are filled in as they are, whatever they hold.
  const BatchDrawing odd{"plans/{obj}.dxf", "{obj}.dxf", "/out/{drawing}.obj", ""};
  // The text is filled in once: a placeholder that comes in with a path is not replaced in turn.
  EXPECT_EQ(fillIn("{obj} {drawing}", odd), "/out/{drawing}.obj plans/{obj}.dxf");
  // The byte order mark and the carriage returns go. The empty line stays, as it is an answer of
  // its own, but the last newline does not add another.
  EXPECT_EQ(splitScriptLines("\xEF\xBB\xBFVantril\r\nall\n\n"),
            (std::vector<std::string>{"Vantril", "all", ""}));
  ExportChoices a;
  ExportChoices b = a;
  b.yUp = true;
  ExportChoices c = a;
  c.script = std::vector<std::string>{"Vantril"};
  EXPECT_NE(optionsKey(a), optionsKey(b));
  EXPECT_NE(optionsKey(a), optionsKey(c));
  // The lines of the script are in the key, so an edited script makes its old outputs out of date.
  ExportChoices d = c;
  d.script = std::vector<std::string>{"Vantril", "all"};
  EXPECT_NE(optionsKey(c), optionsKey(d));
  // A module is known by its contents: a rebuilt one is another, a moved one the same.
  ExportChoices built = a, rebuilt = a, moved = a;
  built.modules = {"/lib/m.drx"};
  // The hashes go with the modules by position.
  built.moduleHashes = {"aa"};
  rebuilt.modules = {"/lib/m.drx"};
  rebuilt.moduleHashes = {"bb"};
  moved.modules = {"/elsewhere/m.drx"};
  moved.moduleHashes = {"aa"};
  EXPECT_NE(optionsKey(built), optionsKey(rebuilt));
  EXPECT_EQ(optionsKey(built), optionsKey(moved));
  // Fields are separated by a tab, each answer is a line of its own, an empty answer is "line" and
  // a bare tab, and "run" closes the request.
  EXPECT_EQ(jobRequest(a, drawing),
            "drawing\tplans/house.dxf\nobj\t/out/house.obj\nline\tVantril\nline\tall\nline\t\n"
            "line\t/out/house.obj\nline\tNo\nline\tOK\nrun\n");
  // --png: the picture beside the OBJ after the export, or after the person's own script, its
  // path a value of its own.
  ExportChoices p = a;
  p.png = true;
  EXPECT_NE(optionsKey(a), optionsKey(p));
  EXPECT_EQ(jobRequest(p, drawing),
            "drawing\tplans/house.dxf\nobj\t/out/house.obj\nline\tVantril\nline\tall\nline\t\n"
            "line\t/out/house.obj\nline\tNo\nline\tOK\npng\t/out/house.png\nrun\n");
  // The script's own lines take the place of the export's answers, and its name is sent ahead of
  // them.
  ExportChoices q = d;
  q.png = true;
  q.scriptPath = "mine.scr";
  EXPECT_EQ(jobRequest(q, drawing),
            "drawing\tplans/house.dxf\nobj\t/out/house.obj\nscript\tmine.scr\nline\tVantril\n"
            "line\tall\npng\t/out/house.png\nrun\n");
  // --group-by-layer and --colours: the host's OBJOUT around the export, answered as it is, and
  // in the stamp only when given (so the stamps of plain exports stay as they were).
  ExportChoices s = a;
  // Only the first line changes, from Vantril to OBJOUT with its words; the answers after it are
  // the same.
  s.groupByLayer = true;
  s.colours = true;
  EXPECT_EQ(optionsKey(s), optionsKey(a) + "group-by-layer=1\ncolours=1\n");
  EXPECT_EQ(jobRequest(s, drawing),
            "drawing\tplans/house.dxf\nobj\t/out/house.obj\nline\tOBJOUT LAYERS COLOURS\n"
            "line\tall\nline\t\nline\t/out/house.obj\nline\tNo\nline\tOK\nrun\n");
  ExportChoices l = a;
  l.groupByLayer = true;
  EXPECT_NE(optionsKey(l), optionsKey(s));
  EXPECT_NE(jobRequest(l, drawing).find("line\tOBJOUT LAYERS\n"), std::string::npos);
  // The space becomes an underscore because an OBJ's mtllib line separates file names by spaces.
  EXPECT_EQ(mtlPathOf("/out/my house.obj"), "/out/my_house.mtl");
  // Only a dot in the file name starts an extension: the one in the folder a.b is left alone. The
  // case of the old extension does not matter.
  for (const auto& [obj, png] :
       {std::pair{"/out/a.b/house.obj", "/out/a.b/house.png"},
        std::pair{"/out/a.b/house", "/out/a.b/house.png"}, std::pair{"house.OBJ", "house.png"}})
    EXPECT_EQ(pngPathOf(obj), png);
}

TEST(WorkerProtocol, WhatOneSideWritesTheOtherReadsBack) {
  JobRequest job;
  job.drawing = "plans/house one.dxf";
  job.obj = "/out/house one.obj";
  job.scriptName = "mine.scr";
  job.explode = true;
  // An empty line, spaces and quotes have to come through unchanged, since each line is typed to
  // the host as it is.
  job.lines = {"Vantril", "", "all", "PNGOUT \"/out/house one.png\""};
  JobRequest read;
  std::istringstream request(formatJobRequest(job));
  bool ran = false;
  // readJobRequestLine() adds one line at a time to `read` and returns true on the one that ends
  // the request, where the loop stops.
  for (std::string line; !ran && std::getline(request, line);) ran = readJobRequestLine(line, read);
  EXPECT_TRUE(ran);
  EXPECT_EQ(read.drawing, job.drawing);
  EXPECT_EQ(read.obj, job.obj);
  EXPECT_EQ(read.scriptName, job.scriptName);
  EXPECT_TRUE(read.explode);
  EXPECT_EQ(read.lines, job.lines);

  // In order: outcome, meshes, faces, warnings, message and whether memory ran out.
  const JobResult results[] = {
      {Outcome::Exported, 7, 4123, 2, "unknown group code 999 skipped", false},
      {Outcome::NoMeshes, 0, 0, 0, "", false},
      {Outcome::Failed, 0, 0, 0, "Vantril failed: std::bad_alloc", true},
      {Outcome::Cancelled, 0, 0, 0, "cancelled by Ctrl-C", false},
  };
  for (const JobResult& r : results) {
    const WorkerLine said = parseWorkerLine(formatDone(r));
    ASSERT_EQ(said.kind, WorkerLine::Kind::Done) << formatDone(r);
    EXPECT_EQ(said.result.outcome, r.outcome);
    EXPECT_EQ(said.result.meshes, r.meshes);
    EXPECT_EQ(said.result.faces, r.faces);
    EXPECT_EQ(said.result.warnings, r.warnings);
    EXPECT_EQ(said.result.message, r.message);
    EXPECT_EQ(said.result.outOfMemory, r.outOfMemory);
  }
  // A message is one line without tabs; a line without the memory field reads as enough memory.
  JobResult multiline{Outcome::Failed, 0, 0, 0, "one\ttwo\nthree", false};
  // Tabs separate the fields and a newline ends the line, so inside a message both become spaces.
  EXPECT_EQ(parseWorkerLine(formatDone(multiline)).result.message, "one two three");
  EXPECT_FALSE(parseWorkerLine("done\tfailed\t0\t0\t0\twhy").result.outOfMemory);
  // An outcome that is not known, and the fields missing after it, read as a failure and never as
  // a success.
  EXPECT_EQ(parseWorkerLine("done\tnonsense").result.outcome, Outcome::Failed);
  EXPECT_EQ(parseWorkerLine(formatReady()).kind, WorkerLine::Kind::Ready);
  const WorkerLine fatal = parseWorkerLine(formatFatal("cannot load\nthe module"));
  EXPECT_EQ(fatal.kind, WorkerLine::Kind::Fatal);
  // A fatal message is made one line in the same way.
  EXPECT_EQ(fatal.fatal, "cannot load the module");
  // Other output on the same stream is told apart from the protocol and not taken for a result.
  EXPECT_EQ(parseWorkerLine("something else").kind, WorkerLine::Kind::Unknown);
}

}  // namespace
