// What the Properties dock shows of an entity: its type, handle, layer and colour, and for faces
// and meshes how many vertices and faces it has.
#pragma once

#include "cadhost/runtime/runtime.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cadshell {

struct EntityProperties {
  std::string type;    // "POLYLINE", "3DFACE", "MESH"
  std::string kind;    // of a POLYLINE: "polyface mesh", "polygon mesh"; else empty
  std::string handle;  // "2F"
  std::u16string layer;
  std::string colour;                     // "BYLAYER (1)", "BYBLOCK", "5", "#FF8000"
  std::optional<size_t> vertices, faces;  // faces and meshes only
};

// `entity` is the database's entity number (as the view and the selection count them).
EntityProperties propertiesOf(const cadrt::Database& db, uint32_t entity);

}  // namespace cadshell
