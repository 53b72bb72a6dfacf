// The extents of what model space draws, block references included: each reference adds its
// block's extents (its own entities', and those of the references in it, at every level) placed
// as the reference places them, for the corner copies of a MINSERT, which bound the others.
#include "cadhost/runtime/block_table.h"
#include "cadhost/runtime/drawing_store.h"
#include "cadhost/runtime/explode.h"

#include <cmath>

namespace cadrt {
namespace {

void include(std::optional<Extents>& into, const cad::Point3& p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
  if (!into) {
    into = Extents{p, p};
    return;
  }
  into->min = {std::min(into->min.x, p.x), std::min(into->min.y, p.y), std::min(into->min.z, p.z)};
  into->max = {std::max(into->max.x, p.x), std::max(into->max.y, p.y), std::max(into->max.z, p.z)};
}

// The box's eight corners, moved by m: a box that holds the moved box.
void includePlaced(std::optional<Extents>& into, const Extents& box, const Affine& m) {
  for (int corner = 0; corner < 8; ++corner) {
    const cad::Point3 p{(corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                        (corner & 4) ? box.max.z : box.min.z};
    include(into, m.apply(p));
  }
}

class DrawnExtents {
 public:
  explicit DrawnExtents(const DrawingStore& s)
      : m_s(s), m_table(buildBlockTable(s)), m_extents(s.blocks.size()), m_state(s.blocks.size()) {}

  // What one reference draws, in the coordinates it lies in.
  void addReference(std::optional<Extents>& into, uint32_t entity) {
    const InsertRecord& ref = m_s.inserts[m_s.records[entity].data];
    const auto block = m_table.find(ref.blockName);
    if (!block) return;
    const std::optional<Extents>& drawn = ofBlock(*block);
    if (!drawn) return;
    const cad::Point3 base = m_s.blocks[*block].base;
    const int lastRow = rowsOf(ref) - 1, lastColumn = columnsOf(ref) - 1;
    for (int row : {0, lastRow})
      for (int column : {0, lastColumn})
        includePlaced(into, *drawn, placementOf(ref, base, row, column));
  }

 private:
  enum State : uint8_t { kNew, kWorking, kDone };

  const std::optional<Extents>& ofBlock(uint32_t block) {
    // A block that references itself adds nothing more on its way round.
    if (m_state[block] != kNew) return m_extents[block];
    m_state[block] = kWorking;
    std::optional<Extents> drawn = m_s.blocks[block].extents;
    const BlockTable::Range range = m_table.ranges[block];
    for (uint32_t e = range.first; e < range.first + range.count; ++e)
      if (isReference(m_s.records[e].kind)) addReference(drawn, e);
    m_extents[block] = drawn;
    m_state[block] = kDone;
    return m_extents[block];
  }

  const DrawingStore& m_s;
  BlockTable m_table;
  std::vector<std::optional<Extents>> m_extents;
  std::vector<State> m_state;
};

}  // namespace

std::optional<Extents> findDrawnExtents(const Database& db) {
  const DrawingStore& s = db.store();
  std::optional<Extents> drawn = s.extents;
  std::optional<DrawnExtents> blocks;
  for (uint32_t e = 0; e < s.records.size(); ++e) {
    if (!isReference(s.records[e].kind) || !s.inModelSpace(e)) continue;
    if (!blocks) blocks.emplace(s);
    blocks->addReference(drawn, e);
  }
  return drawn;
}

}  // namespace cadrt
