// The blocks of a drawing as exploding sees them: each block's entities, lookup by name, whether a
// block references itself, and where a reference puts an instance of its block.
#pragma once

#include "cadhost/runtime/affine.h"
#include "cadhost/runtime/drawing_store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cadrt {

struct BlockTable {
  struct Range {
    uint32_t first = 0, count = 0;  // the block's entities are records [first, first + count)
  };
  std::vector<Range> ranges;                            // per block of DrawingStore::blocks
  std::unordered_map<std::u16string, uint32_t> byName;  // ASCII upper case; the first block wins

  // Block names compare ignoring ASCII case, as CAD programs treat them.
  std::optional<uint32_t> find(std::u16string_view name) const;
};

BlockTable buildBlockTable(const DrawingStore& s);

// True when block reaches itself through the references its entities hold, at any depth.
bool referencesItself(const DrawingStore& s, const BlockTable& table, uint32_t block);

// Rows and columns of a reference (a plain INSERT has one of each).
// A block reference: an INSERT or a MINSERT.
inline bool isReference(Kind kind) { return kind == Kind::Insert || kind == Kind::MInsert; }

// A mesh entity: a 3D face, a 2D solid, a polyface, polygon or subdivision mesh.
inline bool isMeshKind(Kind kind) {
  return kind == Kind::Face || kind == Kind::Solid || kind == Kind::PolyFaceMesh ||
         kind == Kind::PolygonMesh || kind == Kind::SubDMesh;
}

// By block: 1 when it holds mesh entities at any depth of the references in it (blocks that
// reference each other in a circle hold what their other entities hold), else 0.
std::vector<uint8_t> findBlocksHoldingMeshes(const DrawingStore& s, const BlockTable& table);

inline int rowsOf(const InsertRecord& r) { return r.data.rows > 1 ? r.data.rows : 1; }
inline int columnsOf(const InsertRecord& r) { return r.data.columns > 1 ? r.data.columns : 1; }

// Block coordinates to world for the instance (row, column) of reference r of a block with that
// base point: OCS(extrusion) * T(insertion + Rz * offset) * Rz(rotation) * S(scale) * T(-base),
// the offset (column * column spacing, row * row spacing) not scaled; then r.outer if set.
Affine placementOf(const InsertRecord& r, const cad::Point3& base, int row, int column);

}  // namespace cadrt
