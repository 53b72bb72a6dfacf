// The topology of a one-face mesh takes a short way; it must give exactly what the general way
// gives, tables, counts and validity, for every mesh it takes: every grouping of up to four
// vertex positions against every face over the indices -1..n (in range, repeated, out of range).
#include "nurbs/on_mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Four distinct positions, then the special ones: -0 lies where +0 lies, NaN lies nowhere.
const ON_3dPoint kPositions[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
const ON_3dPoint kMinusZero(-0.0, 0, 0);
const ON_3dPoint kNaN(std::numeric_limits<double>::quiet_NaN(), 0, 0);

std::string Describe(const ON_MeshTopology& top) {
  std::ostringstream out;
  out << "valid " << top.IsValid() << ", " << top.TopVertexCount() << " topological vertices, map";
  for (int v : top.m_topv_map) out << ' ' << v;
  out << "; edges";
  for (const ON_MeshTopologyEdge& e : top.m_tope)
    out << " (" << e.m_topvi[0] << ' ' << e.m_topvi[1] << " x" << e.m_topf_count << " @"
        << e.m_topfi_first << ')';
  out << "; edge faces";
  for (int f : top.m_tope_fi) out << ' ' << f;
  out << "; face edges";
  for (const ON_MeshTopologyFace& f : top.m_topf)
    for (int e : f.m_topei) out << ' ' << e;
  out << "; capacities " << top.m_topv_map.Capacity() << ' ' << top.m_tope.Capacity() << ' '
      << top.m_tope_fi.Capacity() << ' ' << top.m_topf.Capacity();
  return out.str();
}

// Builds both ways and compares everything the topology shows.
void ExpectSameTopology(const ON_Mesh& mesh, const std::string& what) {
  ON_MeshTopology short_way, general_way;
  const bool short_result = short_way.Create(mesh);
  const bool general_result = general_way.CreateGeneral(mesh);
  EXPECT_EQ(short_result, general_result) << what;
  EXPECT_EQ(short_way.Mesh(), general_way.Mesh()) << what;
  EXPECT_EQ(Describe(short_way), Describe(general_way)) << what;
}

// Every assignment of positions to `n` vertices up to renaming (vertex i takes one of the
// positions used so far or the next new one).
std::vector<std::vector<int>> Groupings(int n) {
  std::vector<std::vector<int>> result = {{}};
  for (int i = 0; i < n; ++i) {
    std::vector<std::vector<int>> next;
    for (const std::vector<int>& g : result) {
      int used = 0;
      for (int p : g) used = std::max(used, p + 1);
      for (int p = 0; p <= used; ++p) {
        next.push_back(g);
        next.back().push_back(p);
      }
    }
    result = next;
  }
  return result;
}

TEST(TopologyOfOneFace, SameAsTheGeneralWayForEveryGroupingAndFace) {
  int meshes = 0;
  for (int n = 1; n <= 4; ++n) {
    for (const std::vector<int>& grouping : Groupings(n)) {
      ON_Mesh mesh(1, n, false, false);
      for (int i = 0; i < n; ++i) mesh.SetVertex(i, kPositions[grouping[i]]);
      // Indices -1..n: n is one past the last vertex.
      for (int code = 0; code < (n + 2) * (n + 2) * (n + 2) * (n + 2); ++code) {
        int vi[4];
        for (int k = 0, rest = code; k < 4; ++k, rest /= n + 2) vi[k] = rest % (n + 2) - 1;
        mesh.m_F.SetCount(0);
        mesh.SetQuad(0, vi[0], vi[1], vi[2], vi[3]);
        std::ostringstream what;
        what << "positions";
        for (int p : grouping) what << ' ' << p;
        what << ", face " << vi[0] << ' ' << vi[1] << ' ' << vi[2] << ' ' << vi[3];
        ExpectSameTopology(mesh, what.str());
        ++meshes;
      }
    }
  }
  EXPECT_EQ(meshes, 1 * 81 + 2 * 256 + 5 * 625 + 15 * 1296);
}

TEST(TopologyOfOneFace, SameAsTheGeneralWayForSignedZeroAndNaN) {
  const ON_3dPoint corners[][4] = {
      {kPositions[0], kMinusZero, kPositions[2], kPositions[3]},
      {kMinusZero, kPositions[1], kPositions[0], kPositions[3]},
      {kNaN, kPositions[1], kPositions[2], kNaN},
      {kNaN, kNaN, kNaN, kNaN},
  };
  for (const auto& c : corners) {
    for (const bool triangle : {false, true}) {
      ON_Mesh mesh(1, 4, false, false);
      for (int i = 0; i < 4; ++i) mesh.SetVertex(i, c[i]);
      if (triangle)
        mesh.SetTriangle(0, 0, 1, 2);
      else
        mesh.SetQuad(0, 0, 1, 2, 3);
      ExpectSameTopology(mesh, triangle ? "triangle" : "quad");
    }
  }
}

// The meshes the short way leaves alone: no face, two faces, five vertices.
TEST(TopologyOfOneFace, OtherMeshesTakeTheGeneralWay) {
  ON_Mesh empty;
  ExpectSameTopology(empty, "no vertex, no face");
  ON_Mesh two(2, 4, false, false);
  for (int i = 0; i < 4; ++i) two.SetVertex(i, kPositions[i]);
  two.SetTriangle(0, 0, 1, 2);
  two.SetTriangle(1, 0, 2, 3);
  ExpectSameTopology(two, "two triangles");
  EXPECT_EQ(two.Topology().TopEdgeCount(), 5);
  ON_Mesh five(1, 5, false, false);
  for (int i = 0; i < 4; ++i) five.SetVertex(i, kPositions[i]);
  five.SetVertex(4, kPositions[1]);
  five.SetQuad(0, 0, 4, 2, 3);
  ExpectSameTopology(five, "five vertices");
  EXPECT_EQ(five.Topology().TopVertexCount(), 4);
}

// The mesh's own topology is the one Create builds, and it is rebuilt after a change.
TEST(TopologyOfOneFace, MeshTopologyFollowsTheMesh) {
  ON_Mesh mesh(1, 4, false, false);
  for (int i = 0; i < 4; ++i) mesh.SetVertex(i, kPositions[i]);
  mesh.SetQuad(0, 0, 1, 2, 3);
  ASSERT_TRUE(mesh.Topology().IsValid());
  EXPECT_EQ(mesh.Topology().TopEdgeCount(), 4);
  mesh.SetVertex(3, kPositions[2]);  // corners 2 and 3 now coincide: a degenerate side
  ON_MeshTopology general;
  general.CreateGeneral(mesh);
  EXPECT_EQ(Describe(mesh.Topology()), Describe(general));
  EXPECT_EQ(mesh.Topology().TopVertexCount(), 3);
  mesh.SetQuad(0, 0, 1, 2, 7);
  EXPECT_FALSE(mesh.Topology().IsValid());
}

// IsValid holds the tables against each other and against the mesh: each single fault below
// must be found, in a one-face mesh and in a two-face one.
struct Fault {
  const char* name;
  void (*apply)(ON_MeshTopology&, ON_Mesh&);
};

const Fault kFaults[] = {
    {"none", [](ON_MeshTopology&, ON_Mesh&) {}},
    {"map entry negative", [](ON_MeshTopology& t, ON_Mesh&) { t.m_topv_map[1] = -1; }},
    {"map entry past the vertices",
     [](ON_MeshTopology& t, ON_Mesh&) { t.m_topv_map[2] = t.TopVertexCount(); }},
    {"map shorter than the mesh", [](ON_MeshTopology& t, ON_Mesh&) { t.m_topv_map.Remove(); }},
    {"edge from a negative vertex",
     [](ON_MeshTopology& t, ON_Mesh&) { t.m_tope[0].m_topvi[0] = -1; }},
    {"edge vertices in the wrong order",
     [](ON_MeshTopology& t, ON_Mesh&) {
       std::swap(t.m_tope[0].m_topvi[0], t.m_tope[0].m_topvi[1]);
     }},
    {"edge to a vertex past the vertices",
     [](ON_MeshTopology& t, ON_Mesh&) { t.m_tope[1].m_topvi[1] = t.TopVertexCount(); }},
    {"edge of no face", [](ON_MeshTopology& t, ON_Mesh&) { t.m_tope[2].m_topf_count = 0; }},
    {"edge faces before the list",
     [](ON_MeshTopology& t, ON_Mesh&) { t.m_tope[0].m_topfi_first = -1; }},
    {"edge faces past the list",
     [](ON_MeshTopology& t, ON_Mesh&) { t.m_tope[3].m_topf_count = t.m_tope_fi.Count(); }},
    {"edge faces far past the list",
     [](ON_MeshTopology& t, ON_Mesh&) { t.m_tope[3].m_topfi_first = 0x7ffffff0; }},
    {"face side on a negative edge",
     [](ON_MeshTopology& t, ON_Mesh&) { t.m_topf[0].m_topei[1] = -1; }},
    {"face side past the edges",
     [](ON_MeshTopology& t, ON_Mesh&) { t.m_topf[0].m_topei[2] = t.TopEdgeCount(); }},
    {"face side on an edge between other vertices",
     [](ON_MeshTopology& t, ON_Mesh&) {
       std::swap(t.m_topf[0].m_topei[0], t.m_topf[0].m_topei[2]);
     }},
    {"face missing from its edge's list", [](ON_MeshTopology& t, ON_Mesh&) { t.m_tope_fi[0] = 5; }},
    {"face table shorter than the faces", [](ON_MeshTopology& t, ON_Mesh&) { t.m_topf.Remove(); }},
    {"mesh face index changed past the vertices",
     [](ON_MeshTopology&, ON_Mesh& m) { m.m_F[0].vi[1] = m.VertexCount(); }},
    {"mesh face index changed to a negative one",
     [](ON_MeshTopology&, ON_Mesh& m) { m.m_F[0].vi[3] = -1; }},
};

TEST(TopologyIsValid, FindsEverySingleFault) {
  for (const int faces : {1, 2}) {
    for (const Fault& fault : kFaults) {
      ON_Mesh mesh(2, 4, false, false);
      for (int i = 0; i < 4; ++i) mesh.SetVertex(i, kPositions[i]);
      mesh.SetQuad(0, 0, 1, 2, 3);
      if (faces == 2) mesh.SetTriangle(1, 0, 2, 3);
      ON_MeshTopology top;
      ASSERT_TRUE(top.Create(mesh));
      fault.apply(top, mesh);
      EXPECT_EQ(top.IsValid(), fault.apply == kFaults[0].apply)
          << fault.name << ", " << faces << " face(s)";
    }
  }
}

}  // namespace
