// AddTriangle and AddQuad work out a face's outcome directly; here they are held against
// openNURBS's way (a temporary one-face mesh, Compact, the topology test, Append) for every pattern
// of coinciding corners, alone and through the conversion of 3D faces and 2D solids.
#include "convert/mesh_builder.h"
#include "convert/select_meshes.h"
#include "tests/convert/test_support.h"
#include "tests/nurbs/one_face.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Corner positions whose combinations cover what matters to the face repair: distinct places,
// a place equal to another only once narrowed, -0 against +0, and non-finite coordinates (a NaN
// equals nothing, not even itself).
const ON_3dPoint kPalette[] = {
    {0, 0, 0},
    {1, 0, 0},
    {1, 1, 0},
    {0, 1, 0},
    // {1, 0, 0} once narrowed
    {1.0 + 1e-12, 0, 0},
    // {0, 0, 0} as floats
    {-0.0, 0, -0.0},
    {kNaN, 0, 0},
    {kInf, 1, 0},
};
constexpr int kPaletteSize = static_cast<int>(std::size(kPalette));

// Everything of a mesh that reaches the OBJ file or a later step, coordinates as bit patterns (so
// that NaNs compare).
std::string Snapshot(const ON_Mesh& mesh) {
  std::string out = "v";
  for (const ON_3fPoint& v : mesh.m_V) {
    for (float f : {v.x, v.y, v.z}) {
      std::uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      out += ' ' + std::to_string(bits);
    }
  }
  out += " f";
  for (const ON_MeshFace& f : mesh.m_F)
    for (int index : f.vi) out += ' ' + std::to_string(index);
  out += " n" + std::to_string(mesh.m_N.Count()) + " t" + std::to_string(mesh.m_T.Count());
  return out;
}

// A target that already holds a face, with normals and texture coordinates: Append drops those.
ON_Mesh TargetWithAFace() {
  ON_Mesh target;
  const ON_3dPoint corners[3] = {{5, 5, 5}, {6, 5, 5}, {6, 6, 5}};
  AddOneFace(target, corners, 3);
  for (int i = 0; i < 3; ++i) {
    target.m_N.Append(ON_3fVector(0, 0, 1));
    target.m_T.Append(ON_2fPoint(0, 0));
  }
  return target;
}

void ExpectSameAsTemporaryMesh(const ON_3dPoint* corners, int n, const std::string& label) {
  for (const bool empty_target : {true, false}) {
    ON_Mesh direct = empty_target ? ON_Mesh() : TargetWithAFace();
    ON_Mesh reference = empty_target ? ON_Mesh() : TargetWithAFace();
    const int result = n == 3 ? AddTriangle(direct, corners[0], corners[1], corners[2])
                              : AddQuad(direct, corners[0], corners[1], corners[2], corners[3]);
    const int expected = AddOneFace(reference, corners, n);
    ASSERT_EQ(result, expected) << label;
    ASSERT_EQ(Snapshot(direct), Snapshot(reference)) << label;
    ASSERT_EQ(direct.IsValid(), reference.IsValid()) << label;
  }
}

std::string Label(const int* pick, int n) {
  std::string label = n == 3 ? "triangle of palette corners" : "quad of palette corners";
  for (int k = 0; k < n; ++k) label += ' ' + std::to_string(pick[k]);
  return label;
}

TEST(OneFacePaths, EveryTriangleOfThePaletteMatchesTheTemporaryMesh) {
  for (int i = 0; i < kPaletteSize * kPaletteSize * kPaletteSize; ++i) {
    const int pick[3] = {i % kPaletteSize, i / kPaletteSize % kPaletteSize,
                         i / (kPaletteSize * kPaletteSize)};
    const ON_3dPoint corners[3] = {kPalette[pick[0]], kPalette[pick[1]], kPalette[pick[2]]};
    ExpectSameAsTemporaryMesh(corners, 3, Label(pick, 3));
  }
}

TEST(OneFacePaths, EveryQuadOfThePaletteMatchesTheTemporaryMesh) {
  int added = 0;
  for (int i = 0; i < kPaletteSize * kPaletteSize * kPaletteSize * kPaletteSize; ++i) {
    int pick[4];
    for (int k = 0, rest = i; k < 4; ++k, rest /= kPaletteSize) pick[k] = rest % kPaletteSize;
    const ON_3dPoint corners[4] = {kPalette[pick[0]], kPalette[pick[1]], kPalette[pick[2]],
                                   kPalette[pick[3]]};
    ExpectSameAsTemporaryMesh(corners, 4, Label(pick, 4));
    ON_Mesh probe;
    added += AddQuad(probe, corners[0], corners[1], corners[2], corners[3]);
  }
  // Both outcomes occur in bulk: the comparison is not of empty meshes only.
  EXPECT_GT(added, 1000);
  EXPECT_LT(added, kPaletteSize * kPaletteSize * kPaletteSize * kPaletteSize);
}

cad::Point3 ToHost(const ON_3dPoint& p) { return {p.x, p.y, p.z}; }

// What a flat entity's conversion gives when its face goes through the temporary mesh: the
// triangle when the host calls the last two corners equal, else the quad in the entity's order.
ON_Mesh ReferenceFlatMesh(const ON_3dPoint* c, const int* quad_order) {
  ON_Mesh mesh;
  const OdGePoint3d c2(c[2].x, c[2].y, c[2].z), c3(c[3].x, c[3].y, c[3].z);
  if (c2.isEqualTo(c3, OdGeContext::gTol)) {
    AddOneFace(mesh, c, 3);
  } else {
    const ON_3dPoint quad[4] = {c[quad_order[0]], c[quad_order[1]], c[quad_order[2]],
                                c[quad_order[3]]};
    AddOneFace(mesh, quad, 4);
  }
  return mesh;
}

void RotateYUp(ON_ClassArray<ON_Mesh>& meshes) {
  for (ON_Mesh& mesh : meshes) mesh.Rotate(1.5707963267948966, ON_3dVector::XAxis, ON_3dPoint());
}

// 3D faces (with every mask of invisible edges) and 2D solids of five palette places, through the
// whole selection walk; then both lists turned Y-up.
TEST(OneFacePaths, FlatEntitiesConvertAsThroughTheTemporaryMesh) {
  constexpr int kPlaces = 5;
  constexpr int kFaceOrder[4] = {0, 1, 2, 3};
  constexpr int kSolidOrder[4] = {0, 1, 3, 2};
  cadrt::testing::DrawingBuilder builder;
  std::vector<OdDbObjectId> ids;
  ON_ClassArray<ON_Mesh> expected;
  for (int i = 0; i < kPlaces * kPlaces * kPlaces * kPlaces; ++i) {
    ON_3dPoint c[4];
    for (int k = 0, rest = i; k < 4; ++k, rest /= kPlaces) c[k] = kPalette[rest % kPlaces];
    ids.push_back(builder.addFace(ToHost(c[0]), ToHost(c[1]), ToHost(c[2]), ToHost(c[3]), i % 16));
    expected.Append(ReferenceFlatMesh(c, kFaceOrder));
    ids.push_back(builder.addSolid(ToHost(c[0]), ToHost(c[1]), ToHost(c[2]), ToHost(c[3])));
    expected.Append(ReferenceFlatMesh(c, kSolidOrder));
  }
  const auto db = builder.finish();

  cadrt::testing::RecordingHostServices host;
  host.queueSelection(ids);
  ON_ClassArray<ON_Mesh> meshes;
  int result = -1;
  vt::WithUserIO(
      *db, [&](OdDbUserIOPtr io) { result = SelectMeshes(meshes, io, u"Select mesh objects:"); });
  ASSERT_EQ(result, 1);
  ASSERT_EQ(meshes.Count(), expected.Count());
  for (int m = 0; m < meshes.Count(); ++m)
    ASSERT_EQ(Snapshot(meshes[m]), Snapshot(expected[m])) << "entity " << m;

  RotateYUp(meshes);
  RotateYUp(expected);
  for (int m = 0; m < meshes.Count(); ++m)
    ASSERT_EQ(Snapshot(meshes[m]), Snapshot(expected[m])) << "entity " << m << ", Y up";
}

}  // namespace
