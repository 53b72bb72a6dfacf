// Pieces of entities read ahead on worker threads and taken in order by the caller's thread: the
// slots, the workers, and the compact copies of the entities a piece's reader produces.
#include "cadhost/dxf/dxf_record_pieces.h"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace cad::dxf {
namespace {

// Bytes of a small entity in a file (a POINT with its handle and layer).
constexpr size_t kSmallEntityBytes = 32;

template <class T>
uint32_t appendAll(std::vector<T>& to, std::span<const T> from) {
  const auto at = static_cast<uint32_t>(to.size());
  to.insert(to.end(), from.begin(), from.end());
  return at;
}

uint32_t appendText(std::u16string& to, std::u16string_view from) {
  const auto at = static_cast<uint32_t>(to.size());
  to.append(from);
  return at;
}

}  // namespace

void PieceRecords::clear() {
  started = false;
  startText = nullptr;
  startLine = resumeAt = resumeLine = 0;
  if (batch) batch->clear();
  added = 0;
  entities.clear();
  warnings.clear();
  unsupported.clear();
  typeNames.clear();
  texts.clear();
  vertices.clear();
  points.clear();
  ints.clear();
  error.reset();
  failure = nullptr;
}

void PieceRecords::add(const EntityCommon& common, const EntityData& entity) {
  ++added;
  if (batch) {
    batch->addEntity(common, entity);
    return;
  }
  PieceEntity& e = entities.emplace_back();
  e.data = entity;
  e.handle = common.handle;
  e.where = common.where.value;
  e.colour = common.colour;
  e.trueColour = common.trueColour;
  e.paperSpace = common.paperSpace;
  // Entities come in runs of one type and one layer: those are kept once a run.
  if (entities.size() > 1 && typeOf(entities[entities.size() - 2]) == common.dxfType) {
    const PieceEntity& before = entities[entities.size() - 2];
    e.typeAt = before.typeAt;
  } else {
    e.typeAt = static_cast<uint32_t>(typeNames.size());
    typeNames.append(common.dxfType);
  }
  e.typeLength = static_cast<uint32_t>(common.dxfType.size());
  if (entities.size() > 1 && layerOf(entities[entities.size() - 2]) == common.layer) {
    e.layerAt = entities[entities.size() - 2].layerAt;
  } else {
    e.layerAt = appendText(texts, common.layer);
  }
  e.layerLength = static_cast<uint32_t>(common.layer.size());
  if (const auto* p = std::get_if<Polyline>(&entity)) {
    e.listAt = appendAll(vertices, p->vertices);
  } else if (const auto* l = std::get_if<LwPolyline>(&entity)) {
    e.listAt = appendAll(points, l->xyBulge);
  } else if (const auto* m = std::get_if<SubDMesh>(&entity)) {
    e.listAt = appendAll(points, m->vertices);
    e.secondListAt = appendAll(ints, m->faceList);
  } else if (const auto* t = std::get_if<Text>(&entity)) {
    e.listAt = appendText(texts, t->text);
  } else if (const auto* i = std::get_if<Insert>(&entity)) {
    e.listAt = appendText(texts, i->blockName);
  }
}

void PieceRecords::addUnsupported(std::string_view type, uint64_t pos) {
  unsupported.push_back(
      {static_cast<uint32_t>(typeNames.size()), static_cast<uint32_t>(type.size()), pos});
  typeNames.append(type);
}

void PieceRecords::settle() {
  for (PieceEntity& e : entities) {
    if (auto* p = std::get_if<Polyline>(&e.data)) {
      p->vertices = {vertices.data() + e.listAt, p->vertices.size()};
    } else if (auto* l = std::get_if<LwPolyline>(&e.data)) {
      l->xyBulge = {points.data() + e.listAt, l->xyBulge.size()};
    } else if (auto* m = std::get_if<SubDMesh>(&e.data)) {
      m->vertices = {points.data() + e.listAt, m->vertices.size()};
      m->faceList = {ints.data() + e.secondListAt, m->faceList.size()};
    } else if (auto* t = std::get_if<Text>(&e.data)) {
      t->text = std::u16string_view(texts).substr(e.listAt, t->text.size());
    } else if (auto* i = std::get_if<Insert>(&e.data)) {
      i->blockName = std::u16string_view(texts).substr(e.listAt, i->blockName.size());
    }
  }
}

RecordPieces::RecordPieces(const ReadPlan& plan, uint64_t first, uint32_t pieces,
                           MakeReader makeReader,
                           const std::function<std::unique_ptr<EntityBatch>()>& makeBatch)
    : plan_(plan), first_(first), count_(pieces), makeReader_(std::move(makeReader)) {
  window_ = std::make_unique<OrderedSlots<PieceRecords>>(pieces, plan_.slotsFor(pieces));
  // Room for the entities of a piece of small ones, so that the buffers seldom grow; pages that
  // no entity fills are never touched and cost no memory.
  for (uint32_t i = 0; i < window_->SlotCount(); ++i) {
    PieceRecords& slot = window_->SlotData(i);
    slot.batch = makeBatch();
    if (!slot.batch) slot.entities.reserve(plan_.pieceBytes / kSmallEntityBytes + 1);
  }
  // Made now rather than when first needed, so that what reading allocates does not depend on
  // how the threads happen to keep up.
  ownReader_ = makeReader_();
  // The caller's thread is one of the threads: it hands the entities on, and reads the pieces
  // that no worker has finished when it gets to them.
  window_->StartWorkers(plan_.workersFor(pieces), [this] { work(); });
}

void RecordPieces::work() {
  std::unique_ptr<PieceReader> reader;
  try {
    reader = makeReader_();
  } catch (...) {
    return;  // the other threads read the pieces
  }
  window_->Produce(
      [&](uint32_t piece, PieceRecords& data) {
        readInto(piece, data, *reader);
        return true;
      },
      [](uint32_t) {});
}

void RecordPieces::readInto(int64_t piece, PieceRecords& data, PieceReader& reader) const {
  data.begin = beginOf(piece);
  data.end =
      piece + 1 == count_ ? std::numeric_limits<uint64_t>::max() : data.begin + plan_.pieceBytes;
  reader.read(data);
}

PieceRecords& RecordPieces::wait() {
  return window_->AwaitReady(
      static_cast<uint32_t>(next_),
      [this](uint32_t piece, PieceRecords& data) { readInto(piece, data, *ownReader_); });
}

void RecordPieces::release() {
  window_->Release(static_cast<uint32_t>(next_));
  ++next_;
}

}  // namespace cad::dxf
