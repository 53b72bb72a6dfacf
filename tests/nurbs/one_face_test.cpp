// One-face meshes through Compact and the topology test: every coincidence pattern of 3 and 4
// corners.
#include "tests/nurbs/one_face.h"

#include "nurbs/on_mesh.h"
#include "tests/nurbs/case_name.h"

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Checks which corners of a single face survive Compact, and how such faces add up in a shared
// target. The parameterised test builds one mesh for each table row and compares it with the
// corners the row keeps; the last test sends faces through AddOneFace into one target and checks
// the shifted indices. Both draw on these unit-square corners. The mesh stores single-precision
// positions, so expected points are narrowed to ON_3fPoint before they are compared.
const ON_3dPoint A(0, 0, 0), B(1, 0, 0), C(1, 1, 0), D(0, 1, 0);
// Differs from B only beyond single precision: the same corner once narrowed.
const ON_3dPoint B_narrowed(1.0 + 1e-12, 0, 0);
// Differs from B within single precision: a corner of its own.
const ON_3dPoint B_float(1.0 + 1e-6, 0, 0);

struct OneFaceCase {
  const char* name;
  std::vector<ON_3dPoint> corners;
  std::vector<int> kept;  // the corners the face keeps, in order; empty: removed; 4: quad
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OneFaceCase; without it a failure would print the raw bytes of the struct.
void PrintTo(const OneFaceCase& c, std::ostream* os) { *os << c.name; }

// The order in kept matters: when corners 3 and 0 coincide, {1, 2, 3} expects the vertices B, C,
// A, where {0, 1, 2} would expect A, B, C. A lone coincidence of corners 2 and 3 still leaves a
// quad with four vertices, unlike the other neighbouring pairs, which leave a triangle.
const OneFaceCase kCases[] = {
    {"quad, distinct corners", {A, B, C, D}, {0, 1, 2, 3}},
    {"quad, corners 0 and 1 coincide", {A, A, C, D}, {1, 2, 3}},
    {"quad, corners 1 and 2 coincide", {A, B, B, D}, {0, 2, 3}},
    {"quad, corners 3 and 0 coincide", {A, B, C, A}, {1, 2, 3}},
    {"quad, corners 2 and 3 coincide", {A, B, C, C}, {0, 1, 2, 3}},
    {"quad, corners 0 and 2 coincide", {A, B, A, D}, {}},
    {"quad, corners 1 and 3 coincide", {A, B, C, B}, {}},
    {"quad, two pairs of neighbours", {A, A, C, C}, {}},
    {"quad, pairs 1-2 and 3-0", {A, B, B, A}, {}},
    {"quad, opposite pairs", {A, B, A, B}, {}},
    {"quad, three coincide", {A, A, A, D}, {}},
    {"quad, last three coincide", {A, C, C, C}, {}},
    {"quad, all coincide", {A, A, A, A}, {}},
    {"quad, collinear distinct corners",
     {A, B, ON_3dPoint(2, 0, 0), ON_3dPoint(3, 0, 0)},
     {0, 1, 2, 3}},
    {"quad, non-planar", {A, B, C, ON_3dPoint(0, 1, 5)}, {0, 1, 2, 3}},
    {"quad, 1 and 2 equal after narrowing", {A, B, B_narrowed, D}, {0, 2, 3}},
    {"quad, 2 and 3 equal after narrowing", {A, C, B, B_narrowed}, {0, 1, 2, 3}},
    {"quad, 1 and 2 distinct in single precision", {A, B, B_float, D}, {0, 1, 2, 3}},
    {"triangle, distinct corners", {A, B, C}, {0, 1, 2}},
    {"triangle, collinear corners", {A, B, ON_3dPoint(2, 0, 0)}, {0, 1, 2}},
    {"triangle, corners 0 and 1 coincide", {A, A, C}, {}},
    {"triangle, corners 1 and 2 coincide", {A, B, B}, {}},
    {"triangle, corners 2 and 0 coincide", {A, B, A}, {}},
    {"triangle, all coincide", {A, A, A}, {}},
    {"triangle, equal after narrowing", {A, B, B_narrowed}, {}},
};

class OneFace : public testing::TestWithParam<OneFaceCase> {};

TEST_P(OneFace, CompactGivesTheTableFace) {
  const OneFaceCase& c = GetParam();
  const int n = static_cast<int>(c.corners.size());
  ON_Mesh mesh(1, n, false, false);
  for (int i = 0; i < n; ++i) ASSERT_TRUE(mesh.SetVertex(i, c.corners[i]));
  ASSERT_TRUE(n == 3 ? mesh.SetTriangle(0, 0, 1, 2) : mesh.SetQuad(0, 0, 1, 2, 3));
  // The calls and their order are those of AddOneFace, which ignores their results; a change to
  // that sequence has to be made here too, or the table stops covering it.
  mesh.DestroyTopology();
  mesh.DestroyPartition();
  mesh.DestroyRuntimeCache(true);
  mesh.InvalidateBoundingBoxes();
  ASSERT_TRUE(mesh.Compact());

  // Compact succeeds even when it removes the face. The emptied mesh has no valid topology, which
  // is what makes AddOneFace return 0. The early return keeps the checks below from reading
  // m_F[0].
  if (c.kept.empty()) {
    EXPECT_EQ(mesh.FaceCount(), 0);
    EXPECT_EQ(mesh.VertexCount(), 0);
    EXPECT_FALSE(mesh.Topology().IsValid());
    return;
  }
  const int kept = static_cast<int>(c.kept.size());
  ASSERT_EQ(mesh.FaceCount(), 1);
  ASSERT_EQ(mesh.VertexCount(), kept);
  for (int i = 0; i < kept; ++i)
    EXPECT_EQ(mesh.m_V[i], ON_3fPoint(c.corners[c.kept[i]])) << "vertex " << i;
  // Compact renumbers the face to the remaining vertices: {A, A, C, D} ends as vertices A, C, D
  // with indices 0, 1, 2, not the original 1, 2, 3.
  const ON_MeshFace& face = mesh.m_F[0];
  if (kept == 4) {
    EXPECT_TRUE(face.IsQuad());
    EXPECT_EQ(face.vi[0], 0);
    EXPECT_EQ(face.vi[1], 1);
    EXPECT_EQ(face.vi[2], 2);
    EXPECT_EQ(face.vi[3], 3);
  } else {
    EXPECT_TRUE(face.IsTriangle());
    EXPECT_EQ(face.vi[0], 0);
    EXPECT_EQ(face.vi[1], 1);
    EXPECT_EQ(face.vi[2], 2);
  }
  EXPECT_TRUE(mesh.Topology().IsValid());
  EXPECT_TRUE(mesh.IsValid());
}

INSTANTIATE_TEST_SUITE_P(Table, OneFace, testing::ValuesIn(kCases), CaseName<OneFaceCase>);

TEST(OneFacePath, AppendShiftsIndicesAndMergesNothing) {
  ON_Mesh target;
  const ON_3dPoint quad[4] = {A, B, C, D};
  const ON_3dPoint triangle_sharing_edge[3] = {B, C, ON_3dPoint(2, 0, 0)};
  const ON_3dPoint degenerate[3] = {A, A, C};
  EXPECT_EQ(AddOneFace(target, quad, 4), 1);
  EXPECT_EQ(AddOneFace(target, triangle_sharing_edge, 3), 1);
  // The rejected face must leave the target untouched; otherwise the next face would not start at
  // vertex 7.
  EXPECT_EQ(AddOneFace(target, degenerate, 3), 0);
  const ON_3dPoint first_two_equal[4] = {A, A, C, D};
  EXPECT_EQ(AddOneFace(target, first_two_equal, 4), 1);

  ASSERT_EQ(target.VertexCount(), 4 + 3 + 3);
  ASSERT_EQ(target.FaceCount(), 3);
  // Each appended face has its indices raised by the number of vertices already there: the second
  // starts at 4, the third at 4 + 3 = 7. A triangle repeats its third index in the fourth slot,
  // hence 6, 6 and 9, 9.
  const int expected[3][4] = {{0, 1, 2, 3}, {4, 5, 6, 6}, {7, 8, 9, 9}};
  for (int f = 0; f < 3; ++f)
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(target.m_F[f].vi[k], expected[f][k]) << "face " << f << " corner " << k;
  // The shared edge's positions appear twice: nothing was merged.
  EXPECT_EQ(target.m_V[1], target.m_V[4]);
  EXPECT_EQ(target.m_V[2], target.m_V[5]);
  EXPECT_EQ(target.m_V[7], ON_3fPoint(A));
  EXPECT_TRUE(target.IsValid());
}

}  // namespace
