// Exploding entities into their parts, as CAD programs do: a block reference into copies of its
// block's entities, placed by the reference; polyface, polygon and subdivision meshes into 3D
// faces. What OPEN and LIST say about mesh content that only exploding makes exportable is in
// hidden_mesh_content.h.
#pragma once

#include "cadhost/runtime/runtime.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cadrt {

struct ExplodeResult {
  size_t exploded = 0;           // entities replaced by their parts (and gone from model space)
  size_t created = 0;            // new entities, at the end of model space with new handles
  size_t attributesSkipped = 0;  // attributes of exploded references, which are not copied
  // Entities of kinds that have no parts, by DXF type (3DFACE, LINE, ...).
  std::map<std::string, size_t> notExplodable;
  // Entities refused, one message each: "INSERT #2F: block 'Wheel' references itself".
  std::vector<std::string> refused;
  // Exploded, with a remark: "MESH #30: shown smoothed (level 2); its base cage was exploded",
  // "POLYLINE #2F: 1 face record with fewer than three usable corners skipped".
  std::vector<std::string> warnings;
  // The user break (Ctrl-C) stopped it: the drawing is as it was before, nothing was exploded.
  bool cancelled = false;
};

// Explodes the model-space entities of ids, in that order, one level deep: a nested reference
// becomes a reference in model space. Entities on layer 0 in a block take the reference's layer.
// A reference whose parts would not fit the drawing (or this machine's memory) is refused before
// anything is allocated, as is a reference to a block that references itself or to no block.
// Ids of other databases, of erased entities or of entities outside model space are ignored.
// `stopRequested` (by default the user break, Ctrl-C) is polled as the parts are made; once it
// says so, what was made is taken back and the result is only `cancelled`.
ExplodeResult explodeEntities(Database& db, std::span<const OdDbObjectId> ids,
                              const std::function<bool()>& stopRequested = {});

// The extents of what model space draws, with what its block references place (every level; a
// bound, as a turned block's box is), in world coordinates; none when nothing is drawn.
std::optional<Extents> findDrawnExtents(const Database& db);

}  // namespace cadrt
