// AddTriangle and AddQuad: one face through a temporary one-face mesh, cleaned by openNURBS and
// appended to the target only when its topology holds.
#include "convert/mesh_builder.h"

namespace {

// Drops the temporary mesh's cached derived data before Compact, the openNURBS way.
void DropCaches(ON_Mesh& face) {
  face.DestroyTopology();
  face.DestroyPartition();
  face.DestroyRuntimeCache(true);
  face.InvalidateBoundingBoxes();
}

// The one-face mesh lives on the stack and its arrays fit their inline storage, so a face costs no
// heap allocation of its own.
int CompactAndAppend(ON_Mesh& target, ON_Mesh& face) {
  DropCaches(face);
  face.Compact();
  if (!face.Topology().IsValid()) return 0;
  target.Append(face);
  return 1;
}

}  // namespace

int AddTriangle(ON_Mesh& target, const ON_3dPoint& a, const ON_3dPoint& b, const ON_3dPoint& c) {
  ON_Mesh face(1, 3, false, false);
  face.SetVertex(0, a);
  face.SetVertex(1, b);
  face.SetVertex(2, c);
  face.SetTriangle(0, 0, 1, 2);
  return CompactAndAppend(target, face);
}

int AddQuad(ON_Mesh& target, const ON_3dPoint& a, const ON_3dPoint& b, const ON_3dPoint& c,
            const ON_3dPoint& d) {
  ON_Mesh face(1, 4, false, false);
  face.SetVertex(0, a);
  face.SetVertex(1, b);
  face.SetVertex(2, c);
  face.SetVertex(3, d);
  face.SetQuad(0, 0, 1, 2, 3);
  return CompactAndAppend(target, face);
}
