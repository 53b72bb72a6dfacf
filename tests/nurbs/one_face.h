// The one-face path of the mesh builder, as tests and benchmarks of the mesh subset run it.
#pragma once

#include "nurbs/on_mesh.h"

// Builds a temporary mesh of 3 or 4 corners, drops its caches, compacts it and appends it to
// `target` when its topology is valid. Returns 1 when the face was added.
inline int AddOneFace(ON_Mesh& target, const ON_3dPoint* corners, int n) {
  ON_Mesh face_mesh(1, n, false, false);
  for (int i = 0; i < n; ++i) face_mesh.SetVertex(i, corners[i]);
  if (n == 3)
    face_mesh.SetTriangle(0, 0, 1, 2);
  else
    face_mesh.SetQuad(0, 0, 1, 2, 3);
  face_mesh.DestroyTopology();
  face_mesh.DestroyPartition();
  face_mesh.DestroyRuntimeCache(true);
  face_mesh.InvalidateBoundingBoxes();
  face_mesh.Compact();
  if (!face_mesh.Topology().IsValid()) return 0;
  target.Append(face_mesh);
  return 1;
}
