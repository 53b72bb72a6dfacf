// AddTriangle, AddQuad and FinishMesh: the one-face table, index shifting, no merging.
#include "convert/mesh_builder.h"

#include "convert/last_error_text.h"
#include "tests/convert/test_support.h"

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using vt::C;
using vt::FaceCorners;

// Corners of a unit square in order around it, so that a, b, c, d is a proper quad.
const ON_3dPoint a(0, 0, 0), b(1, 0, 0), c(1, 1, 0), d(0, 1, 0);
// Differs from b only beyond single precision.
const ON_3dPoint bNear(1.0 + 1e-12, 0, 0);

// Narrows the points in the same way as the stored vertices, so that expected and actual corners
// can be compared exactly.
FaceCorners F(std::initializer_list<ON_3dPoint> points) {
  FaceCorners corners;
  for (const ON_3dPoint& p : points) corners.push_back(C(p.x, p.y, p.z));
  return corners;
}

struct FaceCase {
  const char* name;
  // Three points go to AddTriangle and four to AddQuad; the test chooses by this size.
  std::vector<ON_3dPoint> in;
  std::optional<FaceCorners> out;  // nullopt: nothing added
};
void PrintTo(const FaceCase& tc, std::ostream* os) { *os << tc.name; }

// A triangle needs three distinct corners, but not an area: collinear ones are kept. A quad whose
// neighbours 0 and 1, 1 and 2, or 3 and 0 coincide becomes a triangle; in the last case corner 0
// is the one dropped, so a, b, c, a gives b, c, a. Corners 2 and 3 are the exception and stay a
// quad. Equal opposite corners give nothing. Equality is tested after narrowing to float, which
// makes b and bNear the same.
const FaceCase kFaceCases[] = {
    {"triangle, distinct corners", {a, b, c}, F({a, b, c})},
    {"triangle, collinear corners are kept",
     {a, b, ON_3dPoint(2, 0, 0)},
     F({a, b, ON_3dPoint(2, 0, 0)})},
    {"triangle, two equal corners", {a, b, b}, std::nullopt},
    {"triangle, first and last equal", {a, b, a}, std::nullopt},
    {"triangle, all equal", {a, a, a}, std::nullopt},
    {"triangle, equal only after narrowing", {a, b, bNear}, std::nullopt},
    {"quad, distinct corners", {a, b, c, d}, F({a, b, c, d})},
    {"quad, non-planar stays one quad",
     {a, b, ON_3dPoint(1, 1, 5), d},
     F({a, b, ON_3dPoint(1, 1, 5), d})},
    {"quad, corners 0 and 1 equal", {a, a, c, d}, F({a, c, d})},
    {"quad, corners 1 and 2 equal", {a, b, b, d}, F({a, b, d})},
    {"quad, corners 3 and 0 equal", {a, b, c, a}, F({b, c, a})},
    {"quad, corners 2 and 3 equal stays a quad", {a, b, c, c}, F({a, b, c, c})},
    {"quad, corners 0 and 2 equal", {a, b, a, d}, std::nullopt},
    {"quad, corners 1 and 3 equal", {a, b, c, b}, std::nullopt},
    {"quad, two distinct corners", {a, b, a, b}, std::nullopt},
    {"quad, all equal", {a, a, a, a}, std::nullopt},
    {"quad, 1 and 2 equal only after narrowing", {a, b, bNear, d}, F({a, b, d})},
};

class OneFace : public ::testing::TestWithParam<FaceCase> {};

TEST_P(OneFace, GivesTheTableFace) {
  const FaceCase& fc = GetParam();
  // The target already holds a face: the new one must be appended behind it, shifted, unmerged.
  ON_Mesh target;
  ASSERT_EQ(AddTriangle(target, a, b, c), 1);
  const int result = fc.in.size() == 3 ? AddTriangle(target, fc.in[0], fc.in[1], fc.in[2])
                                       : AddQuad(target, fc.in[0], fc.in[1], fc.in[2], fc.in[3]);
  const auto faces = vt::FacesOf(target);
  // A rejected face must leave no trace, not even vertices without a face.
  if (!fc.out) {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(target.FaceCount(), 1);
    EXPECT_EQ(target.VertexCount(), 3);
    return;
  }
  EXPECT_EQ(result, 1);
  // The next line indexes the second face, so a missing one has to end the test here.
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[1], *fc.out);
  // Every face brings its own vertices: 3 before, then 3 or 4 new ones.
  const int added = static_cast<int>(fc.out->size());
  EXPECT_EQ(target.VertexCount(), 3 + added);
  const ON_MeshFace& f = target.m_F[1];
  // The new indices start behind the three vertices already present; unshifted ones would point at
  // the first triangle. In a new triangle the fourth index repeats the third, 5.
  EXPECT_EQ(f.vi[0], 3);
  EXPECT_EQ(f.vi[1], 4);
  EXPECT_EQ(f.vi[2], 5);
  EXPECT_EQ(f.vi[3], added == 3 ? 5 : 6);
}

// The test framework accepts just letters, digits and underscores in these names, so spaces and
// commas are replaced. Two case names must not become the same after that, since names have to be
// unique.
INSTANTIATE_TEST_SUITE_P(Table, OneFace, ::testing::ValuesIn(kFaceCases), [](const auto& tc) {
  std::string name;
  for (const char* p = tc.param.name; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

// Two triangles along one edge keep six vertices, where a merged square would have four, and the
// quad adds four more for 10.
TEST(MeshBuilder, SharedEdgeIsNotMerged) {
  ON_Mesh target;
  EXPECT_EQ(AddTriangle(target, a, b, c), 1);
  EXPECT_EQ(AddTriangle(target, a, c, d), 1);
  EXPECT_EQ(target.VertexCount(), 6);
  EXPECT_EQ(vt::IndicesOf(target), (std::vector<std::array<int, 4>>{{0, 1, 2, 2}, {3, 4, 5, 5}}));
  EXPECT_EQ(AddQuad(target, a, b, c, d), 1);
  EXPECT_EQ(target.VertexCount(), 10);
}

TEST(MeshBuilder, NarrowsToNearestFloat) {
  ON_Mesh target;
  ASSERT_EQ(AddTriangle(target, ON_3dPoint(0.1, 0.2, 0.3), b, c), 1);
  // Compared with float literals and without a tolerance: 0.1 as a double has to become exactly
  // 0.1f.
  EXPECT_EQ(target.m_V[0].x, 0.1f);
  EXPECT_EQ(target.m_V[0].y, 0.2f);
  EXPECT_EQ(target.m_V[0].z, 0.3f);
  EXPECT_FALSE(target.HasVertexNormals());
  EXPECT_FALSE(target.HasTextureCoordinates());
}

TEST(FinishMesh, EmptyMeshIsInvalid) {
  // Gives LastErrorText a known earlier value, so the check proves that this call has replaced it.
  LastErrorText = u"before";
  ON_Mesh mesh;
  EXPECT_FALSE(FinishMesh(mesh));
  EXPECT_EQ(LastErrorText, u"Invalid mesh");
}

TEST(FinishMesh, ValidMeshPassesAndKeepsLastError) {
  LastErrorText = u"earlier failure";
  ON_Mesh mesh;
  mesh.SetVertex(0, a);
  mesh.SetVertex(1, b);
  mesh.SetVertex(2, c);
  mesh.SetVertex(3, d);  // unused: culled
  // Uses vertices 0 to 2 and leaves the fourth without a face, so that the clean-up has something
  // to remove.
  mesh.SetTriangle(0, 0, 1, 2);
  EXPECT_TRUE(FinishMesh(mesh));
  EXPECT_EQ(mesh.VertexCount(), 3);
  EXPECT_EQ(LastErrorText, u"earlier failure");  // success never clears it
}

}  // namespace
