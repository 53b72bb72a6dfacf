// FinishMesh: the closing clean-up and validity check of a mesh assembled from shared vertices.
#include "convert/last_error_text.h"
#include "convert/mesh_builder.h"

bool FinishMesh(ON_Mesh& mesh) {
  mesh.CullUnusedVertices();
  mesh.CullDegenerateFaces();
  mesh.Compact();
  if (!mesh.IsValid()) {
    LastErrorText = u"Invalid mesh";
    return false;
  }
  return true;
}
