// CullDegenerateFaces, CullUnusedVertices and the clean-up sequence of an assembled shared-vertex
// mesh.
#include "nurbs/on_mesh.h"
#include "tests/nurbs/case_name.h"

#include <array>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Face = std::array<int, 4>;

// Five vertices; vertex 4 lies where vertex 1 lies.
ON_Mesh MeshWithFaces(const std::vector<Face>& faces) {
  // The counts passed here only reserve room. The mesh starts empty, which is why the loops below
  // can add each item at the current count.
  ON_Mesh mesh(static_cast<int>(faces.size()), 5, false, false);
  const ON_3dPoint points[5] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}};
  for (int i = 0; i < 5; ++i) mesh.SetVertex(i, points[i]);
  // SetQuad does not check corner indices, so invalid ones reach the mesh as given. A triangle is
  // written with its third corner repeated as the fourth.
  for (const Face& f : faces) mesh.SetQuad(mesh.FaceCount(), f[0], f[1], f[2], f[3]);
  return mesh;
}

Face FaceAt(const ON_Mesh& mesh, int f) {
  return {mesh.m_F[f].vi[0], mesh.m_F[f].vi[1], mesh.m_F[f].vi[2], mesh.m_F[f].vi[3]};
}

// One face before and after CullDegenerateFaces. `out` is read only when `removed` is false, and
// `out` equal to `in` means the face must be left as it is.
struct RepairCase {
  const char* name;
  Face in;
  bool removed;
  Face out;
};
// GoogleTest finds this overload by the argument's type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }

// A quad with one bad corner, or one pair of neighbouring corners that coincide, becomes a
// triangle. Of such a pair the lower-numbered corner goes: {0, 1, 4, 2} loses corner 0 of the
// pair, vertex 1, and gives {0, 4, 2, 2}, while {0, 1, 2, 0} loses its first corner and gives {1,
// 2, 0, 0}. Corners 2 and 3 at one position under different indices are left alone. Equal opposite
// corners, two separate defects, or any defect in a triangle remove the face.
const RepairCase kRepairs[] = {
    {"valid quad", {0, 1, 2, 3}, false, {0, 1, 2, 3}},
    {"valid triangle", {0, 1, 2, 2}, false, {0, 1, 2, 2}},
    {"quad, corner 0 invalid", {-1, 1, 2, 3}, false, {1, 2, 3, 3}},
    {"quad, corner 1 invalid", {0, -1, 2, 3}, false, {0, 2, 3, 3}},
    {"quad, corner 2 invalid", {0, 1, -1, 3}, false, {0, 1, 3, 3}},
    {"quad, corner 3 out of range", {0, 1, 2, 5}, false, {0, 1, 2, 2}},
    {"quad, corner 1 far out of range", {0, 70000, 2, 3}, false, {0, 2, 3, 3}},
    {"quad, corners 0 and 1 one index", {0, 0, 2, 3}, false, {0, 2, 3, 3}},
    {"quad, corners 1 and 2 one index", {0, 1, 1, 2}, false, {0, 1, 2, 2}},
    {"quad, corners 3 and 0 one index", {0, 1, 2, 0}, false, {1, 2, 0, 0}},
    {"quad, corners 1 and 2 one position", {0, 1, 4, 2}, false, {0, 4, 2, 2}},
    {"quad, corners 3 and 0 one position", {1, 2, 3, 4}, false, {2, 3, 4, 4}},
    {"quad, corners 2 and 3 one position", {0, 2, 1, 4}, false, {0, 2, 1, 4}},
    {"quad, opposite corners one index", {0, 1, 0, 2}, true, {}},
    {"quad, opposite corners 1 and 3 one index", {0, 1, 2, 1}, true, {}},
    {"quad, opposite corners one position", {1, 0, 4, 2}, true, {}},
    {"quad, two invalid corners", {-1, 1, 2, 9}, true, {}},
    {"quad, invalid corner and a repeat", {-1, 1, 4, 3}, true, {}},
    {"quad, two repeated pairs", {0, 0, 1, 4}, true, {}},
    {"quad, three equal corners", {0, 0, 0, 3}, true, {}},
    {"quad, all one position", {1, 4, 1, 4}, true, {}},
    {"triangle, invalid corner", {-1, 1, 2, 2}, true, {}},
    {"triangle, out-of-range corner", {0, 1, 5, 5}, true, {}},
    {"triangle, repeated index", {0, 0, 2, 2}, true, {}},
    {"triangle, repeated position", {0, 1, 4, 4}, true, {}},
    {"triangle, all one vertex", {3, 3, 3, 3}, true, {}},
};

class Repair : public testing::TestWithParam<RepairCase> {};

TEST_P(Repair, CullDegenerateFaces) {
  const RepairCase& c = GetParam();
  // A valid face on each side of the tested one shows that repair or removal does not disturb its
  // neighbours or their order.
  const Face keep_before = {0, 1, 2, 3};
  ON_Mesh mesh = MeshWithFaces({keep_before, c.in, keep_before});
  const int found = mesh.CullDegenerateFaces();
  EXPECT_EQ(mesh.VertexCount(), 5) << "vertices are not touched";
  if (c.removed) {
    EXPECT_EQ(found, 1);
    ASSERT_EQ(mesh.FaceCount(), 2);
  } else {
    // The result counts repaired faces as well as removed ones, so only a face left as it was
    // gives 0.
    EXPECT_EQ(found, c.out == c.in ? 0 : 1);
    ASSERT_EQ(mesh.FaceCount(), 3);
    EXPECT_EQ(FaceAt(mesh, 1), c.out);
  }
  EXPECT_EQ(FaceAt(mesh, 0), keep_before);
  // The last face sits at index 1 after a removal and at 2 otherwise, so this also checks that the
  // gap is closed.
  EXPECT_EQ(FaceAt(mesh, mesh.FaceCount() - 1), keep_before);
}

// GoogleTest allows no spaces or punctuation in test names, hence CaseName. Case names must stay
// distinct after the replacement: "quad, corner 0 invalid" becomes quad__corner_0_invalid.
INSTANTIATE_TEST_SUITE_P(Table, Repair, testing::ValuesIn(kRepairs), CaseName<RepairCase>);

TEST(CullUnusedVertices, RemovesUnusedKeepsOrderAndRenumbers) {
  // Only vertex 1 is unused. Old vertices 2, 3 and 4 become 1, 2 and 3, which turns {3, 2, 4, 4}
  // into {2, 1, 3, 3}.
  ON_Mesh mesh = MeshWithFaces({{0, 2, 3, 3}, {3, 2, 4, 4}});
  EXPECT_EQ(mesh.CullUnusedVertices(), 1);
  ASSERT_EQ(mesh.VertexCount(), 4);
  EXPECT_EQ(mesh.m_V[0], ON_3fPoint(0, 0, 0));
  EXPECT_EQ(mesh.m_V[1], ON_3fPoint(1, 1, 0));
  EXPECT_EQ(mesh.m_V[2], ON_3fPoint(0, 1, 0));
  EXPECT_EQ(mesh.m_V[3], ON_3fPoint(1, 0, 0));
  EXPECT_EQ(FaceAt(mesh, 0), (Face{0, 1, 2, 2}));
  EXPECT_EQ(FaceAt(mesh, 1), (Face{2, 1, 3, 3}));
  EXPECT_EQ(mesh.CullUnusedVertices(), 0);
}

TEST(CullUnusedVertices, LeavesInvalidCornersInvalid) {
  // Vertices 1 and 4 are unused, so 2 becomes 1 and 3 becomes 2. The indices 9 and -1 name no
  // vertex and must pass through unchanged, so that CullDegenerateFaces can still recognise them
  // afterwards.
  ON_Mesh mesh = MeshWithFaces({{0, 2, 9, 3}, {-1, 2, 3, 0}});
  EXPECT_EQ(mesh.CullUnusedVertices(), 2);
  ASSERT_EQ(mesh.VertexCount(), 3);
  ASSERT_EQ(mesh.FaceCount(), 2);
  EXPECT_EQ(FaceAt(mesh, 0), (Face{0, 1, 9, 2}));
  EXPECT_EQ(FaceAt(mesh, 1), (Face{-1, 1, 2, 0}));
  EXPECT_EQ(mesh.CullDegenerateFaces(), 2);
  EXPECT_EQ(FaceAt(mesh, 0), (Face{0, 1, 2, 2}));
  EXPECT_EQ(FaceAt(mesh, 1), (Face{1, 2, 0, 0}));
}

TEST(CullUnusedVertices, MeshWithoutFacesLosesEveryVertex) {
  ON_Mesh mesh = MeshWithFaces({});
  EXPECT_EQ(mesh.CullUnusedVertices(), 5);
  EXPECT_EQ(mesh.VertexCount(), 0);
}

// Small meshes find out that every vertex is used by a bit per vertex, larger ones by a table:
// both sides of the boundary must agree.
TEST(CullUnusedVertices, SameAnswerBelowAndAboveSixtyFourVertices) {
  // 63, 64 and 65 surround the number of bits in one 64-bit word. Where n is no multiple of 3 the
  // last triangle wraps round: for n = 64 it is 63, 0, 1.
  for (const int n : {3, 63, 64, 65, 130}) {
    ON_Mesh mesh(n, n, false, false);
    for (int i = 0; i < n; ++i) mesh.SetVertex(i, {i * 1.0, 0, 0});
    // Triangles over consecutive vertices; the last ones reuse the first vertices.
    for (int i = 0; i < n; i += 3) mesh.SetTriangle(mesh.FaceCount(), i, (i + 1) % n, (i + 2) % n);
    EXPECT_EQ(mesh.CullUnusedVertices(), 0) << n << " vertices, all used";
    EXPECT_EQ(mesh.VertexCount(), n);
    // The last vertex loses its one use to an invalid index, the face that held it keeps it.
    ON_MeshFace& last = mesh.m_F[mesh.FaceCount() - 1];
    // All four entries are visited because a triangle holds its third corner twice. For n = 63 the
    // last face is {60, 61, 62, 62}, and changing only one entry would leave vertex 62 in use.
    for (int& index : last.vi)
      if (index == n - 1) index = n + 7;
    EXPECT_EQ(mesh.CullUnusedVertices(), 1) << n << " vertices, the last one unused";
    EXPECT_EQ(mesh.VertexCount(), n - 1);
    EXPECT_EQ(mesh.m_V[n - 2], ON_3fPoint(n - 2.0f, 0, 0));
  }
}

// The clean-up a polyface converter runs: vertex references are 1-based, 0 or beyond the count
// become an invalid index.
struct FinishCase {
  const char* name;
  int vertex_count;
  std::vector<Face> faces;  // corner indices as the converter stores them
  // When false, the two expected lists below are not looked at and stay empty in the table.
  bool valid;
  std::vector<Face> faces_out;
  std::vector<int> vertices_out;  // which input vertices remain, in order
};
void PrintTo(const FinishCase& c, std::ostream* os) { *os << c.name; }

// In {0, -1, 2, 3} no face uses vertex 1, so it is culled first and the face becomes {0, -1, 1,
// 2}. Dropping the bad corner then gives {0, 1, 2, 2}, and input vertices 0, 2 and 3 remain. The
// cases expected to be invalid end with no usable face.
const FinishCase kFinish[] = {
    {"triangle record", 3, {{0, 1, 2, 2}}, true, {{0, 1, 2, 2}}, {0, 1, 2}},
    {"zero in a quad record", 4, {{0, -1, 2, 3}}, true, {{0, 1, 2, 2}}, {0, 2, 3}},
    {"reference beyond the count", 4, {{0, 4, 2, 3}}, true, {{0, 1, 2, 2}}, {0, 2, 3}},
    {"zero in a triangle record", 3, {{-1, 1, 2, 2}}, false, {}, {}},
    {"repeat in a row", 3, {{0, 1, 1, 2}}, true, {{0, 1, 2, 2}}, {0, 1, 2}},
    {"first and fourth repeat", 3, {{0, 1, 2, 0}}, true, {{1, 2, 0, 0}}, {0, 1, 2}},
    {"opposite repeat", 3, {{0, 1, 0, 2}}, false, {}, {}},
    {"unused vertex in the middle",
     5,
     {{0, 2, 3, 3}, {3, 2, 4, 4}},
     true,
     {{0, 1, 2, 2}, {2, 1, 3, 3}},
     {0, 2, 3, 4}},
    {"faces share vertices",
     4,
     {{0, 1, 2, 2}, {0, 2, 3, 3}},
     true,
     {{0, 1, 2, 2}, {0, 2, 3, 3}},
     {0, 1, 2, 3}},
    {"no faces", 3, {}, false, {}, {}},
    {"faces use fewer than three vertices", 4, {{0, 1, 0, 1}}, false, {}, {}},
};

class Finish : public testing::TestWithParam<FinishCase> {};

TEST_P(Finish, CullCullCompactIsValid) {
  const FinishCase& c = GetParam();
  std::vector<ON_3dPoint> points;
  // The points lie on a curve with no two at one place, so a corner can be dropped here only for
  // its index, not for its position.
  for (int i = 0; i < c.vertex_count; ++i) points.emplace_back(i, i * i, 1.5 * i);
  ON_Mesh mesh(static_cast<int>(c.faces.size()), c.vertex_count, false, false);
  for (int i = 0; i < c.vertex_count; ++i) ASSERT_TRUE(mesh.SetVertex(i, points[i]));
  for (const Face& f : c.faces) mesh.SetQuad(mesh.FaceCount(), f[0], f[1], f[2], f[3]);

  // The order matters: a vertex counts as used as long as a face refers to it, so this call does
  // not take vertices whose only face is removed by the next one.
  mesh.CullUnusedVertices();
  mesh.CullDegenerateFaces();
  mesh.Compact();
  ASSERT_EQ(mesh.IsValid(), c.valid);
  if (!c.valid) return;
  ASSERT_EQ(mesh.FaceCount(), static_cast<int>(c.faces_out.size()));
  for (int f = 0; f < mesh.FaceCount(); ++f)
    EXPECT_EQ(FaceAt(mesh, f), c.faces_out[f]) << "face " << f;
  // vertices_out maps new indices to input points. With {0, 2, 3}, new vertex 1 must be input
  // point 2, at (2, 4, 3).
  ASSERT_EQ(mesh.VertexCount(), static_cast<int>(c.vertices_out.size()));
  for (int v = 0; v < mesh.VertexCount(); ++v)
    EXPECT_EQ(mesh.m_V[v], ON_3fPoint(points[c.vertices_out[v]])) << "vertex " << v;
}

INSTANTIATE_TEST_SUITE_P(Table, Finish, testing::ValuesIn(kFinish), CaseName<FinishCase>);

TEST(Compact, TwoPositionsOfOneCornerAsThirdAndFourthStayAQuad) {
  ON_Mesh mesh(1, 4, false, false);
  mesh.SetVertex(0, {0, 0, 0});
  mesh.SetVertex(1, {1, 0, 0});
  mesh.SetVertex(2, {1, 1, 0});
  mesh.SetVertex(3, {1, 1, 0});
  mesh.SetQuad(0, 0, 1, 2, 3);
  // Vertices 2 and 3 share a position but not an index. Compact must neither merge them nor turn
  // the quad into a triangle, and the mesh stays valid because validity looks at repeated indices,
  // not at repeated positions.
  mesh.Compact();
  ASSERT_EQ(mesh.FaceCount(), 1);
  EXPECT_EQ(FaceAt(mesh, 0), (Face{0, 1, 2, 3}));
  EXPECT_EQ(mesh.VertexCount(), 4);
  EXPECT_TRUE(mesh.IsValid());
}

}  // namespace
