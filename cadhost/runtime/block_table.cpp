// Blocks for exploding: entity ranges, names, self-reference and instance placement.
#include "cadhost/runtime/block_table.h"

#include "platform/text/ascii_text.h"

#include <numbers>

namespace cadrt {

std::optional<uint32_t> BlockTable::find(std::u16string_view name) const {
  // The keys were upper-cased by the same function in buildBlockTable; both sides must fold names
  // alike or lookups miss.
  auto it = byName.find(ToUpperAscii(name));
  if (it == byName.end()) return std::nullopt;
  return it->second;
}

BlockTable buildBlockTable(const DrawingStore& s) {
  BlockTable table;
  table.ranges.resize(s.blocks.size());
  // The reader hands each block's entities over between its begin and end, so a block's entities
  // are the next entityCount of those marked as in a block.
  uint32_t next = 0;
  // `next` is never reset, so blocks must be stored in the order of their records. With entity
  // counts 2 and 3 and records 0, 1, 5, 6 and 7 marked, the ranges are {0, 2} and {5, 3}.
  for (size_t b = 0; b < s.blocks.size(); ++b) {
    while (next < s.records.size() && !(s.records[next].flags & flag::kInBlock)) ++next;
    table.ranges[b].first = next;
    uint32_t count = 0;
    // Also stops at an unmarked record or the end of the records, so a range may be shorter than
    // entityCount but stays within bounds.
    while (count < s.blocks[b].entityCount && next < s.records.size() &&
           (s.records[next].flags & flag::kInBlock)) {
      ++count;
      ++next;
    }
    table.ranges[b].count = count;
    // emplace leaves an existing key alone, which is how the first of several blocks with one name
    // wins.
    table.byName.emplace(ToUpperAscii(s.blocks[b].name), static_cast<uint32_t>(b));
  }
  return table;
}

bool referencesItself(const DrawingStore& s, const BlockTable& table, uint32_t block) {
  std::vector<uint8_t> seen(table.ranges.size(), 0);
  std::vector<uint32_t> pending{block};
  while (!pending.empty()) {
    const uint32_t b = pending.back();
    pending.pop_back();
    const BlockTable::Range range = table.ranges[b];
    for (uint32_t e = range.first; e < range.first + range.count; ++e) {
      // `data` is used as an index into `inserts` only for references, so the kind must be checked
      // first.
      if (!isReference(s.records[e].kind)) continue;
      const auto child = table.find(s.inserts[s.records[e].data].blockName);
      if (!child) continue;
      if (*child == block) return true;
      // Each child block is queued at most once, so the walk ends even when blocks below this one
      // form a circle that does not include it.
      if (!seen[*child]) {
        seen[*child] = 1;
        pending.push_back(*child);
      }
    }
  }
  return false;
}

Affine placementOf(const InsertRecord& r, const cad::Point3& base, int row, int column) {
  const cad::Insert& d = r.data;
  const double angle = d.rotationDeg * (std::numbers::pi / 180);
  const Affine rotation = rotationZ(angle);
  // The offset turns with the reference: at 90 degrees, column 1 with spacing 10 lies at about (0,
  // 10, 0).
  const Vec3 offset = rotation.applyToVector({column * d.columnSpacing, row * d.rowSpacing, 0});
  // The rightmost transform acts first: the base point moves to the origin, so scaling and
  // rotation pivot on it.
  Affine m = compose(rotation, compose(scaling(d.scale), translation(scaled(base, -1))));
  m = compose(translation(add(d.insertion, offset)), m);
  // The insertion point is in the extrusion's coordinates, so the frame is applied after that
  // translation.
  m = compose(ocsFrame(d.extrusion), m);
  return r.outer ? compose(*r.outer, m) : m;
}

std::vector<uint8_t> findBlocksHoldingMeshes(const DrawingStore& s, const BlockTable& table) {
  // Settled by repeating until nothing changes, without recursion however deep blocks nest.
  std::vector<uint8_t> holds(table.ranges.size(), 0);
  // A block that references a later one may need another pass. Entries only go from 0 to 1, so the
  // passes must end.
  for (bool changed = true; changed;) {
    changed = false;
    for (uint32_t b = 0; b < table.ranges.size(); ++b) {
      if (holds[b]) continue;
      const BlockTable::Range range = table.ranges[b];
      for (uint32_t e = range.first; e < range.first + range.count && !holds[b]; ++e) {
        const EntityRecord& r = s.records[e];
        if (isMeshKind(r.kind)) holds[b] = 1;
        if (isReference(r.kind)) {
          const auto child = table.find(s.inserts[r.data].blockName);
          if (child && holds[*child]) holds[b] = 1;
        }
      }
      // Blocks settled earlier were skipped above, so a nonzero entry here is new in this pass.
      changed |= holds[b] != 0;
    }
  }
  return holds;
}

}  // namespace cadrt
