// ON_Mesh clean-up: repair or removal of degenerate faces, removal of unused vertices, Compact.
#include "nurbs/on_mesh.h"

#include <cstdint>

namespace {

enum class FaceRepair { kKeep, kRepaired, kRemove };

class CornerTest {
 public:
  CornerTest(const ON_3fPoint* vertices, int vertex_count) : m_v(vertices), m_count(vertex_count) {}

  bool IsValid(int index) const { return index >= 0 && index < m_count; }
  // Two valid corners are the same corner when they share an index or a position.
  bool AreSame(int a, int b) const { return a == b || m_v[a] == m_v[b]; }

 private:
  const ON_3fPoint* m_v;
  int m_count;
};

bool AreDistinctTriangle(const CornerTest& test, int a, int b, int c) {
  return !test.AreSame(a, b) && !test.AreSame(b, c) && !test.AreSame(c, a);
}

void MakeTriangle(ON_MeshFace& face, int a, int b, int c) { face = ON_MeshFace{{a, b, c, c}}; }

FaceRepair RepairTriangle(const ON_MeshFace& face, const CornerTest& test) {
  const int a = face.vi[0], b = face.vi[1], c = face.vi[2];
  if (!test.IsValid(a) || !test.IsValid(b) || !test.IsValid(c)) return FaceRepair::kRemove;
  return AreDistinctTriangle(test, a, b, c) ? FaceRepair::kKeep : FaceRepair::kRemove;
}

FaceRepair RepairQuad(ON_MeshFace& face, const CornerTest& test) {
  const int* vi = face.vi;
  int invalid_count = 0;
  int invalid_corner = -1;
  for (int k = 0; k < 4; ++k) {
    if (!test.IsValid(vi[k])) {
      ++invalid_count;
      invalid_corner = k;
    }
  }
  if (invalid_count > 1) return FaceRepair::kRemove;
  if (invalid_count == 1) {
    // The other three corners, in their order, must make a triangle.
    int rest[3];
    for (int k = 0, n = 0; k < 4; ++k)
      if (k != invalid_corner) rest[n++] = vi[k];
    if (!AreDistinctTriangle(test, rest[0], rest[1], rest[2])) return FaceRepair::kRemove;
    MakeTriangle(face, rest[0], rest[1], rest[2]);
    return FaceRepair::kRepaired;
  }

  const bool same01 = test.AreSame(vi[0], vi[1]);
  const bool same12 = test.AreSame(vi[1], vi[2]);
  const bool same23 = test.AreSame(vi[2], vi[3]);
  const bool same30 = test.AreSame(vi[3], vi[0]);
  const bool same02 = test.AreSame(vi[0], vi[2]);
  const bool same13 = test.AreSame(vi[1], vi[3]);
  const int same_pairs = same01 + same12 + same23 + same30 + same02 + same13;
  if (same_pairs == 0) return FaceRepair::kKeep;
  // Two or more coinciding pairs leave at most two distinct corners.
  if (same_pairs > 1) return FaceRepair::kRemove;
  // Exactly one pair coincides, so three distinct corners remain.
  if (same23) return FaceRepair::kKeep;  // openNURBS reads it as a triangle and keeps it as stored
  if (same02 || same13) return FaceRepair::kRemove;
  if (same12)
    MakeTriangle(face, vi[0], vi[2], vi[3]);
  else  // same01 or same30: corner 0 is dropped
    MakeTriangle(face, vi[1], vi[2], vi[3]);
  return FaceRepair::kRepaired;
}

// Meshes of up to this many vertices mark their used vertices in the bits of one word.
constexpr int kSmallVertexLimit = 64;

// Bit v is set when a face uses vertex v (0 <= v < vertex_count <= 64).
std::uint64_t UsedVertexBits(const ON_SimpleArray<ON_MeshFace>& faces, int vertex_count) {
  std::uint64_t used = 0;
  for (const ON_MeshFace& face : faces)
    for (int index : face.vi)
      if (static_cast<unsigned>(index) < static_cast<unsigned>(vertex_count))
        used |= std::uint64_t{1} << index;
  return used;
}

}  // namespace

int ON_Mesh::CullDegenerateFaces() {
  const CornerTest test(m_V.Array(), m_V.Count());
  const int face_count = m_F.Count();
  int found = 0;
  int kept = 0;
  for (int f = 0; f < face_count; ++f) {
    ON_MeshFace face = m_F[f];
    const FaceRepair repair =
        face.IsTriangle() ? RepairTriangle(face, test) : RepairQuad(face, test);
    if (repair != FaceRepair::kKeep) ++found;
    if (repair != FaceRepair::kRemove) m_F[kept++] = face;
  }
  if (found > 0) {
    m_F.SetCount(kept);
    DestroyTopology();
  }
  return found;
}

int ON_Mesh::CullUnusedVertices() {
  const int vertex_count = m_V.Count();
  // A small mesh whose vertices are all used (one-face meshes, nearly always)
  // is found so with a bit per vertex, before any table is set up.
  if (vertex_count <= kSmallVertexLimit) {
    const std::uint64_t all = vertex_count == 0 ? 0 : ~std::uint64_t{0} >> (64 - vertex_count);
    if (UsedVertexBits(m_F, vertex_count) == all) return 0;
  }
  // new_index[v]: 1 while marking "used", then the vertex's new index or -1.
  ON_SimpleArray<int> new_index;
  new_index.SetCount(vertex_count);
  for (const ON_MeshFace& face : m_F)
    for (int index : face.vi)
      if (index >= 0 && index < vertex_count) new_index[index] = 1;

  int kept = 0;
  for (int v = 0; v < vertex_count; ++v) new_index[v] = new_index[v] ? kept++ : -1;
  if (kept == vertex_count) return 0;

  const bool normals = m_N.Count() == vertex_count;
  const bool texture = m_T.Count() == vertex_count;
  for (int v = 0; v < vertex_count; ++v) {
    const int to = new_index[v];
    if (to < 0) continue;
    m_V[to] = m_V[v];
    if (normals) m_N[to] = m_N[v];
    if (texture) m_T[to] = m_T[v];
  }
  m_V.SetCount(kept);
  if (normals) m_N.SetCount(kept);
  if (texture) m_T.SetCount(kept);

  // Out-of-range indices stay as they are: not below the old count means not below the new one.
  for (ON_MeshFace& face : m_F)
    for (int& index : face.vi)
      if (index >= 0 && index < vertex_count) index = new_index[index];
  DestroyTopology();
  return vertex_count - kept;
}

bool ON_Mesh::Compact() {
  CullDegenerateFaces();
  CullUnusedVertices();
  m_V.Shrink();
  m_F.Shrink();
  m_N.Shrink();
  m_T.Shrink();
  return true;
}
