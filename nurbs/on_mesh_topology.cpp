// ON_MeshTopology: grouping of coincident vertices and the edge and face tables of a mesh.
#include "nurbs/on_mesh_topology.h"

#include "nurbs/on_mesh.h"

#include <cstdint>
#include <cstring>

namespace {

// Meshes up to this size are grouped by comparing every pair: no table, no heap.
constexpr int kBruteForceLimit = 16;
// A one-face mesh of up to this many vertices fits every table's inline room.
constexpr int kOneFaceVertexLimit = 4;
// The hash tables hold at most 2^30 slots and must stay at most half full.
constexpr long long kMaxTableEntries = 1LL << 29;

std::uint64_t HashBits(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

std::uint32_t FloatBits(float f) {
  if (f == 0.0f) f = 0.0f;  // -0 and +0 are the same position
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

std::uint64_t HashPoint(const ON_3fPoint& p) {
  return HashBits((std::uint64_t{FloatBits(p.x)} << 32 | FloatBits(p.y)) ^
                  HashBits(FloatBits(p.z)));
}

std::uint64_t HashEdge(int a, int b) {
  return HashBits(std::uint64_t{static_cast<std::uint32_t>(a)} << 32 |
                  static_cast<std::uint32_t>(b));
}

// An open-addressing table of int slots (-1 = empty) with a power-of-two size, at least twice
// the number of entries so that probing stays short.
void PrepareTable(ON_SimpleArray<int>& table, int entries) {
  int size = 16;
  while (size < 2 * entries && size < (1 << 30)) size *= 2;
  table.SetCount(size);
  for (int& slot : table) slot = -1;
}

// Assigns a topological vertex to every mesh vertex; returns their number.
int GroupVertices(const ON_SimpleArray<ON_3fPoint>& v, ON_SimpleArray<int>& map) {
  const int n = v.Count();
  map.SetCount(n);
  int groups = 0;
  if (n <= kBruteForceLimit) {
    for (int i = 0; i < n; ++i) {
      map[i] = -1;
      for (int j = 0; j < i && map[i] < 0; ++j)
        if (v[j] == v[i]) map[i] = map[j];
      if (map[i] < 0) map[i] = groups++;
    }
    return groups;
  }
  // first_of_group[g]: a mesh vertex of group g, to compare positions against.
  ON_SimpleArray<int> table, first_of_group;
  PrepareTable(table, n);
  first_of_group.Reserve(n);
  const std::uint64_t mask = static_cast<std::uint64_t>(table.Count() - 1);
  for (int i = 0; i < n; ++i) {
    std::uint64_t slot = HashPoint(v[i]) & mask;
    while (table[static_cast<int>(slot)] >= 0 &&
           !(v[first_of_group[table[static_cast<int>(slot)]]] == v[i]))
      slot = (slot + 1) & mask;
    int& group = table[static_cast<int>(slot)];
    if (group < 0) {
      group = groups++;
      first_of_group.Append(i);
    }
    map[i] = group;
  }
  return groups;
}

int SideCount(const ON_MeshFace& face) { return face.IsTriangle() ? 3 : 4; }

// The corner after corner k of a face of kSides corners.
template <int kSides>
constexpr int NextCorner(int k) {
  return k + 1 < kSides ? k + 1 : 0;
}

// The edges of a mesh's only face, in the order the general way finds them, with the faces of
// each edge laid out edge after edge. Returns their number.
template <int kSides>
int FindEdgesOfOneFace(const ON_MeshFace& face, const int* map, ON_MeshTopologyEdge* edges,
                       ON_MeshTopologyFace& topf) {
  int t[kSides];
  for (int k = 0; k < kSides; ++k) t[k] = map[face.vi[k]];
  bool distinct = true;
  for (int k = 0; k < kSides; ++k)
    for (int j = k + 1; j < kSides; ++j) distinct = distinct && t[k] != t[j];
  if (distinct) {
    // The sides of distinct corners join distinct pairs: side k is edge k, used once.
    for (int k = 0; k < kSides; ++k) {
      const int a = t[k], b = t[NextCorner<kSides>(k)];
      edges[k] = ON_MeshTopologyEdge{{a < b ? a : b, a < b ? b : a}, 1, k};
      topf.m_topei[k] = k;
    }
    if (kSides == 3) topf.m_topei[3] = 2;
    return kSides;
  }

  int edge_count = 0;
  for (int k = 0; k < kSides; ++k) {
    int a = t[k];
    int b = t[NextCorner<kSides>(k)];
    if (a > b) std::swap(a, b);
    int e = 0;
    while (e < edge_count && !(edges[e].m_topvi[0] == a && edges[e].m_topvi[1] == b)) ++e;
    if (e == edge_count) edges[edge_count++] = ON_MeshTopologyEdge{{a, b}, 0, 0};
    ++edges[e].m_topf_count;
    topf.m_topei[k] = e;
  }
  if (kSides == 3) topf.m_topei[3] = topf.m_topei[2];
  int first = 0;
  for (int e = 0; e < edge_count; ++e) {
    edges[e].m_topfi_first = first;
    first += edges[e].m_topf_count;
  }
  return edge_count;
}

// The per-face part of ON_MeshTopology::IsValid, with the side count known to the compiler.
struct FaceCheck {
  const int* map;
  const ON_MeshTopologyEdge* edges;
  const int* edge_faces;
  unsigned vertex_count;
  unsigned edge_count;

  template <int kSides>
  bool Sides(const ON_MeshFace& face, const ON_MeshTopologyFace& topf, int f) const {
    // Every corner starts a side, so checking the corners checks both ends of every side.
    for (int k = 0; k < kSides; ++k)
      if (static_cast<unsigned>(face.vi[k]) >= vertex_count) return false;
    for (int k = 0; k < kSides; ++k) {
      const int e = topf.m_topei[k];
      if (static_cast<unsigned>(e) >= edge_count) return false;
      const ON_MeshTopologyEdge& edge = edges[e];
      const int ta = map[face.vi[k]], tb = map[face.vi[NextCorner<kSides>(k)]];
      if (!((edge.m_topvi[0] == ta && edge.m_topvi[1] == tb) ||
            (edge.m_topvi[0] == tb && edge.m_topvi[1] == ta)))
        return false;
      const int* listed = edge_faces + edge.m_topfi_first;
      const int* const end = listed + edge.m_topf_count;
      while (listed != end && *listed != f) ++listed;
      if (listed == end) return false;
    }
    return true;
  }
};

}  // namespace

void ON_MeshTopology::Destroy() {
  // Create sets m_mesh first, so a topology without a mesh holds nothing. Mesh edits call this
  // once per vertex and face.
  if (m_mesh == nullptr) return;
  m_topv_map.Destroy();
  m_tope.Destroy();
  m_tope_fi.Destroy();
  m_topf.Destroy();
  m_mesh = nullptr;
  m_topv_count = 0;
  m_bValid = false;
}

bool ON_MeshTopology::StartCreate(const ON_Mesh& mesh) {
  Destroy();
  m_mesh = &mesh;
  const unsigned vertex_count = static_cast<unsigned>(mesh.m_V.Count());
  if (mesh.m_F.Count() == 0) return false;
  for (const ON_MeshFace& face : mesh.m_F)
    for (int index : face.vi)
      if (static_cast<unsigned>(index) >= vertex_count) return false;
  return true;
}

bool ON_MeshTopology::Create(const ON_Mesh& mesh) {
  if (mesh.m_F.Count() != 1 || mesh.m_V.Count() > kOneFaceVertexLimit) return CreateGeneral(mesh);
  if (!StartCreate(mesh)) return false;
  CreateOneFace(mesh);
  return true;
}

// CreateGeneral's steps for a single face: the groups, the edges and the faces of each edge are
// worked out in local arrays (no table, no search beyond three edges) and stored once.
void ON_MeshTopology::CreateOneFace(const ON_Mesh& mesh) {
  const ON_3fPoint* v = mesh.m_V.Array();
  const int vertex_count = mesh.m_V.Count();
  int map[kOneFaceVertexLimit];
  int groups = 0;
  for (int i = 0; i < vertex_count; ++i) {
    int group = -1;
    for (int j = 0; j < i && group < 0; ++j)
      if (v[j] == v[i]) group = map[j];
    map[i] = group < 0 ? groups++ : group;
  }

  const ON_MeshFace face = mesh.m_F[0];
  const int sides = SideCount(face);
  ON_MeshTopologyEdge edges[4];
  ON_MeshTopologyFace topf;
  const int edge_count = sides == 3 ? FindEdgesOfOneFace<3>(face, map, edges, topf)
                                    : FindEdgesOfOneFace<4>(face, map, edges, topf);
  m_topv_map.Append(vertex_count, map);
  m_tope.Append(edge_count, edges);
  static constexpr int kFaceZero[4] = {0, 0, 0, 0};
  m_tope_fi.Append(sides, kFaceZero);  // every side belongs to face 0
  m_topf.Append(topf);
  m_topv_count = groups;
  m_bValid = true;
}

bool ON_MeshTopology::CreateGeneral(const ON_Mesh& mesh) {
  if (!StartCreate(mesh)) return false;
  const int vertex_count = mesh.m_V.Count();
  const int face_count = mesh.m_F.Count();

  long long side_total = 0;
  for (const ON_MeshFace& face : mesh.m_F) side_total += SideCount(face);
  if (vertex_count > kMaxTableEntries || side_total > kMaxTableEntries) return false;

  m_topv_count = GroupVertices(mesh.m_V, m_topv_map);

  // Edges: one per unordered pair of topological vertices that a face side joins.
  m_topf.SetCount(face_count);
  const bool brute_force = side_total <= kBruteForceLimit;
  ON_SimpleArray<int> table;
  if (!brute_force) PrepareTable(table, static_cast<int>(side_total));
  const std::uint64_t mask = brute_force ? 0 : static_cast<std::uint64_t>(table.Count() - 1);
  for (int f = 0; f < face_count; ++f) {
    const ON_MeshFace& face = mesh.m_F[f];
    const int sides = SideCount(face);
    ON_MeshTopologyFace& topf = m_topf[f];
    for (int k = 0; k < sides; ++k) {
      int a = m_topv_map[face.vi[k]];
      int b = m_topv_map[face.vi[(k + 1) % sides]];
      if (a > b) std::swap(a, b);
      int edge = -1;
      if (brute_force) {
        for (int e = 0; e < m_tope.Count() && edge < 0; ++e)
          if (m_tope[e].m_topvi[0] == a && m_tope[e].m_topvi[1] == b) edge = e;
      } else {
        std::uint64_t slot = HashEdge(a, b) & mask;
        for (;;) {
          const int e = table[static_cast<int>(slot)];
          if (e < 0 || (m_tope[e].m_topvi[0] == a && m_tope[e].m_topvi[1] == b)) break;
          slot = (slot + 1) & mask;
        }
        edge = table[static_cast<int>(slot)];
        if (edge < 0) table[static_cast<int>(slot)] = m_tope.Count();
      }
      if (edge < 0) {
        edge = m_tope.Count();
        m_tope.Append(ON_MeshTopologyEdge{{a, b}, 0, 0});
      }
      ++m_tope[edge].m_topf_count;
      topf.m_topei[k] = edge;
    }
    if (sides == 3) topf.m_topei[3] = topf.m_topei[2];
  }

  // Faces of each edge, laid out edge after edge.
  int first = 0;
  for (ON_MeshTopologyEdge& edge : m_tope) {
    edge.m_topfi_first = first;
    first += edge.m_topf_count;
    edge.m_topf_count = 0;
  }
  m_tope_fi.SetCount(first);
  for (int f = 0; f < face_count; ++f) {
    const int sides = SideCount(mesh.m_F[f]);
    for (int k = 0; k < sides; ++k) {
      ON_MeshTopologyEdge& edge = m_tope[m_topf[f].m_topei[k]];
      m_tope_fi[edge.m_topfi_first + edge.m_topf_count++] = f;
    }
  }
  m_bValid = true;
  return true;
}

bool ON_MeshTopology::IsValid() const {
  if (!m_bValid || m_mesh == nullptr) return false;
  const ON_Mesh& mesh = *m_mesh;
  const int vertex_count = mesh.m_V.Count();
  const int face_count = mesh.m_F.Count();
  if (face_count == 0 || vertex_count == 0) return false;
  if (m_topv_map.Count() != vertex_count || m_topf.Count() != face_count) return false;
  // Unsigned comparisons test 0 <= x < count at once (the counts are never negative).
  const unsigned topv_count = static_cast<unsigned>(m_topv_count);
  for (int topv : m_topv_map)
    if (static_cast<unsigned>(topv) >= topv_count) return false;
  const int fi_count = m_tope_fi.Count();
  for (const ON_MeshTopologyEdge& edge : m_tope) {
    // 0 <= m_topvi[0] <= m_topvi[1] < topv_count: a negative first vertex is huge as unsigned.
    if (static_cast<unsigned>(edge.m_topvi[1]) >= topv_count ||
        static_cast<unsigned>(edge.m_topvi[0]) > static_cast<unsigned>(edge.m_topvi[1]))
      return false;
    // At least one face, listed inside m_tope_fi (fi_count - first cannot overflow).
    if (edge.m_topf_count < 1 || edge.m_topfi_first < 0 ||
        edge.m_topf_count > fi_count - edge.m_topfi_first)
      return false;
  }

  const FaceCheck check{m_topv_map.Array(), m_tope.Array(), m_tope_fi.Array(),
                        static_cast<unsigned>(vertex_count), static_cast<unsigned>(m_tope.Count())};
  const ON_MeshFace* faces = mesh.m_F.Array();
  const ON_MeshTopologyFace* topf = m_topf.Array();
  for (int f = 0; f < face_count; ++f) {
    const bool ok = faces[f].IsTriangle() ? check.Sides<3>(faces[f], topf[f], f)
                                          : check.Sides<4>(faces[f], topf[f], f);
    if (!ok) return false;
  }
  return true;
}
