// ON_Mesh: construction, vertex and face storage, Append, Transform, validity and cached data.
#include "nurbs/on_mesh.h"

#include <cmath>
#include <memory>
#include <utility>

namespace {

// Room for `extra` more elements, growing geometrically so that repeated appends stay linear.
template <class T>
void ReserveMore(ON_SimpleArray<T>& array, int extra) {
  const long long needed = static_cast<long long>(array.Count()) + extra;
  if (needed > array.Capacity()) array.Reserve(on_detail::GrowCapacity(array.Capacity(), needed));
}

bool IsFinite(const ON_3fPoint& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// One spare topology block per thread. openNURBS's way of adding one face (a temporary one-face
// mesh, compacted, its topology tested, appended) makes and drops a topology for every face;
// taking the block back and handing it out again makes that free of allocation. A plain pointer, so
// that it stays usable while static meshes are destroyed after the thread's own objects; the one
// spare block stays behind when a thread ends.
thread_local ON_MeshTopology* t_spare_topology = nullptr;

std::unique_ptr<ON_MeshTopology> TakeTopologyBlock() {
  if (ON_MeshTopology* spare = std::exchange(t_spare_topology, nullptr))
    return std::unique_ptr<ON_MeshTopology>(spare);
  return std::make_unique<ON_MeshTopology>();
}

void ReturnTopologyBlock(std::unique_ptr<ON_MeshTopology>& block) {
  block->Destroy();
  if (t_spare_topology == nullptr)
    t_spare_topology = block.release();
  else
    block.reset();
}

}  // namespace

bool ON_Mesh::Append(const ON_Mesh& other) {
  // Counts first: `other` may be this mesh, whose arrays grow below.
  const int vertex_offset = m_V.Count();
  const int other_vertex_count = other.m_V.Count();
  const int other_face_count = other.m_F.Count();
  const bool keep_normals = (vertex_offset == 0 || HasVertexNormals()) && other.HasVertexNormals();
  const bool keep_texture =
      (vertex_offset == 0 || HasTextureCoordinates()) && other.HasTextureCoordinates();
  if (other_vertex_count == 0 && other_face_count == 0) return true;

  // After the reservation nothing moves, so the source may be this mesh's own array (the copy
  // goes behind it).
  ReserveMore(m_V, other_vertex_count);
  m_V.Append(other_vertex_count, other.m_V.Array());
  if (keep_normals) {
    m_N.SetCount(vertex_offset);
    ReserveMore(m_N, other_vertex_count);
    for (int i = 0; i < other_vertex_count; ++i) m_N.Append(other.m_N[i]);
  } else {
    m_N.Destroy();
  }
  if (keep_texture) {
    m_T.SetCount(vertex_offset);
    ReserveMore(m_T, other_vertex_count);
    for (int i = 0; i < other_vertex_count; ++i) m_T.Append(other.m_T[i]);
  } else {
    m_T.Destroy();
  }

  ReserveMore(m_F, other_face_count);
  const ON_MeshFace* other_faces = other.m_F.Array();
  for (int f = 0; f < other_face_count; ++f) {
    ON_MeshFace face = other_faces[f];
    for (int& index : face.vi)
      index = static_cast<unsigned>(index) < static_cast<unsigned>(other_vertex_count)
                  ? index + vertex_offset
                  : -1;
    m_F.Append(face);
  }
  DestroyTopology();
  return true;
}

bool ON_Mesh::IsValid(ON_TextLog* text_log) const {
  const int vertex_count = m_V.Count();
  const int face_count = m_F.Count();
  if (face_count == 0) {
    if (text_log) text_log->Print("mesh has no faces\n");
    return false;
  }
  if (vertex_count < 3) {
    if (text_log) text_log->Print("mesh has %d vertices, fewer than 3\n", vertex_count);
    return false;
  }
  if (m_N.Count() != 0 && m_N.Count() != vertex_count) {
    if (text_log)
      text_log->Print("mesh has %d normals for %d vertices\n", m_N.Count(), vertex_count);
    return false;
  }
  if (m_T.Count() != 0 && m_T.Count() != vertex_count) {
    if (text_log)
      text_log->Print("mesh has %d texture coordinates for %d vertices\n", m_T.Count(),
                      vertex_count);
    return false;
  }
  for (int f = 0; f < face_count; ++f) {
    const ON_MeshFace& face = m_F[f];
    if (face.IsValid(vertex_count)) continue;
    if (text_log) {
      bool in_range = true;
      for (int index : face.vi) in_range = in_range && index >= 0 && index < vertex_count;
      text_log->Print("face %d (%d, %d, %d, %d): %s\n", f, face.vi[0], face.vi[1], face.vi[2],
                      face.vi[3], in_range ? "repeated vertex index" : "vertex index out of range");
    }
    return false;
  }
  for (int v = 0; v < vertex_count; ++v) {
    if (IsFinite(m_V[v])) continue;
    if (text_log)
      text_log->Print("vertex %d (%g, %g, %g): coordinate is not finite\n", v,
                      static_cast<double>(m_V[v].x), static_cast<double>(m_V[v].y),
                      static_cast<double>(m_V[v].z));
    return false;
  }
  return true;
}

const ON_MeshTopology& ON_Mesh::Topology() const {
  if (!m_top) m_top = TakeTopologyBlock();
  if (m_top->Mesh() != this) m_top->Create(*this);
  return *m_top;
}

void ON_Mesh::ReleaseTopology() { ReturnTopologyBlock(m_top); }

bool ON_Mesh::Transform(const ON_Xform& xform) {
  for (ON_3fPoint& v : m_V) {
    const ON_3dPoint moved = xform * ON_3dPoint(v.x, v.y, v.z);
    v = ON_3fPoint(moved);
  }
  for (ON_3fVector& n : m_N) {
    const ON_3dVector turned = xform * ON_3dVector(n.x, n.y, n.z);
    const double length =
        std::sqrt(turned.x * turned.x + turned.y * turned.y + turned.z * turned.z);
    const double scale = length > 0.0 && length != 1.0 ? 1.0 / length : 1.0;
    n = ON_3fVector(static_cast<float>(turned.x * scale), static_cast<float>(turned.y * scale),
                    static_cast<float>(turned.z * scale));
  }
  // Rounding to float can make distinct positions equal, so the topology is rebuilt.
  DestroyTopology();
  return true;
}
