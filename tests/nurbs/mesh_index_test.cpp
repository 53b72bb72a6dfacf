// ON_Mesh storage rules: the index rules of SetVertex/SetTriangle/SetQuad, narrowing, Append,
// copies.
#include "nurbs/on_mesh.h"

#include <cfloat>
#include <cmath>

#include <gtest/gtest.h>

namespace {

// The face is stored as {0, 1, 1, 1}. It is degenerate, which does not matter to tests of storage,
// but IsValid would reject this mesh.
ON_Mesh TwoVerticesOneFace() {
  ON_Mesh mesh;
  mesh.SetVertex(0, {1, 2, 3});
  mesh.SetVertex(1, {4, 5, 6});
  mesh.SetTriangle(0, 0, 1, 1);
  return mesh;
}

struct IndexCase {
  const char* name;
  int index;
  // The expected return value of the setter, which is also whether anything was written.
  bool stored;
  // The count grows only when the index equals the old count; overwriting and refusing both leave
  // it alone.
  int count_after;
};

// On a mesh with two vertices and one face.
const IndexCase kVertexIndices[] = {
    {"overwrite first", 0, true, 2}, {"overwrite last", 1, true, 2},
    {"append at count", 2, true, 3}, {"beyond count", 3, false, 2},
    {"negative", -1, false, 2},
};
const IndexCase kFaceIndices[] = {
    {"overwrite", 0, true, 1},
    {"append at count", 1, true, 2},
    {"beyond count", 2, false, 1},
    {"negative", -1, false, 1},
};

TEST(SetVertex, IndexRules) {
  for (const IndexCase& c : kVertexIndices) {
    ON_Mesh mesh = TwoVerticesOneFace();
    EXPECT_EQ(mesh.SetVertex(c.index, {7, 8, 9}), c.stored) << c.name;
    ASSERT_EQ(mesh.VertexCount(), c.count_after) << c.name;
    if (c.stored) {
      EXPECT_EQ(mesh.m_V[c.index], ON_3fPoint(7, 8, 9)) << c.name;
    } else {
      // A refused index must leave both existing vertices as they were, not just the count.
      EXPECT_EQ(mesh.m_V[0], ON_3fPoint(1, 2, 3)) << c.name;
      EXPECT_EQ(mesh.m_V[1], ON_3fPoint(4, 5, 6)) << c.name;
    }
  }
}

TEST(SetTriangleAndSetQuad, IndexRulesAndUncheckedCorners) {
  for (const IndexCase& c : kFaceIndices) {
    ON_Mesh triangle = TwoVerticesOneFace();
    // Only the face index decides the result. The corners -5, 100 and 7 name no vertex of this
    // mesh and are stored all the same, so vertices may be added after the faces that use them.
    EXPECT_EQ(triangle.SetTriangle(c.index, -5, 100, 7), c.stored) << c.name;
    ASSERT_EQ(triangle.FaceCount(), c.count_after) << c.name;
    ON_Mesh quad = TwoVerticesOneFace();
    EXPECT_EQ(quad.SetQuad(c.index, -5, 100, 7, 8), c.stored) << c.name;
    ASSERT_EQ(quad.FaceCount(), c.count_after) << c.name;
    // After a refused call the test looks at face 0 instead, which must still be the original {0,
    // 1, 1, 1}.
    const ON_MeshFace& t = triangle.m_F[c.stored ? c.index : 0];
    const ON_MeshFace& q = quad.m_F[c.stored ? c.index : 0];
    if (c.stored) {
      EXPECT_TRUE(t.IsTriangle());
      EXPECT_EQ(t.vi[0], -5);
      EXPECT_EQ(t.vi[1], 100);
      EXPECT_EQ(t.vi[2], 7);
      // SetTriangle repeats the third corner as the fourth, and that equality is what marks a face
      // as a triangle.
      EXPECT_EQ(t.vi[3], 7);
      EXPECT_TRUE(q.IsQuad());
      EXPECT_EQ(q.vi[3], 8);
    } else {
      EXPECT_EQ(t.vi[0], 0);
      EXPECT_EQ(t.vi[2], 1);
      EXPECT_EQ(q.vi[3], 1);
    }
  }
}

TEST(SetVertex, RoundsToNearestFloat) {
  // Neighbouring floats just above 1 are about 1.19e-7 apart, so the halfway point is near
  // 5.96e-8: 5.9e-8 rounds down to 1 and 6.0e-8 rounds up to the next float.
  struct {
    double in;
    float out;
  } const cases[] = {
      {0.1, 0.1f},
      {1.0 + 1e-12, 1.0f},
      {1.0 + 5.9e-8, 1.0f},                        // just below half an ulp of 1.0f
      {1.0 + 6.0e-8, std::nextafter(1.0f, 2.0f)},  // just above it
      {static_cast<double>(FLT_MAX), FLT_MAX},
      {1e300, INFINITY},
  };
  for (const auto& c : cases) {
    ON_Mesh mesh;
    // The negated value goes into y to show that rounding is symmetric about zero. A double beyond
    // the float range is stored as infinity, not refused.
    mesh.SetVertex(0, {c.in, -c.in, 0});
    EXPECT_EQ(mesh.m_V[0].x, c.out) << c.in;
    EXPECT_EQ(mesh.m_V[0].y, -c.out) << c.in;
  }
}

TEST(Append, ShiftsFaceIndicesAndKeepsVerticesApart) {
  ON_Mesh target = TwoVerticesOneFace();
  ON_Mesh other;
  other.SetVertex(0, {1, 2, 3});  // same place as target vertex 0: not merged
  other.SetVertex(1, {0, 0, 0});
  other.SetVertex(2, {0, 1, 0});
  other.SetQuad(0, 0, 1, 2, 1);
  other.SetTriangle(1, 2, 1, 0);
  other.SetQuad(2, 0, -1, 3, 1);  // invalid corners of `other` stay invalid

  ASSERT_TRUE(target.Append(other));
  ASSERT_EQ(target.VertexCount(), 5);
  ASSERT_EQ(target.FaceCount(), 4);
  EXPECT_EQ(target.m_V[2], ON_3fPoint(1, 2, 3));
  EXPECT_EQ(target.m_V[4], ON_3fPoint(0, 1, 0));
  // The target had two vertices, so valid indices of `other` rise by 2: {0, 1, 2, 1} becomes {2,
  // 3, 4, 3}. The last face had -1 and 3, both invalid in a source of three vertices, and both end
  // up as -1. Shifted, the 3 would become 5, which would turn valid as soon as one more vertex was
  // added.
  const int expected[4][4] = {{0, 1, 1, 1}, {2, 3, 4, 3}, {4, 3, 2, 2}, {2, -1, -1, 3}};
  for (int f = 0; f < 4; ++f)
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(target.m_F[f].vi[k], expected[f][k]) << "face " << f << " corner " << k;
  EXPECT_EQ(other.VertexCount(), 3) << "the source is unchanged";
}

TEST(Append, EmptySourceChangesNothingAndSelfAppendDoubles) {
  ON_Mesh target = TwoVerticesOneFace();
  EXPECT_TRUE(target.Append(ON_Mesh()));
  EXPECT_EQ(target.VertexCount(), 2);
  EXPECT_EQ(target.FaceCount(), 1);

  ON_Mesh big;
  for (int i = 0; i < 40; ++i) big.SetVertex(i, {double(i), 0, 0});
  for (int f = 0; f < 30; ++f) big.SetTriangle(f, f, f + 1, f + 2);
  // Source and target are one object, so the arrays being read are also the ones growing. The
  // original counts of 40 vertices and 30 faces must bound the copy; the last source face, {29,
  // 30, 31, 31}, arrives as {69, 70, 71, 71}.
  ASSERT_TRUE(big.Append(big));
  ASSERT_EQ(big.VertexCount(), 80);
  ASSERT_EQ(big.FaceCount(), 60);
  EXPECT_EQ(big.m_V[79], ON_3fPoint(39, 0, 0));
  EXPECT_EQ(big.m_F[59].vi[0], 69);
  EXPECT_EQ(big.m_F[59].vi[3], 71);
}

TEST(Normals, FollowTheirVerticesThroughCullingAndAppend) {
  ON_Mesh mesh(1, 4, true, false);
  for (int i = 0; i < 4; ++i) {
    mesh.SetVertex(i, {double(i), double(i * i), 0});
    // One normal per vertex, with the vertex number in z, so each normal shows which vertex it
    // came from.
    mesh.m_N.Append(ON_3fVector(0, 0, float(i)));
  }
  mesh.SetTriangle(0, 0, 2, 3);
  EXPECT_EQ(mesh.CullUnusedVertices(), 1);
  ASSERT_EQ(mesh.m_N.Count(), 3);
  // Vertex 1 is in no face and is culled together with its normal, so slot 1 now holds the normal
  // of old vertex 2.
  EXPECT_EQ(mesh.m_N[1], ON_3fVector(0, 0, 2));
  EXPECT_TRUE(mesh.IsValid());

  ON_Mesh with_normals;
  // The first Append goes into an empty mesh, which takes over the normals although it has none
  // itself. The second must add three more to match the six vertices.
  ASSERT_TRUE(with_normals.Append(mesh));
  ASSERT_TRUE(with_normals.Append(mesh));
  EXPECT_EQ(with_normals.m_N.Count(), 6);
  EXPECT_EQ(with_normals.m_N[5], ON_3fVector(0, 0, 3));
  ON_Mesh without_normals = TwoVerticesOneFace();
  // This makes eight vertices, of which only six have normals. The array must be empty or match
  // the vertex count, so all normals go.
  ASSERT_TRUE(with_normals.Append(without_normals));
  EXPECT_EQ(with_normals.m_N.Count(), 0) << "normals for only some vertices are dropped";
  EXPECT_EQ(with_normals.VertexCount(), 8);
}

TEST(Mesh, CopyAndMoveKeepContentAndTopologyFollowsTheMesh) {
  ON_Mesh mesh;
  mesh.SetVertex(0, {0, 0, 0});
  mesh.SetVertex(1, {1, 0, 0});
  mesh.SetVertex(2, {0, 1, 0});
  mesh.SetTriangle(0, 0, 1, 2);
  // Asking for the topology before copying means the copy is made from a mesh that already has
  // one.
  ASSERT_TRUE(mesh.Topology().IsValid());

  ON_Mesh copy(mesh);
  // A topology refers back to its mesh, so after a copy or a move it has to name the new object
  // and not the source.
  EXPECT_EQ(copy.Topology().Mesh(), &copy);
  EXPECT_TRUE(copy.Topology().IsValid());
  ON_Mesh assigned;
  assigned = copy;
  copy.SetVertex(0, {5, 5, 5});
  EXPECT_EQ(assigned.m_V[0], ON_3fPoint(0, 0, 0)) << "copies are independent";
  EXPECT_EQ(copy.m_V[0], ON_3fPoint(5, 5, 5));

  ON_Mesh moved(std::move(assigned));
  EXPECT_EQ(moved.VertexCount(), 3);
  EXPECT_EQ(moved.Topology().Mesh(), &moved);
  EXPECT_TRUE(moved.Topology().IsValid());
  ON_Mesh move_assigned;
  move_assigned = std::move(moved);
  EXPECT_EQ(move_assigned.FaceCount(), 1);
  EXPECT_TRUE(move_assigned.Topology().IsValid());
}

TEST(Mesh, TopologyIsRebuiltAfterAChange) {
  ON_Mesh mesh = TwoVerticesOneFace();
  mesh.SetVertex(2, {0, 1, 0});
  mesh.SetTriangle(0, 0, 1, 2);
  ASSERT_TRUE(mesh.Topology().IsValid());
  EXPECT_EQ(mesh.Topology().TopVertexCount(), 3);
  EXPECT_EQ(mesh.Topology().TopEdgeCount(), 3);
  // This overwrites face 0 after the topology was built, so the next Topology() call must notice
  // the change and not return the earlier result.
  mesh.SetQuad(0, 0, 1, 2, 3);  // index 3 is out of range
  EXPECT_FALSE(mesh.Topology().IsValid());
  mesh.SetVertex(3, {4, 5, 6});  // same place as vertex 1
  EXPECT_TRUE(mesh.Topology().IsValid());
  // Topology vertices are merged by position: mesh vertices 1 and 3 coincide, so four mesh
  // vertices give three.
  EXPECT_EQ(mesh.Topology().TopVertexCount(), 3);
  EXPECT_FALSE(ON_Mesh().Topology().IsValid()) << "an empty mesh has no valid topology";
}

TEST(Mesh, TopologyOfALargeGridSharesEdges) {
  // 20 x 20 quads on a 21 x 21 grid, plus a duplicate of every vertex position used by nothing.
  const int n = 20;
  ON_Mesh mesh;
  for (int copy = 0; copy < 2; ++copy)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) mesh.SetVertex(mesh.VertexCount(), {double(i), double(j), 0});
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // Rows are n + 1 vertices apart. The corners run round the cell, so for v = 0 the quad is 0,
      // 1, 22, 21.
      const int v = j * (n + 1) + i;
      mesh.SetQuad(mesh.FaceCount(), v, v + 1, v + n + 2, v + n + 1);
    }
  const ON_MeshTopology& top = mesh.Topology();
  ASSERT_TRUE(top.IsValid());
  EXPECT_EQ(top.TopVertexCount(), (n + 1) * (n + 1));
  // There are 21 lines of 20 edges in each direction, 840 in all. Without sharing, 400 quads would
  // give 1600.
  EXPECT_EQ(top.TopEdgeCount(), 2 * n * (n + 1));
  EXPECT_EQ(top.TopFaceCount(), n * n);
  // Mesh vertex 441 starts the second pass over the grid and lies on vertex 0, so both map to one
  // topology vertex.
  EXPECT_EQ(top.m_topv_map[0], top.m_topv_map[(n + 1) * (n + 1)]);
}

}  // namespace
