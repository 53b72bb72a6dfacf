// ON_MeshFace: the validity test of one face.
#include "nurbs/on_mesh_face.h"

bool ON_MeshFace::IsValid(int vertex_count) const {
  for (int k = 0; k < 4; ++k)
    if (vi[k] < 0 || vi[k] >= vertex_count) return false;
  if (vi[0] == vi[1] || vi[1] == vi[2] || vi[2] == vi[0]) return false;
  return IsTriangle() || (vi[3] != vi[0] && vi[3] != vi[1]);
}
