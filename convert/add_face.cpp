// AddTriangle and AddQuad: one face into the target, with the outcome of openNURBS's way for one
// face (a temporary one-face mesh, Compact, the topology test, Append) worked out directly.
//
// That way costs more than everything else a 3D face's conversion does, and for a single face its
// outcome follows from which corners coincide alone: Compact keeps, repairs or removes the face
// by the rules of ON_Mesh::CullDegenerateFaces, keeps exactly the vertices the face still uses,
// and the topology of a mesh whose one face has three or four corners in range is always valid.
// The builder's tests hold this against the temporary-mesh way for every coincidence pattern.
#include "convert/mesh_builder.h"

namespace {

// What Append of the compacted one-face mesh does to the target: the face's N kept vertices behind
// the target's, its face with shifted indices (a triangle repeats its third index), and no normals
// or texture coordinates kept (the face mesh has none).
template <int N>
int AppendFace(ON_Mesh& target, const ON_3fPoint (&v)[N]) {
  const int offset = target.m_V.Count();
  target.m_V.Append(N, v);
  target.m_N.Destroy();
  target.m_T.Destroy();
  target.m_F.Append(ON_MeshFace{{offset, offset + 1, offset + 2, offset + N - 1}});
  target.DestroyTopology();
  return 1;
}

}  // namespace

// In both, corners coincide when their single-precision coordinates are equal (-0 equals +0, a NaN
// equals nothing), as for Compact.

int AddTriangle(ON_Mesh& target, const ON_3dPoint& a, const ON_3dPoint& b, const ON_3dPoint& c) {
  const ON_3fPoint v[3] = {ON_3fPoint(a), ON_3fPoint(b), ON_3fPoint(c)};
  if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) return 0;
  return AppendFace(target, v);
}

int AddQuad(ON_Mesh& target, const ON_3dPoint& a, const ON_3dPoint& b, const ON_3dPoint& c,
            const ON_3dPoint& d) {
  const ON_3fPoint v[4] = {ON_3fPoint(a), ON_3fPoint(b), ON_3fPoint(c), ON_3fPoint(d)};
  const bool same01 = v[0] == v[1];
  const bool same12 = v[1] == v[2];
  const bool same23 = v[2] == v[3];
  const bool same30 = v[3] == v[0];
  const bool same02 = v[0] == v[2];
  const bool same13 = v[1] == v[3];
  const int same_pairs = same01 + same12 + same23 + same30 + same02 + same13;
  // Exactly one coinciding pair: openNURBS keeps a quad whose last two corners meet as it is
  // stored, drops one whose opposite corners meet, and otherwise drops the first corner of the
  // pair (corner 0 for the pair of the last and the first).
  if (same_pairs == 0 || (same_pairs == 1 && same23)) return AppendFace(target, v);
  // Two or more coinciding pairs leave at most two distinct corners.
  if (same_pairs > 1 || same02 || same13) return 0;
  if (same12) return AppendFace<3>(target, {v[0], v[2], v[3]});
  return AppendFace<3>(target, {v[1], v[2], v[3]});
}
