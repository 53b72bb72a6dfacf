// What OPEN and LIST say about mesh content that only EXPLODE makes exportable: mesh entities
// inside the blocks that model-space references place, and the faces of subdivision meshes.
#pragma once

#include "cadhost/runtime/runtime.h"

#include <cstddef>
#include <cstdint>

namespace cadrt {

// Mesh content of model space that the export does not see until it is exploded.
struct HiddenMeshContent {
  size_t references = 0;      // block references whose blocks hold mesh entities (at any depth)
  uint64_t meshEntities = 0;  // 3D faces, solids, polyface, polygon and subdivision meshes in them
                              // (every MINSERT copy and nesting level counted; saturates)
  size_t subDMeshes = 0;      // subdivision meshes (MESH) in model space
  uint64_t subDMeshFaces = 0;
};
HiddenMeshContent findHiddenMeshContent(const Database& db);

}  // namespace cadrt
