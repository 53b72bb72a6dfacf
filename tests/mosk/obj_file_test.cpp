// The OBJ writer: exact output for small mesh lists, float round trips, and every failure path
// leaving an existing file intact and no temporary file behind.
#include "platform/mosk/obj_file.h"

#include "nurbs/on_mesh.h"
#include "platform/mosk/MoskOBJ.h"
#include "platform/userbreak/progress.h"
#include "platform/userbreak/user_break.h"
#include "testsupport/child_process.h"
#include "testsupport/files.h"
#include "testsupport/temp_dir.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The face uses vertices 0 to 2, so a caller can extend the mesh from vertex 3 and face 1 on.
ON_Mesh Triangle(ON_3dPoint a, ON_3dPoint b, ON_3dPoint c) {
  ON_Mesh mesh;
  mesh.SetVertex(0, a);
  mesh.SetVertex(1, b);
  mesh.SetVertex(2, c);
  mesh.SetTriangle(0, 0, 1, 2);
  return mesh;
}

// The four meshes cover fractions, extreme values in a quad, no content at all, and two faces
// sharing vertices. Other tests index into this list and rely on its order, and kSmallListText
// must change with it.
ON_ClassArray<ON_Mesh> SmallList() {
  ON_ClassArray<ON_Mesh> meshes;
  meshes.Append(Triangle({0, 0, 0}, {1, 0, 0}, {0.1, -0.5, 2.5}));
  ON_Mesh quad;
  // Coordinates are stored as floats and printed with the digits needed to read the same float
  // back, so 123456.78 keeps its short form.
  quad.SetVertex(0, {1e20, 123456.78, 1e-7});
  quad.SetVertex(1, {16777216, -3, 0});
  // Negative zero is expected as plain 0, and 0.3333333333 as 0.33333334, the text of the nearest
  // float.
  quad.SetVertex(2, {-0.0, 0.3333333333, 7});
  quad.SetVertex(3, {2, 2, 2});
  // The face starts at the last vertex, so a writer that sorted or renumbered corners would show.
  // Three vertices come before this mesh, so 3, 0, 1, 2 become 7 4 5 6.
  quad.SetQuad(0, 3, 0, 1, 2);
  meshes.Append(quad);
  // An empty mesh still gets its o line and uses up a mesh number, but moves no vertex numbers.
  meshes.Append(ON_Mesh());
  ON_Mesh two_faces = Triangle({5, 5, 5}, {6, 5, 5}, {6, 6, 5});
  two_faces.SetVertex(3, {5, 6, 5});
  // Seven vertices come before this mesh, so corners 0, 2, 3 are written as 8 10 11.
  two_faces.SetTriangle(1, 0, 2, 3);
  meshes.Append(two_faces);
  return meshes;
}

// The header totals are 3 + 4 + 0 + 4 = 11 vertices and 1 + 1 + 0 + 2 = 4 faces.
const char kSmallListText[] =
    "# Wavefront OBJ file written by MoskLib80U\n"
    "# meshes: 4\n"
    "# vertices: 11\n"
    "# faces: 4\n"
    "o mesh1\n"
    "v 0 0 0\n"
    "v 1 0 0\n"
    "v 0.1 -0.5 2.5\n"
    "f 1 2 3\n"
    "o mesh2\n"
    "v 1e+20 123456.78 1e-07\n"
    "v 16777216 -3 0\n"
    "v 0 0.33333334 7\n"
    "v 2 2 2\n"
    "f 7 4 5 6\n"
    "o mesh3\n"
    "o mesh4\n"
    "v 5 5 5\n"
    "v 6 5 5\n"
    "v 6 6 5\n"
    "v 5 6 5\n"
    "f 8 9 10\n"
    "f 8 10 11\n";

class ObjFile : public testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<testsupport::TempDir>("mosk_test");
    dir_ = temp_->path().string();
    path_ = *temp_ / "out.obj";
  }
  void TearDown() override { temp_.reset(); }

  std::unique_ptr<testsupport::TempDir> temp_;

  std::string dir_;
  std::string path_;
};

TEST_F(ObjFile, SmallListGivesTheExpectedText) {
  std::string error;
  ASSERT_TRUE(WriteObjFile(SmallList(), path_, error)) << error;
  EXPECT_EQ(testsupport::readFile(path_), kSmallListText);
  EXPECT_EQ(error, "");
  EXPECT_EQ(testsupport::folderEntries(dir_), std::vector<std::string>{"out.obj"});
}

TEST_F(ObjFile, ReportsThePartsWrittenForAProgressBar) {
  // Progress is kept outside the test, so what an earlier write left is cleared first, and cleared
  // again at the end.
  ClearProgress();
  std::string error;
  ASSERT_TRUE(WriteObjFile(SmallList(), path_, error)) << error;
  // Read after the write has returned: the last state stays visible until it is cleared, with done
  // having reached total.
  const Progress progress = CurrentProgress();
  EXPECT_EQ(progress.kind, ProgressKind::Writing);
  EXPECT_GT(progress.total, 0u);
  EXPECT_EQ(progress.done, progress.total);
  ClearProgress();
}

TEST_F(ObjFile, EmptyListGivesOnlyTheHeader) {
  std::string error;
  ASSERT_TRUE(WriteObjFile(ON_ClassArray<ON_Mesh>(), path_, error)) << error;
  EXPECT_EQ(testsupport::readFile(path_),
            "# Wavefront OBJ file written by MoskLib80U\n# meshes: 0\n# vertices: 0\n# faces: 0\n");
}

TEST_F(ObjFile, EveryCoordinateReadsBackAsTheSameFloat) {
  ON_Mesh mesh;
  std::vector<float> values;
  // A fixed start gives the same 3000 values on every run.
  unsigned state = 12345;
  for (int i = 0; i < 3000; ++i) {
    state = state * 1664525u + 1013904223u;
    float f;
    // The mask clears the sign and the lowest exponent bit, so the exponent is never all ones,
    // which would mean infinity or NaN. The sign is then taken from bit 0, which also stays in the
    // mantissa: a negative value therefore never is -0, which is written as 0 and would not read
    // back bit for bit.
    const unsigned bits = (state & 0x7f7fffffu) | ((state & 1u) << 31);  // finite, either sign
    std::memcpy(&f, &bits, sizeof f);
    values.push_back(f);
  }
  // Appended directly as floats, without the way through the doubles that SetVertex takes.
  for (int v = 0; v < 1000; ++v)
    mesh.m_V.Append(ON_3fPoint(values[3 * v], values[3 * v + 1], values[3 * v + 2]));
  ON_ClassArray<ON_Mesh> meshes;
  meshes.Append(mesh);
  std::string error;
  ASSERT_TRUE(WriteObjFile(meshes, path_, error)) << error;

  std::istringstream in(testsupport::readFile(path_));
  std::string line;
  int read = 0;
  while (std::getline(in, line)) {
    // True for lines that do not begin with "v ", such as comments and the o line.
    if (line.rfind("v ", 0) != 0) continue;
    std::istringstream fields(line.substr(2));
    std::string field;
    while (fields >> field) {
      // Keeps the index into values in range should the file hold too many numbers.
      ASSERT_LT(read, 3000);
      const float back = std::strtof(field.c_str(), nullptr);
      // Compares the bits, so that even a difference in the last place counts.
      EXPECT_EQ(std::memcmp(&back, &values[read], sizeof back), 0) << field;
      ++read;
    }
  }
  // Without this count, a file with missing vertices would pass the loop.
  EXPECT_EQ(read, 3000);
}

TEST_F(ObjFile, ReplacingKeepsTheModeAndANewFileHonoursTheUmask) {
  // A new file is created with 0666 less the umask: 0666 & ~027 = 0640.
  const mode_t old_umask = umask(027);
  std::string error;
  ASSERT_TRUE(WriteObjFile(SmallList(), path_, error)) << error;
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // Mode 0604 cannot come from this umask, which strips the rights of others, so finding it
  // afterwards shows it was taken over from the old file.
  ASSERT_EQ(chmod(path_.c_str(), 0604), 0);
  ASSERT_TRUE(WriteObjFile(ON_ClassArray<ON_Mesh>(), path_, error)) << error;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0604u);
  EXPECT_EQ(testsupport::readFile(path_).find("o mesh"), std::string::npos)
      << "the file was replaced";
  // The umask belongs to the whole process, so later tests would inherit it.
  umask(old_umask);
}

TEST_F(ObjFile, SymbolicLinkIsKeptAndItsFileReplaced) {
  const std::string real = dir_ + "/real.obj";
  WriteText(real, "old content\n");
  // The target is relative and is resolved from the folder of the link, not from the working
  // directory.
  ASSERT_EQ(symlink("real.obj", path_.c_str()), 0);
  std::string error;
  ASSERT_TRUE(WriteObjFile(SmallList(), path_, error)) << error;
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and could not tell whether a rename had
  // replaced it by a plain file.
  ASSERT_EQ(lstat(path_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(testsupport::readFile(real), kSmallListText);
  EXPECT_EQ(testsupport::folderEntries(dir_).size(), 2u);
}

TEST_F(ObjFile, LongestFileNameStillWorks) {
  // 251 + 4 = 255 bytes, the usual limit for one file name, so a temporary named by adding to this
  // name would be too long.
  const std::string path = dir_ + "/" + std::string(251, 'n') + ".obj";
  std::string error;
  ASSERT_TRUE(WriteObjFile(SmallList(), path, error)) << error;
  EXPECT_EQ(testsupport::readFile(path), kSmallListText);
}

TEST_F(ObjFile, EmptyPath) {
  std::string error;
  EXPECT_FALSE(WriteObjFile(SmallList(), "", error));
  EXPECT_EQ(error, "cannot create '': No such file or directory");
}

TEST_F(ObjFile, MissingDirectory) {
  const std::string path = dir_ + "/missing/out.obj";
  std::string error;
  EXPECT_FALSE(WriteObjFile(SmallList(), path, error));
  EXPECT_EQ(error, "cannot create '" + path + "': No such file or directory");
}

TEST_F(ObjFile, DirectoryAtThePath) {
  ASSERT_EQ(mkdir(path_.c_str(), 0755), 0);
  std::string error;
  EXPECT_FALSE(WriteObjFile(SmallList(), path_, error));
  EXPECT_EQ(error, "cannot create '" + path_ + "': Is a directory");
  // A path that ends in a slash names a folder too and must get the same message.
  EXPECT_FALSE(WriteObjFile(SmallList(), dir_ + "/", error));
  EXPECT_EQ(error, "cannot create '" + dir_ + "/': Is a directory");
  EXPECT_EQ(testsupport::folderEntries(dir_), std::vector<std::string>{"out.obj"});
}

// Runs `body` in a forked child (for limits and identities the test itself must keep) and returns
// the text it gave back.
std::string RunInChild(const std::function<std::string()>& body) {
  // The child has its own copy of memory, so changes to captured variables do not come back; the
  // text travels through the child's stdout.
  return testsupport::runForked([&] {
           std::fputs(body().c_str(), stdout);
           return 0;
         })
      .output;
}

TEST_F(ObjFile, UnwritableDirectoryLeavesTheExistingFile) {
  WriteText(path_, "old content\n");
  // Mode 0555 still lets other users enter the folder but lets none create an entry, so the
  // failure comes from creating the temporary, not from the old file's own mode.
  ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
  const std::string error = RunInChild([&] {
    // Root may write anywhere: the write is attempted as an ordinary user.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
      return std::string("cannot drop root");
    std::string text;
    // An unexpected success comes back as "written", which then fails the comparison with the
    // expected message.
    return WriteObjFile(SmallList(), path_, text) ? std::string("written") : text;
  });
  // Write permission is needed again for removing the folder's contents.
  chmod(dir_.c_str(), 0755);
  EXPECT_EQ(error, "cannot create '" + path_ + "': Permission denied");
  EXPECT_EQ(testsupport::readFile(path_), "old content\n");
  EXPECT_EQ(testsupport::folderEntries(dir_), std::vector<std::string>{"out.obj"});
}

TEST_F(ObjFile, FullDeviceLeavesTheExistingFileAndNoTemporary) {
  WriteText(path_, "old content\n");
  // A large mesh, so that the limit is hit in the middle of the text.
  ON_Mesh big;
  // Even the shortest vertex line, "v 0 0 0", takes 8 bytes, so the text exceeds 800000 bytes, far
  // above the limit of 65536 set below.
  for (int v = 0; v < 100000; ++v) big.SetVertex(v, {v * 0.5, v * 0.25, v * 0.125});
  ON_ClassArray<ON_Mesh> meshes;
  meshes.Append(big);
  const std::string error = RunInChild([&] {
    // The file-size limit makes write() fail with EFBIG, as a full disk fails it with ENOSPC.
    signal(SIGXFSZ, SIG_IGN);
    // The hard limit is lowered as well, which an ordinary process cannot undo, hence the child.
    const rlimit limit{64 * 1024, 64 * 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit failed");
    std::string text;
    return WriteObjFile(meshes, path_, text) ? std::string("written") : text;
  });
  EXPECT_EQ(error, "write to '" + path_ + "' failed: File too large");
  EXPECT_EQ(testsupport::readFile(path_), "old content\n");
  EXPECT_EQ(testsupport::folderEntries(dir_), std::vector<std::string>{"out.obj"});
}

TEST_F(ObjFile, UserBreakStopsTheWriteAndKeepsTheExistingFile) {
  WriteText(path_, "old content\n");
  // Several megabytes of text, so that the writer flushes, and looks at the break, more than once.
  ON_Mesh big;
  for (int v = 0; v < 200000; ++v) big.SetVertex(v, {v * 0.5, v * 0.25, v * 0.125});
  ON_ClassArray<ON_Mesh> meshes;
  meshes.Append(big);
  // Raised before the write starts, so the writer finds it at its first look.
  RaiseUserBreak();
  std::string error;
  // The result is kept and checked later, so the break is cleared first, whatever the outcome.
  const bool written = WriteObjFile(meshes, path_, error);
  ClearUserBreak();
  EXPECT_FALSE(written);
  EXPECT_EQ(error, "write to '" + path_ + "' cancelled by the user");
  EXPECT_EQ(testsupport::readFile(path_), "old content\n");
  EXPECT_EQ(testsupport::folderEntries(dir_), std::vector<std::string>{"out.obj"});
  // The temporary file was covered while it existed, and is no longer.
  EXPECT_TRUE(RegisterPartialFile((dir_ + "/other").c_str()));
  // Takes back the registration made just above, since another write follows.
  ForgetPartialFile();

  // Once the break is cleared, the same path can be written normally.
  ASSERT_TRUE(WriteObjFile(SmallList(), path_, error)) << error;
  EXPECT_EQ(testsupport::readFile(path_), kSmallListText);
}

TEST_F(ObjFile, MeshesThatOBJCannotCarryAreRefusedBeforeWriting) {
  ON_ClassArray<ON_Mesh> bad_index = SmallList();
  // The mesh has vertices 0 to 3, so 4 is the first index out of range. The message counts meshes
  // and faces from 1 but gives the vertex index as stored.
  bad_index[1].SetQuad(1, 0, 1, 2, 4);
  ON_ClassArray<ON_Mesh> not_finite = SmallList();
  // Turns (6, 5, 5) into (6, inf, 5); indices 3 and 1 are reported as mesh 4, vertex 2.
  not_finite[3].m_V[1].y = std::numeric_limits<float>::infinity();
  std::string error;
  EXPECT_FALSE(WriteObjFile(bad_index, path_, error));
  EXPECT_EQ(error, "cannot write '" + path_ +
                       "': mesh 2, face 2: vertex index 4 out of range (4 vertices)");
  EXPECT_FALSE(WriteObjFile(not_finite, path_, error));
  EXPECT_EQ(error,
            "cannot write '" + path_ + "': mesh 4, vertex 2: coordinate is not finite (6, inf, 5)");
  EXPECT_TRUE(testsupport::folderEntries(dir_).empty());
}

TEST_F(ObjFile, MoskOBJWritesAndReportsFailures) {
  ON_ClassArray<ON_Mesh> meshes = SmallList();
  // The name has letters beyond ASCII, a space and a character that needs a surrogate pair in
  // UTF-16. The letter e is written as \x65 because a plain e would be read as one more digit of
  // the hex escape before it.
  const CString path = CString::FromUtf8(dir_ + "/Gr\xc3\xbc\xc3\x9f\x65 \xf0\x9f\x98\x80.obj");
  EXPECT_EQ(MoskOBJ::MeshToOBJ(meshes, path, 0, 0), 1);
  EXPECT_EQ(testsupport::readFile(path.ToUtf8()), kSmallListText);
  EXPECT_EQ(meshes.Count(), 4) << "the list is not changed";

  const CString missing = CString::FromUtf8(dir_ + "/missing/x.obj");
  // Failure is a return of 0, with the reason fetched separately through GetError.
  EXPECT_EQ(MoskOBJ::MeshToOBJ(meshes, missing, 0, 0), 0);
  EXPECT_EQ(MoskOBJ::GetError().ToUtf8(),
            "cannot create '" + dir_ + "/missing/x.obj': No such file or directory");

  // Half of a surrogate pair followed by a full stop has no valid UTF-8 form. The path must be
  // refused, and the message shows the replacement character in its place.
  CString lone_surrogate = CString::FromUtf8(dir_ + "/a");
  lone_surrogate += u'\xd800';
  lone_surrogate += u".obj";
  EXPECT_EQ(MoskOBJ::MeshToOBJ(meshes, lone_surrogate, 0, 0), 0);
  EXPECT_EQ(MoskOBJ::GetError().ToUtf8(),
            "cannot create '" + dir_ + "/a\xef\xbf\xbd.obj': the path is not valid UTF-16");
  // The one entry is the file from the first call; neither failed call may add another.
  EXPECT_EQ(testsupport::folderEntries(dir_).size(), 1u);
}

}  // namespace
