// EXPLODE over the database: a plan that counts what every selected entity would create (and
// refuses what cannot be done) before anything is allocated, then the parts appended to model
// space through the database's own sink, so they are stored, counted and bounded like read ones.
#include "cadhost/runtime/explode.h"

#include "cadhost/dxf/dxf_values.h"
#include "cadhost/runtime/block_table.h"
#include "cadhost/runtime/drawing_store.h"
#include "cadhost/runtime/entity_copy.h"
#include "cadhost/runtime/stored_entities.h"
#include "host/host.h"
#include "platform/text/quoted.h"
#include "platform/userbreak/user_break.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include <unistd.h>

namespace cadrt {
namespace {

using cad::dxf::handleText;

// What the parts of one explode add to the storage, for the limits and to reserve exactly once.
struct Cost {
  // Every field counts elements, not bytes; coords counts single doubles, so one 3D point adds
  // three.
  uint64_t records = 0, coords = 0, polys = 0, entries = 0, faceRefs = 0, inserts = 0, texts = 0,
           subDMeshes = 0, faceListValues = 0;

  // Adds c as if it occurred times over, which is how one block's cost becomes that of a whole
  // MINSERT: a block of 10 entities placed 3 x 2 adds 60 records.
  void add(const Cost& c, uint64_t times = 1) {
    records += c.records * times, coords += c.coords * times, polys += c.polys * times;
    entries += c.entries * times, faceRefs += c.faceRefs * times, inserts += c.inserts * times;
    texts += c.texts * times, subDMeshes += c.subDMeshes * times;
    faceListValues += c.faceListValues * times;
  }
  // Computed in double because the element counts can be huge; the result is only compared with
  // the machine's memory and printed, so rounding does no harm.
  double bytes() const {
    return double(records) * sizeof(EntityRecord) + double(coords) * sizeof(double) +
           double(polys) * sizeof(PolyRecord) + double(entries) * sizeof(uint32_t) +
           double(faceRefs) * sizeof(int16_t) + double(inserts) * sizeof(InsertRecord) +
           double(texts) * sizeof(TextRecord) + double(subDMeshes) * sizeof(SubDMeshRecord) +
           double(faceListValues) * sizeof(int32_t);
  }
};

// Cost of new 3D faces, each taken at the largest coordinate count a stored face can need, so the
// result is an upper bound.
Cost facesCost(uint64_t faces) {
  Cost c;
  c.records = faces;
  c.coords = faces * StoredFace::kMaxCoords;
  return c;
}

// Upper bounds of what copying entity e stores (a circle may become an ellipse, a solid may lose
// its plain form).
Cost copyCost(const DrawingStore& s, uint32_t e) {
  const EntityRecord& r = s.records[e];
  Cost c;
  c.records = 1;
  switch (r.kind) {
    case Kind::Face:
      c.coords = StoredFace::coords(r);
      break;
    case Kind::Solid:
    case Kind::Trace:
      c.coords = StoredSolid::kMaxCoords;
      break;
    case Kind::PolyFaceMesh:
    case Kind::PolygonMesh:
    case Kind::Polyline2d:
    // The number of entries is known exactly, but the coordinates are 64-bit products so that a
    // large entryCount cannot wrap before admit compares it with the limit.
    case Kind::Polyline3d: {
      const PolyRecord& p = StoredPoly::of(s, r);
      c.polys = 1;
      c.entries = p.entryCount;
      c.coords = 3 * uint64_t(p.entryCount) + StoredPoly::kExtraCoords;
      if (r.kind == Kind::PolyFaceMesh) c.faceRefs = 4 * uint64_t(p.entryCount);
      break;
    }
    // Unlike the polylines above, this kind needs no entries, only coordinates.
    case Kind::LwPolyline:
      c.polys = 1;
      c.coords = 3 * uint64_t(StoredPoly::of(s, r).entryCount) + StoredPoly::kExtraCoords;
      break;
    case Kind::Line:
      c.coords = StoredLine::kCoords;
      break;
    case Kind::Point:
      c.coords = StoredPointEntity::kCoords;
      break;
    case Kind::Circle:
    case Kind::Arc:
    case Kind::Ellipse:
      // A circle or arc copied through an uneven scale may turn into an ellipse, so all three
      // kinds are charged for the ellipse; the assertion keeps that an upper bound if the layouts
      // change.
      static_assert(StoredEllipse::kCoords >= StoredCircle::kArcCoords);
      c.coords = StoredEllipse::kCoords;
      break;
    case Kind::Insert:
    case Kind::MInsert:
      c.inserts = 1;
      break;
    case Kind::Text:
    case Kind::MText:
      c.texts = 1;
      break;
    // The face list lives inside the SubDMeshRecord, so its values are counted apart from the flat
    // arrays and matter only to bytes().
    case Kind::SubDMesh: {
      const SubDMeshRecord& m = StoredSubDMesh::of(s, r);
      c.subDMeshes = 1;
      c.coords = 3 * uint64_t(m.vertexCount);
      c.faceListValues = m.faceList.size();
      break;
    }
    case Kind::Other:
      break;
  }
  return c;
}

// Every storage index is 32 bits wide: an entity's key holds its index + 1.
constexpr uint64_t kMaxEntities = 0xFFFFFFFEull;
constexpr uint64_t kMaxCoords = 0xFFFFFFFFull;

// Total physical memory, not what is free at the moment. Returns 0 when the system does not tell,
// and admit then leaves out the memory test.
double physicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return double(pages) * double(pageSize);
}

// Decimal gigabytes: 17179869184 bytes print as "17.2 GB".
std::string gigabytes(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
  return text;
}

enum class Action : uint8_t { Reference, PolyFaceFaces, PolygonFaces, SubDMeshFaces };

// One admitted entity, by its index in the store's records. Steps run in the order in which they
// were planned.
struct Step {
  uint32_t entity;
  Action action;
  uint32_t block = 0;  // Reference
};

// Decides, entity by entity, what can be exploded, and adds up what that will store. It only reads
// the store; its outcome is the step list, the total cost and the messages written to the caller's
// result. Store and result are held by reference and must outlive it. The block table it builds is
// used again when the steps run.
class Planner {
 public:
  Planner(const DrawingStore& s, ExplodeResult& result)
      : m_s(s),
        m_result(result),
        m_table(buildBlockTable(s)),
        m_blockCost(s.blocks.size()),
        m_selfReferencing(s.blocks.size(), kUnknown) {
    m_memory = physicalMemoryBytes();
  }

  const BlockTable& table() const { return m_table; }
  const Cost& total() const { return m_total; }
  std::vector<Step>& steps() { return m_steps; }

  // Exactly one thing happens to each entity given: it becomes a step, a refusal message, or a
  // count under its DXF type when its kind has no parts.
  void plan(uint32_t e) {
    const EntityRecord& r = m_s.records[e];
    switch (r.kind) {
      case Kind::Insert:
      case Kind::MInsert:
        planReference(e);
        return;
      case Kind::PolyFaceMesh:
        // The cost comes from numFaces without a look at the corners; face records that
        // explodePolyFaceMesh skips make the real number smaller.
        admit(e, Action::PolyFaceFaces, 0, facesCost(StoredPoly::of(m_s, r).numFaces));
        return;
      case Kind::PolygonMesh:
        planPolygonMesh(e);
        return;
      case Kind::SubDMesh:
        admit(e, Action::SubDMeshFaces, 0,
              facesCost(countSubDMeshFaces(StoredSubDMesh::of(m_s, r))));
        return;
      default:
        ++m_result.notExplodable[dxfTypeOf(m_s, e)];
        return;
    }
  }

 private:
  std::string label(uint32_t e) const {
    return dxfTypeOf(m_s, e) + " #" + handleText(m_s.handleOf(e));
  }

  void refuse(uint32_t e, const std::string& why) {
    m_result.refused.push_back(label(e) + ": " + why);
  }

  // Walks a flat list in which each face is a corner count followed by that many values. A face of
  // more than four corners becomes a fan of n - 2 triangles. For 4,0,1,2,3,5,0,1,2,3,4 the walk
  // reads n = 4 at index 0 (one face), then n = 5 at index 5 (three triangles), and ends at 11
  // with 4 faces.
  static uint64_t countSubDMeshFaces(const SubDMeshRecord& m) {
    uint64_t faces = 0;
    for (size_t i = 0; i < m.faceList.size();) {
      const int32_t n = m.faceList[i];
      // A negative count, or one that reaches past the end, ends the walk; the faces before it
      // still count. The sign is tested first because the cast would turn a negative n into a huge
      // number.
      if (n < 0 || uint64_t(n) > m.faceList.size() - i - 1) break;
      faces += n > 4 ? uint64_t(n - 2) : 1;
      // The 1 skips the count itself, so even a count of 0 moves on and the loop ends.
      i += 1 + size_t(n);
    }
    return faces;
  }

  void planPolygonMesh(uint32_t e) {
    const PolyRecord& p = StoredPoly::of(m_s, m_s.records[e]);
    // The product is taken in 64 bits, so a large M x N cannot wrap round and match entryCount by
    // accident.
    if (p.m < 1 || p.n < 1 || uint64_t(p.m) * uint64_t(p.n) != p.entryCount) {
      refuse(e, "a " + std::to_string(p.m) + " x " + std::to_string(p.n) + " polygon mesh with " +
                    std::to_string(p.entryCount) + " vertices has no grid to explode");
      return;
    }
    // M x N is the face count of a mesh closed both ways, and a bound for the others: an open 4 x
    // 3 mesh is charged for 12 faces but has 3 x 2 = 6 cells.
    admit(e, Action::PolygonFaces, 0, facesCost(uint64_t(p.m) * uint64_t(p.n)));
  }

  // Cost of one copy of the block, worked out at the first reference and kept. A nested reference
  // counts as a single insert, since exploding goes one level deep. The returned reference stays
  // valid because m_blockCost is never resized.
  const Cost& blockCost(uint32_t block) {
    if (!m_blockCost[block]) {
      Cost c;
      const BlockTable::Range range = m_table.ranges[block];
      for (uint32_t e = range.first; e < range.first + range.count; ++e) c.add(copyCost(m_s, e));
      m_blockCost[block] = c;
    }
    return *m_blockCost[block];
  }

  // Refuses a missing or self-referencing block first, then charges the block's cost once per row
  // and column. An empty block costs nothing and is admitted: its reference is erased and no parts
  // are made.
  void planReference(uint32_t e) {
    const InsertRecord& ref = m_s.inserts[m_s.records[e].data];
    const auto block = m_table.find(ref.blockName);
    if (!block) {
      refuse(e, "block " + QuotedAsUtf8(ref.blockName) + " is not defined in the drawing");
      return;
    }
    if (m_selfReferencing[*block] == kUnknown)
      m_selfReferencing[*block] = referencesItself(m_s, m_table, *block) ? kYes : kNo;
    if (m_selfReferencing[*block] == kYes) {
      refuse(e, "block " + QuotedAsUtf8(ref.blockName) + " references itself");
      return;
    }
    const uint64_t instances = uint64_t(rowsOf(ref)) * uint64_t(columnsOf(ref));
    Cost cost;
    cost.add(blockCost(*block), instances);
    const uint64_t perInstance = m_table.ranges[*block].count;
    const std::string what =
        instances > 1 ? std::to_string(rowsOf(ref)) + " x " + std::to_string(columnsOf(ref)) +
                            " copies of block " + QuotedAsUtf8(ref.blockName) + " (" +
                            std::to_string(perInstance) + " entities each)"
                      : "block " + QuotedAsUtf8(ref.blockName);
    // Attributes are counted only once the reference is admitted, and once per reference however
    // many copies it places.
    if (!admit(e, Action::Reference, *block, cost, what)) return;
    m_result.attributesSkipped += static_cast<size_t>(ref.data.attributeCount);
  }

  // Takes the step unless its parts would not fit the drawing or the machine.
  bool admit(uint32_t e, Action action, uint32_t block, const Cost& cost,
             const std::string& what = "its faces") {
    // Both sums include the steps admitted so far, so entities that fit singly but not together
    // are caught at the first one that goes over.
    const uint64_t records = m_s.records.size() + m_total.records;
    const uint64_t coords = m_s.coords.size() + m_total.coords;
    // The room left is subtracted from the limit instead of adding the cost to the count, so the
    // sum cannot wrap; min keeps the difference from going below zero.
    if (cost.records > kMaxEntities - std::min(records, kMaxEntities) ||
        cost.coords > kMaxCoords - std::min(coords, kMaxCoords)) {
      refuse(e, what + " would make " + std::to_string(cost.records) +
                    " entities; a drawing holds at most " + std::to_string(kMaxEntities) +
                    " and already has " + std::to_string(records));
      return false;
    }
    // The memory test weighs the parts of all admitted steps together with this one, while the
    // message names the need of this one alone.
    const double bytes = m_total.bytes() + cost.bytes();
    if (m_memory > 0 && bytes > m_memory) {
      refuse(e, what + " would make " + std::to_string(cost.records) + " entities, needing " +
                    gigabytes(cost.bytes()) + " of memory; this machine has " +
                    gigabytes(m_memory));
      return false;
    }
    // A refused entity never gets here and leaves the total as it was, so a smaller one after it
    // can still be admitted.
    m_total.add(cost);
    m_steps.push_back({e, action, block});
    return true;
  }

  const DrawingStore& m_s;
  ExplodeResult& m_result;
  BlockTable m_table;
  std::vector<std::optional<Cost>> m_blockCost;
  // Per block, found out once: exploding many references of one block walks its nesting once.
  enum : uint8_t { kUnknown, kNo, kYes };
  std::vector<uint8_t> m_selfReferencing;
  std::vector<Step> m_steps;
  Cost m_total;
  double m_memory = 0;
};

// Makes room for all steps in one go, so the arrays need not grow again and again while parts are
// appended. faceListValues is absent because those values belong to each mesh record, not to an
// array of the store.
void reserveFor(DrawingStore& s, const Cost& c) {
  s.records.reserve(s.records.size() + c.records);
  s.coords.reserve(s.coords.size() + c.coords);
  s.polys.reserve(s.polys.size() + c.polys);
  s.entries.reserve(s.entries.size() + c.entries);
  s.faceRefs.reserve(s.faceRefs.size() + c.faceRefs);
  s.inserts.reserve(s.inserts.size() + c.inserts);
  s.texts.reserve(s.texts.size() + c.texts);
  s.subDMeshes.reserve(s.subDMeshes.size() + c.subDMeshes);
}

// Looks at every record, erased ones included, and at the blocks, which have handles of their own;
// this meets the EntityCopier's demand for an unused first handle. With no handles at all the
// result is 1.
uint64_t firstFreeHandle(const DrawingStore& s) {
  uint64_t highest = 0;
  for (uint32_t e = 0; e < s.records.size(); ++e) highest = std::max(highest, s.handleOf(e));
  for (const BlockInfo& b : s.blocks) highest = std::max(highest, b.handle);
  return highest + 1;
}

// The colour a reference is drawn in, which its entities by block take: its own true colour or
// index, by layer its layer's index, by block white (a model-space reference has no block).
EntityCopier::Look drawnLookOf(const DrawingStore& s, uint32_t reference) {
  const int colour = s.colourOf(reference);
  const int32_t trueColour = s.trueColourOf(reference);
  if (trueColour >= 0) return {colour, trueColour};
  if (colour == 0) return {7, -1};
  if (colour != 256) return {colour, -1};
  // The record holds an index into layerNames, while the colours are in s.layers, so the two are
  // matched by name. A layer without an entry there falls through to 7.
  const std::u16string& layer = s.layerNames[s.records[reference].layer];
  for (const LayerInfo& info : s.layers)
    if (info.name == layer) return {info.colour >= 1 && info.colour <= 255 ? info.colour : 7, -1};
  return {7, -1};
}

// The store as it was before an explode, so that a cancelled one can be taken back whole: it only
// appends, marks entities erased and widens the extents.
struct StoreMark {
  // Arrays that only grow are remembered by their size; what changes in place, such as the extents
  // and the erased flags, is copied whole.
  size_t records, coords, polys, entries, faceRefs, inserts, texts, subDMeshes, otherTypes,
      layerNames, warnings;
  std::optional<Extents> extents;
  std::vector<bool> erased;
  uint16_t lastLayer;
  uint32_t lastEntity;
  bool layerOverflowReported;
};

// Must be taken before the first part is appended, as these sizes are where rollBack cuts.
StoreMark markStore(const DrawingStore& s) {
  return {s.records.size(),
          s.coords.size(),
          s.polys.size(),
          s.entries.size(),
          s.faceRefs.size(),
          s.inserts.size(),
          s.texts.size(),
          s.subDMeshes.size(),
          s.otherTypes.size(),
          s.layerNames.size(),
          s.warnings.size(),
          s.extents,
          s.erased,
          s.lastLayer,
          s.lastEntity,
          s.layerOverflowReported};
}

template <typename Vector>
void truncateVector(Vector& v, size_t size) {
  // A vector that is already shorter is left alone; begin() + size would then lie past its end.
  // Erasing, unlike resize, does not ask for a default constructor.
  if (v.size() > size) v.erase(v.begin() + static_cast<std::ptrdiff_t>(size), v.end());
}

void rollBack(DrawingStore& s, const StoreMark& m) {
  s.records.truncate(m.records);
  s.coords.truncate(m.coords);
  truncateVector(s.polys, m.polys);
  s.entries.truncate(m.entries);
  s.faceRefs.truncate(m.faceRefs);
  truncateVector(s.inserts, m.inserts);
  truncateVector(s.texts, m.texts);
  truncateVector(s.subDMeshes, m.subDMeshes);
  truncateVector(s.otherTypes, m.otherTypes);
  // Has to come before layerNames is cut, because the names added since the mark are the keys to
  // remove from layerIndex.
  for (size_t i = m.layerNames; i < s.layerNames.size(); ++i) s.layerIndex.erase(s.layerNames[i]);
  truncateVector(s.layerNames, m.layerNames);
  truncateVector(s.warnings, m.warnings);
  // wideHandles is keyed by entity index, so entries from m.records on belong to entities that
  // have just been dropped.
  std::erase_if(s.wideHandles, [&](const auto& entry) { return entry.first >= m.records; });
  truncateVector(s.colours, m.records);
  truncateVector(s.trueColours, m.records);
  s.extents = m.extents;
  s.erased = m.erased;
  s.lastLayer = m.lastLayer;
  s.lastEntity = m.lastEntity;
  s.layerOverflowReported = m.layerOverflowReported;
  // A handle index built in the meantime could still lead to removed entities, so it is declared
  // stale.
  s.handleIndexValid = false;
}

// Asked every 256 parts: one reference to a block of a million entities stops as soon as many
// references to small blocks do.
bool stopDue(uint64_t& parts, const std::function<bool()>& stopRequested) {
  // The counter is shared by all steps, so the question comes at parts 256, 512 and so on,
  // wherever the steps begin. Between those, && keeps stopRequested from being called.
  return (++parts & 255) == 0 && stopRequested();
}

// erased may be shorter than records, so it is first filled up with false to the present number of
// records.
void markErased(DrawingStore& s, uint32_t e) {
  if (s.erased.size() <= e) s.erased.resize(s.records.size(), false);
  s.erased[e] = true;
}

}  // namespace

// Runs in two passes: every id is planned against the unchanged store, then the admitted steps are
// carried out. After the mark is taken, the only ways out are all steps done or a full roll back.
ExplodeResult explodeEntities(Database& db, std::span<const OdDbObjectId> ids,
                              const std::function<bool()>& stopRequested) {
  const std::function<bool()> stop =
      stopRequested ? stopRequested : std::function<bool()>([] { return UserBreakRaised(); });
  DrawingStore& s = db.store();
  ExplodeResult result;
  Planner planner(s, result);
  // Keeps an entity listed twice from being planned, and so exploded, twice.
  std::vector<bool> taken(s.records.size(), false);
  for (const OdDbObjectId& id : ids) {
    // Only ids of whole entities are taken; a key with an entry part points inside one.
    if (id.database() != &db || keyEntryPlusOne(id.key()) != 0) continue;
    const uint32_t e = keyEntity(id.key());
    // The range test comes first because the two after it use e as an index.
    if (e >= s.records.size() || !s.inModelSpace(e) || taken[e]) continue;
    taken[e] = true;
    planner.plan(e);
  }
  // Nothing was admitted: the refusals and the kinds without parts are still reported, and the
  // store has not been touched.
  if (planner.steps().empty()) return result;

  const StoreMark before = markStore(s);
  reserveFor(s, planner.total());
  EntityCopier copier(db, firstFreeHandle(s));
  const BlockTable& table = planner.table();
  uint64_t parts = 0;
  bool stopped = stop();
  for (const Step& step : planner.steps()) {
    if (stopped) break;
    // A copy, as is ref below: the copier appends to the same arrays, and an append may move them.
    const EntityRecord source = s.records[step.entity];
    switch (step.action) {
      case Action::Reference: {
        const InsertRecord ref = s.inserts[source.data];
        const EntityCopier::Look look = drawnLookOf(s, step.entity);
        const cad::Point3 base = s.blocks[step.block].base;
        // Block ranges were found before any part was added and stay right, since new entities go
        // to the end of the records.
        const BlockTable::Range range = table.ranges[step.block];
        for (int row = 0; row < rowsOf(ref) && !stopped; ++row)
          for (int column = 0; column < columnsOf(ref) && !stopped; ++column) {
            // One placement serves every entity of this row and column; only the next copy of the
            // block needs another.
            const Affine placement = placementOf(ref, base, row, column);
            for (uint32_t e = range.first; e < range.first + range.count && !stopped; ++e) {
              copier.copy(e, placement, source.layer, look);
              stopped = stopDue(parts, stop);
            }
          }
        break;
      }
      case Action::PolyFaceFaces:
        copier.explodePolyFaceMesh(step.entity, result.warnings);
        break;
      case Action::PolygonFaces:
        copier.explodePolygonMesh(step.entity);
        break;
      case Action::SubDMeshFaces:
        copier.explodeSubDMesh(step.entity, result.warnings);
        break;
    }
    // Only after its parts are made, since they are read from this entity.
    markErased(s, step.entity);
    ++result.exploded;
    // Once stopped is set it stays set and the question is not asked again. A mesh counts as one
    // part here, whatever its number of faces.
    stopped = stopped || stopDue(parts, stop);
  }
  // Asked once more, because a break during the last few parts, fewer than 256, would otherwise go
  // unnoticed.
  if (stopped || stop()) {
    rollBack(s, before);
    db.compact();  // the room reserved for the parts goes back too
    // A fresh result, so that no counts, refusals or warnings gathered so far reach the caller
    // along with a drawing that has not changed.
    ExplodeResult cancelled;
    cancelled.cancelled = true;
    return cancelled;
  }
  // Taken from the copier, as the planned total is only an upper bound.
  result.created = copier.created();
  return result;
}

}  // namespace cadrt
