// ConvertFace and ConvertSolid: corner orders, the tolerance test, degenerate entities, host
// errors.
#include "convert/convert_flat.h"

#include "convert/last_error_text.h"
#include "tests/convert/test_support.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace {

using vt::C;
using vt::FaceCorners;
using vt::Point3;

// The first three corners lie in the plane z = 0 and p3 one unit above it, so the cases with four
// distinct corners also show that a quad that is not planar stays one face.
const Point3 p0{0, 0, 0}, p1{4, 0, 0}, p2{4, 3, 0}, p3{0, 3, 1};

// Selects both the builder call that makes the entity and the converter that reads it.
enum class Kind { Face, Solid };

struct FlatCase {
  const char* name;
  Kind kind;
  // Corners in the order the entity stores them, which for a solid is not the order around its
  // outline: p0, p1, p2, p3 come out as p0, p1, p3, p2.
  Point3 c[4];
  std::vector<FaceCorners> out;  // empty: an empty mesh
};
void PrintTo(const FlatCase& tc, std::ostream* os) { *os << tc.name; }

// The fourth corner is compared with the third first, and a match leaves a triangle: p0, p0, p2,
// p2 becomes p0, p0, p2, which still has two equal corners and so gives no face. When the fourth
// equals the first instead, the first is dropped, so p0, p1, p2, p0 comes out starting at p1.
const FlatCase kFlatCases[] = {
    {"face_four_distinct_corners", Kind::Face, {p0, p1, p2, p3}, {{C(p0), C(p1), C(p2), C(p3)}}},
    {"face_fourth_equals_third", Kind::Face, {p0, p1, p2, p2}, {{C(p0), C(p1), C(p2)}}},
    {"face_fourth_within_tolerance_of_third",
     Kind::Face,
     {p0, p1, p2, {4, 3, 5e-11}},
     {{C(p0), C(p1), C(p2)}}},
    {"face_fourth_equals_first", Kind::Face, {p0, p1, p2, p0}, {{C(p1), C(p2), C(p0)}}},
    // Beyond the host's 1e-10, yet the same float: a quad whose last two vertices coincide.
    {"face_fourth_equal_to_third_in_single_precision",
     Kind::Face,
     {p0, p1, p2, {4, 3 + 1e-9, 0}},
     {{C(p0), C(p1), C(p2), C(p2)}}},
    {"face_all_corners_equal", Kind::Face, {p1, p1, p1, p1}, {}},
    {"face_triangle_with_two_equal_corners", Kind::Face, {p0, p0, p2, p2}, {}},
    {"solid_four_distinct_corners", Kind::Solid, {p0, p1, p2, p3}, {{C(p0), C(p1), C(p3), C(p2)}}},
    {"solid_fourth_equals_third", Kind::Solid, {p0, p1, p2, p2}, {{C(p0), C(p1), C(p2)}}},
    {"solid_all_corners_equal", Kind::Solid, {p2, p2, p2, p2}, {}},
};

class FlatEntity : public ::testing::TestWithParam<FlatCase> {};

TEST_P(FlatEntity, GivesItsFace) {
  const FlatCase& fc = GetParam();
  cadrt::testing::DrawingBuilder builder;
  const OdDbObjectId id = fc.kind == Kind::Face
                              ? builder.addFace(fc.c[0], fc.c[1], fc.c[2], fc.c[3])
                              : builder.addSolid(fc.c[0], fc.c[1], fc.c[2], fc.c[3]);
  const auto db = builder.finish();
  // Counted after the drawing is built, so that a difference at the end can come only from the
  // conversion and the opening of the entity.
  const long live = cadrt::liveObjectCount();

  // The output is replaced in full, whatever it held: here more vertices and faces than its
  // inline room, normals and texture coordinates.
  ON_Mesh mesh;
  for (int v = 0; v < 6; ++v) {
    mesh.SetVertex(v, ON_3dPoint(9, v, 9));
    mesh.m_N.Append(ON_3fVector(0, 0, 1));
    mesh.m_T.Append(ON_2fPoint(0.5f, 0.5f));
  }
  mesh.SetQuad(0, 0, 1, 2, 3);
  mesh.SetTriangle(1, 3, 4, 5);
  const int result = fc.kind == Kind::Face ? ConvertFace(vt::OpenAs<OdDbFace>(id), mesh)
                                           : ConvertSolid(vt::OpenAs<OdDbSolid>(id), mesh);
  // A degenerate entity is a success too: the result is 1 even where the mesh comes out empty.
  EXPECT_EQ(result, 1);
  EXPECT_EQ(vt::FacesOf(mesh), fc.out);
  EXPECT_EQ(mesh.VertexCount(), fc.out.empty() ? 0 : static_cast<int>(fc.out[0].size()));
  EXPECT_EQ(mesh.m_N.Count(), 0);
  EXPECT_EQ(mesh.m_T.Count(), 0);
  // An empty mesh has no first face to index.
  if (!fc.out.empty()) {
    const int n = static_cast<int>(fc.out[0].size());
    // A triangle is stored as a quad whose last index repeats the third, hence 0, 1, 2, 2 for
    // three corners.
    EXPECT_EQ(vt::IndicesOf(mesh)[0], (std::array<int, 4>{0, 1, 2, n == 3 ? 2 : 3}));
  }
  EXPECT_EQ(cadrt::liveObjectCount(), live);
}

INSTANTIATE_TEST_SUITE_P(Table, FlatEntity, ::testing::ValuesIn(kFlatCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// The fourth corner is 0.001 from the third: equal under a tolerance of 0.01, distinct under the
// one saved beforehand. A converter that kept the tolerance of an earlier call would give the same
// answer twice.
TEST(ConvertFace, UsesTheToleranceInForceAtTheCall) {
  cadrt::testing::DrawingBuilder builder;
  const OdDbObjectId id = builder.addFace(p0, p1, p2, {4, 3, 0.001});
  const auto db = builder.finish();
  const OdGeTol saved = OdGeContext::gTol;
  OdGeContext::gTol.setEqualPoint(0.01);
  ON_Mesh mesh;
  EXPECT_EQ(ConvertFace(vt::OpenAs<OdDbFace>(id), mesh), 1);
  // The tolerance is global state, so it is put back before the second conversion and before other
  // tests run.
  OdGeContext::gTol = saved;
  EXPECT_EQ(vt::FacesOf(mesh), (std::vector<FaceCorners>{{C(p0), C(p1), C(p2)}}));
  // The same mesh is passed again: one face and four vertices mean that the triangle was replaced,
  // not added to.
  EXPECT_EQ(ConvertFace(vt::OpenAs<OdDbFace>(id), mesh), 1);
  EXPECT_EQ(mesh.FaceCount(), 1);
  EXPECT_EQ(mesh.VertexCount(), 4);
}

// The fault comes at the third corner, after two good reads. The host's exception becomes result 0
// with its text in LastErrorText.
TEST(ConvertFace, HostErrorReadingACornerFails) {
  vt::FakeFace face;
  face.corner = [](int index, OdGePoint3d& point) {
    if (index == 2) throw OdError(eInvalidIndex);
    point.set(index, 0, 0);
  };
  ON_Mesh mesh;
  // The smart pointer is a temporary, gone when the statement ends, so the count checked below
  // must be back at zero.
  EXPECT_EQ(ConvertFace(OdDbFacePtr(&face), mesh), 0);
  EXPECT_EQ(LastErrorText, u"index out of range");
  EXPECT_EQ(face.refs, 0);
}

// Only the host's own error type is turned into a result; a std::runtime_error reaches the caller,
// and unwinding still has to drop the reference.
TEST(ConvertFace, OtherExceptionsPassAndReleaseTheFace) {
  vt::FakeFace face;
  face.corner = [](int, OdGePoint3d&) { throw std::runtime_error("disk on fire"); };
  ON_Mesh mesh;
  EXPECT_THROW(ConvertFace(OdDbFacePtr(&face), mesh), std::runtime_error);
  EXPECT_EQ(face.refs, 0);
}

TEST(ConvertFace, ReadsCornersFromTheOrigin) {
  // A host that fills nothing leaves every corner at the origin: a degenerate, empty mesh.
  vt::FakeFace face;
  face.corner = [](int, OdGePoint3d&) {};
  ON_Mesh mesh;
  EXPECT_EQ(ConvertFace(OdDbFacePtr(&face), mesh), 1);
  EXPECT_EQ(mesh.VertexCount(), 0);
  EXPECT_EQ(face.refs, 0);
}

}  // namespace
