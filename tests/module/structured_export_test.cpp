// OBJOUT LAYERS COLOURS with the real module in cadhost: a group per layer, a material per colour,
// the OBJ and MTL as assimp and tinyobjloader read them, and a cancel or a failed part keeping the
// old files.
#include "testsupport/child_process.h"
#include "testsupport/files.h"
#include "testsupport/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <tiny_obj_loader.h>

namespace {

// A 3DFACE (a triangle) of handle H on layer L with colour C ("" for BYLAYER) at height Z.
std::string face(const std::string& handle, const std::string& layer, const std::string& colour,
                 const std::string& z) {
  return "0\n3DFACE\n5\n" + handle + "\n8\n" + layer + "\n" +
         (colour.empty() ? "" : "62\n" + colour + "\n") + "10\n0\n20\n0\n30\n" + z +
         "\n11\n1\n21\n0\n31\n" + z + "\n12\n0\n22\n1\n32\n" + z + "\n13\n0\n23\n1\n33\n" + z +
         "\n";
}

// Layers Walls (red, 1) and "Roof top" (blue, 5). In model space: Walls by layer, "Roof top" in
// colour 30 with the true colour ff8000 (which comes first), a line on Walls, Walls in green (3),
// Walls by layer again, "Roof top" by layer.
const std::string kDrawing =
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n"
    "0\nLAYER\n2\nWalls\n70\n0\n62\n1\n"
    "0\nLAYER\n2\nRoof top\n70\n0\n62\n5\n"
    "0\nENDTAB\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n" +
    face("20", "Walls", "", "0") + face("21", "Roof top", "30\n420\n16744448", "1") +
    "0\nLINE\n5\n22\n8\nWalls\n10\n0\n20\n0\n30\n0\n11\n5\n21\n2\n31\n0\n" +
    face("23", "Walls", "3", "2") + face("24", "Walls", "", "3") + face("25", "Roof top", "", "4") +
    "0\nENDSEC\n0\nEOF\n";

std::string triangle(int first, const char* z) {
  const std::string Z = z;
  return "v 0 0 " + Z + "\nv 1 0 " + Z + "\nv 0 1 " + Z + "\nf " + std::to_string(first) + " " +
         std::to_string(first + 1) + " " + std::to_string(first + 2) + "\n";
}

class StructuredExport : public ::testing::Test {
 protected:
  testsupport::ChildResult run(const std::string& script) {
    std::ofstream(dir_ / "house.dxf") << kDrawing;
    std::ofstream(dir_ / "export.scr") << script;
    testsupport::ChildRun child;
    child.argv = {CADHOST_FILE, "--no-startup",      "--load",          VANTRIL_MODULE_FILE,
                  "--script",   dir_ / "export.scr", dir_ / "house.dxf"};
    child.env = {{"VANTRIL_REGISTRY", dir_ / "registry.ini"}};
    child.workingDirectory = dir_.path().string();
    return testsupport::runChild(child);
  }
  testsupport::TempDir dir_{"vantril_structured"};
};

TEST_F(StructuredExport, AGroupPerLayerAndAMaterialPerColourInTheOrderExported) {
  const testsupport::ChildResult result =
      run("OBJOUT LAYERS COLOURS\nall\n\nhouse.obj\nNo\nOK\nQUIT\n");
  ASSERT_TRUE(result.exited);
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("exported 5 meshes in 2 layer groups, 4 materials\n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(result.output.find("Successfully exported"), std::string::npos) << result.output;
  // Walls' three faces keep their order across the colour change; the space of "Roof top" is
  // written as '_'.
  EXPECT_EQ(testsupport::readFile(dir_ / "house.obj"),
            "# Wavefront OBJ file written by MoskLib80U\n"
            "mtllib house.mtl\n"
            "g Walls\nusemtl aci_1\no mesh1\n" +
                triangle(1, "0") + "usemtl aci_3\no mesh2\n" + triangle(4, "2") +
                "usemtl aci_1\no mesh3\n" + triangle(7, "3") +
                "g Roof_top\nusemtl rgb_ff8000\no mesh4\n" + triangle(10, "1") +
                "usemtl aci_5\no mesh5\n" + triangle(13, "4") +
                "# meshes: 5\n# vertices: 15\n# faces: 5\n");
  EXPECT_EQ(testsupport::readFile(dir_ / "house.mtl"),
            "# Wavefront MTL file written by MoskLib80U\n"
            "newmtl aci_1\nKd 1 0 0\n"
            "newmtl aci_3\nKd 0 1 0\n"
            "newmtl rgb_ff8000\nKd 1 0.5019608 0\n"
            "newmtl aci_5\nKd 0 0 1\n");

  // tinyobjloader: every mesh its own shape, each face with its colour.
  tinyobj::ObjReader reader;
  ASSERT_TRUE(reader.ParseFromFile(dir_ / "house.obj")) << reader.Error();
  ASSERT_EQ(reader.GetShapes().size(), 5u);
  ASSERT_EQ(reader.GetMaterials().size(), 4u);
  const char* const colours[] = {"aci_1", "aci_3", "aci_1", "rgb_ff8000", "aci_5"};
  for (size_t s = 0; s < 5; ++s) {
    const tinyobj::shape_t& shape = reader.GetShapes()[s];
    EXPECT_EQ(shape.name, "mesh" + std::to_string(s + 1));
    ASSERT_EQ(shape.mesh.material_ids.size(), 1u);
    EXPECT_EQ(reader.GetMaterials()[shape.mesh.material_ids[0]].name, colours[s]);
  }
  EXPECT_FLOAT_EQ(reader.GetMaterials()[0].diffuse[0], 1.0f);

  // assimp: the groups as nodes in order, each mesh after its group with its material.
  if (!std::filesystem::exists("/usr/bin/assimp")) GTEST_SKIP() << "assimp-utils not installed";
  testsupport::ChildRun info;
  info.argv = {"/usr/bin/assimp", "info", dir_ / "house.obj"};
  const testsupport::ChildResult assimp = testsupport::runChild(info);
  ASSERT_EQ(assimp.status, 0) << assimp.output;
  const size_t walls = assimp.output.find("Walls\n");
  const size_t mesh3 = assimp.output.find("mesh3 (mesh 2)");
  const size_t roof = assimp.output.find("Roof_top\n");
  const size_t mesh5 = assimp.output.find("mesh5 (mesh 4)");
  EXPECT_TRUE(walls < mesh3 && mesh3 < roof && roof < mesh5) << assimp.output;
  for (const char* material : {"'aci_1'", "'aci_3'", "'rgb_ff8000'", "'aci_5'"})
    EXPECT_NE(assimp.output.find(material), std::string::npos) << material << assimp.output;
}

TEST_F(StructuredExport, TheOptionsDialogIsAskedOnceAndItsAnswerHoldsForEveryPart) {
  const testsupport::ChildResult result = run("OBJOUT LAYERS\nall\n\nhouse.obj\nYes\nOK\nQUIT\n");
  ASSERT_EQ(result.status, 0) << result.output;
  size_t asked = 0;
  for (size_t at = result.output.find("Y axis points upwards"); at != std::string::npos;
       at = result.output.find("Y axis points upwards", at + 1))
    ++asked;
  EXPECT_EQ(asked, 1u) << result.output;
  const std::string obj = testsupport::readFile(dir_ / "house.obj");
  // Without colours: groups, no materials. The last part (Roof top, z = 4) is turned too.
  EXPECT_EQ(obj.find("usemtl"), std::string::npos);
  EXPECT_EQ(obj.find("mtllib"), std::string::npos);
  EXPECT_NE(obj.find("g Roof_top\no mesh4\nv 0 -1 0\n"), std::string::npos) << obj;
  EXPECT_NE(obj.find("o mesh5\nv 0 -4 0\n"), std::string::npos) << obj;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "house.mtl"));
}

TEST_F(StructuredExport, CancellingTheOptionsKeepsTheOldFiles) {
  std::ofstream(dir_ / "house.obj") << "old obj";
  std::ofstream(dir_ / "house.mtl") << "old mtl";
  const testsupport::ChildResult result =
      run("SETVAR EXPERT 2\nOBJOUT LAYERS COLOURS\nall\n\nhouse.obj\nNo\nCancel\nQUIT\n");
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("*Cancel*"), std::string::npos) << result.output;
  EXPECT_EQ(testsupport::readFile(dir_ / "house.obj"), "old obj");
  EXPECT_EQ(testsupport::readFile(dir_ / "house.mtl"), "old mtl");
  EXPECT_EQ(testsupport::folderEntries(dir_.path()).size(), 4u);  // dxf, scr, obj, mtl: no part
}

TEST_F(StructuredExport, APartThatFailsFailsTheWholeAndKeepsTheOldFiles) {
  // A corner beyond single precision: the writer refuses the part of "Roof top".
  std::string drawing = kDrawing;
  const std::string far = face("26", "Roof top", "", "1e39");
  drawing.insert(drawing.find("0\nENDSEC\n0\nEOF"), far);
  std::ofstream(dir_ / "house.obj") << "old obj";
  std::ofstream(dir_ / "far.dxf") << drawing;
  std::ofstream(dir_ / "export.scr")
      << "SETVAR EXPERT 2\nOBJOUT LAYERS COLOURS\nall\n\nhouse.obj\nNo\nOK\nQUIT\n";
  testsupport::ChildRun child;
  child.argv = {CADHOST_FILE, "--no-startup",      "--load",        VANTRIL_MODULE_FILE,
                "--script",   dir_ / "export.scr", dir_ / "far.dxf"};
  child.env = {{"VANTRIL_REGISTRY", dir_ / "registry.ini"}};
  child.workingDirectory = dir_.path().string();
  const testsupport::ChildResult result = testsupport::runChild(child);
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("error: OBJOUT failed: group Roof_top, material aci_5: "),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("coordinate is not finite"), std::string::npos) << result.output;
  EXPECT_EQ(testsupport::readFile(dir_ / "house.obj"), "old obj");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "house.mtl"));
}

TEST_F(StructuredExport, NothingToExportFailsAsTheModulesExportDoes) {
  const testsupport::ChildResult result = run("OBJOUT LAYERS\nhandle 22\n\nhouse.obj\nQUIT\n");
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("export.scr:1: error: OBJOUT failed: No meshes selected\n"),
            std::string::npos)
      << result.output;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "house.obj"));
}

TEST_F(StructuredExport, WithoutWordsItIsThePlainExport) {
  ASSERT_EQ(
      run("Vantril\nall\n\nplain.obj\nNo\nOK\nOBJOUT\nall\n\nobjout.obj\nNo\nOK\nQUIT\n").status,
      0);
  EXPECT_EQ(testsupport::readFile(dir_ / "objout.obj"), testsupport::readFile(dir_ / "plain.obj"));
}

}  // namespace
