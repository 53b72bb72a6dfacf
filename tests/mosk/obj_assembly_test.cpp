// One OBJ assembled from routed writes: the exact text of the OBJ and its MTL, numbering across
// parts, and a failure of any part, or no commit, leaving both old files as they were.
#include "platform/mosk/obj_assembly.h"

#include "nurbs/on_mesh.h"
#include "platform/files/replace_together.h"
#include "platform/mosk/MoskOBJ.h"
#include "platform/mosk/obj_file.h"
#include "testsupport/files.h"
#include "testsupport/temp_dir.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The stream is a temporary, so the file is flushed and closed when the statement ends, before the
// test goes on. Old content is truncated.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Each mesh has one face and its own three vertices, moved by i along x: with i = 1 and z = 0 they
// are (1,0,0), (2,0,0) and (1,1,0). An infinite z gives a mesh the writer must refuse.
ON_ClassArray<ON_Mesh> Triangles(int count, double z) {
  ON_ClassArray<ON_Mesh> meshes;
  for (int i = 0; i < count; ++i) {
    ON_Mesh mesh;
    mesh.SetVertex(0, ON_3dPoint(i, 0, z));
    mesh.SetVertex(1, ON_3dPoint(i + 1, 0, z));
    mesh.SetVertex(2, ON_3dPoint(i, 1, z));
    mesh.SetTriangle(0, 0, 1, 2);
    meshes.Append(mesh);
  }
  return meshes;
}

// dir_ has to stay declared before the two paths, since members are initialised in that order and
// both are built from it.
class ObjAssemblyTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir_{"obj_assembly_test"};
  const std::string obj_ = dir_ / "house.obj";
  const std::string mtl_ = dir_ / "house.mtl";
};

TEST_F(ObjAssemblyTest, PartsGetTheirGroupsAndMaterialsAndCountAcrossTheFile) {
  ObjAssembly assembly;
  std::string error;
  ASSERT_TRUE(assembly.begin(obj_, mtl_, error)) << error;
  // From here a write to obj_ becomes a part of the assembly instead of a file of its own.
  RouteWritesToAssembly(obj_, &assembly);
  // The parts cover the changes that matter: a repeat of both names, which adds no line before
  // mesh3, a new material alone, which adds just usemtl, and a new group, which repeats usemtl
  // though the material stays the same.
  const struct {
    const char* group;
    const char* material;
    int meshes;
  } parts[] = {{"Walls", "aci_1", 2},
               {"Walls", "aci_1", 1},
               {"Walls", "rgb_ff8000", 1},
               {"Roof", "rgb_ff8000", 1}};
  // Rises by one for each part, so the v lines show which part a vertex came from.
  double z = 0;
  for (const auto& part : parts) {
    assembly.startPart(part.group, part.material);
    // The module's way in: MeshToOBJ with the path it was given.
    ON_ClassArray<ON_Mesh> meshes = Triangles(part.meshes, z++);
    ASSERT_EQ(MoskOBJ::MeshToOBJ(meshes, CString::FromUtf8(obj_), 0, 0), 1);
  }
  EXPECT_FALSE(std::filesystem::exists(obj_));  // nothing replaced before the commit
  ASSERT_TRUE(assembly.commit({{"aci_1", 1, 0, 0}, {"rgb_ff8000", 1, 128 / 255.0f, 0}}, error))
      << error;
  EXPECT_EQ(AssemblyRoutedAt(obj_), nullptr);  // the commit ends the routing
  // The parts hold 2 + 1 + 1 + 1 meshes.
  EXPECT_EQ(assembly.meshCount(), 5);
  // Mesh and vertex numbers run on across the parts: with three vertices a mesh, mesh 5 starts at
  // 4 * 3 + 1 = 13. The totals stand at the end, unlike in a file written in one go, where they
  // head the text.
  EXPECT_EQ(testsupport::readFile(obj_),
            "# Wavefront OBJ file written by MoskLib80U\n"
            "mtllib house.mtl\n"
            "g Walls\nusemtl aci_1\n"
            "o mesh1\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
            "o mesh2\nv 1 0 0\nv 2 0 0\nv 1 1 0\nf 4 5 6\n"
            "o mesh3\nv 0 0 1\nv 1 0 1\nv 0 1 1\nf 7 8 9\n"
            "usemtl rgb_ff8000\n"
            "o mesh4\nv 0 0 2\nv 1 0 2\nv 0 1 2\nf 10 11 12\n"
            "g Roof\nusemtl rgb_ff8000\n"
            "o mesh5\nv 0 0 3\nv 1 0 3\nv 0 1 3\nf 13 14 15\n"
            "# meshes: 5\n# vertices: 15\n# faces: 5\n");
  // The green value 128 / 255 is printed with as many digits as the float needs, 0.5019608.
  EXPECT_EQ(testsupport::readFile(mtl_),
            "# Wavefront MTL file written by MoskLib80U\n"
            "newmtl aci_1\nKd 1 0 0\n"
            "newmtl rgb_ff8000\nKd 1 0.5019608 0\n");
  EXPECT_EQ(testsupport::folderEntries(dir_.path()).size(), 2u);  // no temporaries left
}

TEST_F(ObjAssemblyTest, WithoutMaterialsNoMtlIsWrittenAndOtherPathsAreWrittenAsFiles) {
  ObjAssembly assembly;
  std::string error;
  ASSERT_TRUE(assembly.begin(obj_, "", error)) << error;
  RouteWritesToAssembly(obj_, &assembly);
  // The material name must not reach the text: neither mtllib nor usemtl is expected below, while
  // the group line stays.
  assembly.startPart("Walls", "aci_1");
  ASSERT_TRUE(WriteObjFile(Triangles(1, 0), obj_, error)) << error;
  // Another path is written as ever, at once.
  ASSERT_TRUE(WriteObjFile(Triangles(1, 0), dir_ / "other.obj", error)) << error;
  // The other file counts its own single mesh and takes nothing from the assembly.
  EXPECT_NE(testsupport::readFile(dir_ / "other.obj").find("# meshes: 1\n"), std::string::npos);
  ASSERT_TRUE(assembly.commit({}, error)) << error;
  EXPECT_EQ(testsupport::readFile(obj_),
            "# Wavefront OBJ file written by MoskLib80U\n"
            "g Walls\n"
            "o mesh1\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
            "# meshes: 1\n# vertices: 3\n# faces: 1\n");
  EXPECT_FALSE(std::filesystem::exists(mtl_));
}

TEST_F(ObjAssemblyTest, APartThatFailsFailsTheWholeAndKeepsTheOldFiles) {
  WriteText(obj_, "old obj");
  WriteText(mtl_, "old mtl");
  ObjAssembly assembly;
  std::string error;
  ASSERT_TRUE(assembly.begin(obj_, mtl_, error)) << error;
  RouteWritesToAssembly(obj_, &assembly);
  assembly.startPart("Walls", "aci_1");
  // A good part goes first, so the failure comes when the assembly already holds output.
  ASSERT_TRUE(WriteObjFile(Triangles(2, 0), obj_, error)) << error;
  ON_ClassArray<ON_Mesh> bad = Triangles(1, std::numeric_limits<double>::infinity());
  EXPECT_FALSE(WriteObjFile(bad, obj_, error));
  EXPECT_NE(error.find("coordinate is not finite"), std::string::npos) << error;
  // These meshes are valid, yet the write must fail: one bad part spoils the assembly for the
  // parts after it.
  EXPECT_FALSE(WriteObjFile(Triangles(1, 0), obj_, error));
  EXPECT_FALSE(assembly.commit({{"aci_1", 1, 0, 0}}, error));
  RouteWritesToAssembly({}, nullptr);
  EXPECT_EQ(testsupport::readFile(obj_), "old obj");
  EXPECT_EQ(testsupport::readFile(mtl_), "old mtl");
}

TEST_F(ObjAssemblyTest, AnAssemblyDroppedUncommittedLeavesNothingBehind) {
  WriteText(obj_, "old obj");
  {
    // The inner scope ends the assembly's life without a commit, so its destructor has to clean
    // up.
    ObjAssembly assembly;
    std::string error;
    ASSERT_TRUE(assembly.begin(obj_, mtl_, error)) << error;
    RouteWritesToAssembly(obj_, &assembly);
    ASSERT_TRUE(WriteObjFile(Triangles(1, 0), obj_, error)) << error;
  }
  // The routing holds a plain pointer; left in place, it would now point to a destroyed object.
  EXPECT_EQ(AssemblyRoutedAt(obj_), nullptr);
  EXPECT_EQ(testsupport::readFile(obj_), "old obj");
  // Neither a temporary nor a new house.mtl may remain beside the old OBJ.
  EXPECT_EQ(testsupport::folderEntries(dir_.path()), std::vector<std::string>{"house.obj"});
}

TEST_F(ObjAssemblyTest, AFolderThatCannotTakeTheFilesFailsAtTheStart) {
  ObjAssembly assembly;
  std::string error;
  EXPECT_FALSE(assembly.begin(dir_ / "none/house.obj", dir_ / "none/house.mtl", error));
  // The / binds tighter than the +, so the path is joined before the message is put together. The
  // OBJ is the file named, though the MTL could not be created either.
  EXPECT_EQ(error, "cannot create '" + dir_ / "none/house.obj" + "': No such file or directory");
}

// The second of two renames fails: the first file gets its old content back.
TEST_F(ObjAssemblyTest, WhenTheSecondRenameFailsTheFirstFileIsTheOldOneAgain) {
  WriteText(obj_, "old obj");
  PendingFile obj, mtl;
  std::string error;
  ASSERT_TRUE(obj.open(obj_, 0666, error)) << error;
  ASSERT_TRUE(mtl.open(mtl_, 0666, error)) << error;
  // Written straight to the descriptor, so the pending OBJ differs from the old one and a missing
  // rollback would show.
  ASSERT_EQ(::write(obj.fd(), "new", 3), 3);
  // A folder that is not empty cannot be renamed over.
  std::filesystem::create_directories(dir_ / "house.mtl/inside");
  // The order matters: the OBJ is renamed first and succeeds, then the MTL meets the folder.
  PendingFile* files[] = {&obj, &mtl};
  EXPECT_FALSE(CommitFilesTogether(files, error));
  EXPECT_NE(error.find("cannot replace '" + mtl_ + "'"), std::string::npos) << error;
  EXPECT_EQ(testsupport::readFile(obj_), "old obj");
  std::vector<std::string> entries = testsupport::folderEntries(dir_.path());
  std::sort(entries.begin(), entries.end());
  // The house.mtl listed here is the folder made above; both temporaries must be gone.
  EXPECT_EQ(entries, (std::vector<std::string>{"house.mtl", "house.obj"}));
}

TEST_F(ObjAssemblyTest, WhenTheSecondRenameFailsAFirstFileThatWasNotThereIsRemoved) {
  PendingFile obj, mtl;
  std::string error;
  ASSERT_TRUE(obj.open(obj_, 0666, error)) << error;
  ASSERT_TRUE(mtl.open(mtl_, 0666, error)) << error;
  std::filesystem::create_directories(dir_ / "house.mtl/inside");
  PendingFile* files[] = {&obj, &mtl};
  EXPECT_FALSE(CommitFilesTogether(files, error));
  // With no old content to put back, undoing the first rename means removing the new file.
  EXPECT_FALSE(std::filesystem::exists(obj_));
}

}  // namespace
