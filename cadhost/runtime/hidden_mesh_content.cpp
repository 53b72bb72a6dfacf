// What OPEN and LIST say about mesh content that only EXPLODE makes exportable: mesh entities
// inside the blocks that model-space references place (every level, every MINSERT copy), and the
// faces of subdivision meshes.
#include "cadhost/runtime/hidden_mesh_content.h"

#include "cadhost/runtime/block_table.h"
#include "cadhost/runtime/drawing_store.h"
#include "cadhost/runtime/stored_entities.h"

#include <limits>

namespace cadrt {
namespace {

constexpr uint64_t kMany = std::numeric_limits<uint64_t>::max();

uint64_t plus(uint64_t a, uint64_t b) { return a > kMany - b ? kMany : a + b; }
uint64_t times(uint64_t a, uint64_t b) { return b != 0 && a > kMany / b ? kMany : a * b; }

uint64_t subDMeshFaces(const SubDMeshRecord& m) {
  uint64_t faces = 0;
  for (size_t i = 0; i < m.faceList.size();) {
    const int32_t n = m.faceList[i];
    if (n < 0 || uint64_t(n) > m.faceList.size() - i - 1) break;
    ++faces;
    i += 1 + size_t(n);
  }
  return faces;
}

class MeshCounter {
 public:
  MeshCounter(const DrawingStore& s)
      : m_s(s), m_table(buildBlockTable(s)), m_count(s.blocks.size()), m_state(s.blocks.size()) {}

  // Mesh entities one reference places, through every level below it.
  uint64_t ofReference(uint32_t entity) {
    const InsertRecord& ref = m_s.inserts[m_s.records[entity].data];
    const auto block = m_table.find(ref.blockName);
    if (!block) return 0;
    return times(ofBlock(*block), uint64_t(rowsOf(ref)) * uint64_t(columnsOf(ref)));
  }

 private:
  enum State : uint8_t { kNew, kCounting, kDone };

  uint64_t ofBlock(uint32_t block) {
    // A block that references itself contributes nothing more on its way round.
    if (m_state[block] == kCounting) return 0;
    if (m_state[block] == kDone) return m_count[block];
    m_state[block] = kCounting;
    uint64_t count = 0;
    const BlockTable::Range range = m_table.ranges[block];
    for (uint32_t e = range.first; e < range.first + range.count; ++e) {
      const Kind kind = m_s.records[e].kind;
      if (isMeshKind(kind)) count = plus(count, 1);
      if (isReference(kind)) count = plus(count, ofReference(e));
    }
    m_state[block] = kDone;
    m_count[block] = count;
    return count;
  }

  const DrawingStore& m_s;
  BlockTable m_table;
  std::vector<uint64_t> m_count;
  std::vector<State> m_state;
};

}  // namespace

HiddenMeshContent findHiddenMeshContent(const Database& db) {
  const DrawingStore& s = db.store();
  HiddenMeshContent content;
  std::optional<MeshCounter> counter;
  for (uint32_t e = 0; e < s.records.size(); ++e) {
    if (!s.inModelSpace(e)) continue;
    const Kind kind = s.records[e].kind;
    if (kind == Kind::SubDMesh) {
      ++content.subDMeshes;
      content.subDMeshFaces =
          plus(content.subDMeshFaces, subDMeshFaces(StoredSubDMesh::of(s, s.records[e])));
    } else if (isReference(kind)) {
      if (!counter) counter.emplace(s);
      const uint64_t meshes = counter->ofReference(e);
      if (meshes == 0) continue;
      ++content.references;
      content.meshEntities = plus(content.meshEntities, meshes);
    }
  }
  return content;
}

}  // namespace cadrt
