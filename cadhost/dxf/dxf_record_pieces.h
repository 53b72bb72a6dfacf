// Entities of the ENTITIES section read ahead on worker threads, a piece of the input each. A
// piece's reader starts at its first record that no entity before it can own (not a VERTEX,
// ATTRIB or SEQEND) and reads on with the parser's own record loop, taking for granted that the
// record is in the ENTITIES section with no entity open, up to the first such record at or after
// the piece's end. The caller's thread checks that guess as it gets there in file order (its own
// reading stands at that record in that state) and then hands the piece's entities and warnings
// to the sink; where the guess was wrong it reads the records itself.
#pragma once

#include "cadhost/dxf/drawing_sink.h"
#include "cadhost/dxf/dxf_groups.h"
#include "cadhost/dxf/dxf_read_plan.h"
#include "cadhost/dxf/entity_records.h"
#include "platform/threads/ordered_slots.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cad::dxf {

// One entity as a sink receives it, kept until the caller's thread hands it on. Positions of an
// ASCII piece count lines from the piece's first pair; binary ones are offsets in the input.
struct PieceEntity {
  EntityData data;  // lists and texts point into the piece's storage once the piece is read
  uint64_t handle = 0;
  uint64_t where = 0;
  uint32_t typeAt = 0, typeLength = 0;    // in PieceRecords::typeNames
  uint32_t layerAt = 0, layerLength = 0;  // in PieceRecords::texts
  uint32_t listAt = 0, secondListAt = 0;  // where its lists and text start in the storage
  int colour = 256;
  int32_t trueColour = -1;
  bool paperSpace = false;
};

// An entity of a kind kept as OtherEntity, counted in the summary warning.
struct PieceUnsupported {
  uint32_t typeAt = 0, typeLength = 0;  // in PieceRecords::typeNames
  uint64_t pos = 0;
};

struct PieceWarning {
  uint64_t pos = 0;
  std::string text;  // without the file name and position
  size_t beforeEntity = 0;
};

struct PieceRecords {
  // Input: the nominal byte range [begin, end); the last piece's end is UINT64_MAX.
  uint64_t begin = 0, end = 0;
  // The sink's batch for the piece's entities, if it makes them; else they are kept here.
  std::unique_ptr<EntityBatch> batch;

  // Output. `started`: a record to start from was found; its 0 group's value is at `startText`,
  // its code at line `startLine` (ASCII).
  bool started = false;
  const char* startText = nullptr;
  uint64_t startLine = 0;
  size_t added = 0;  // entities, in `entities` or the batch
  std::vector<PieceEntity> entities;
  std::vector<PieceWarning> warnings;
  std::vector<PieceUnsupported> unsupported;
  std::string typeNames;
  std::u16string texts;
  std::vector<PolylineVertex> vertices;
  std::vector<Point3> points;
  std::vector<int32_t> ints;
  // Where reading goes on after the piece: the pair of the record it stopped at (one at or after
  // `end`, or the section's ENDSEC), and the line of its code (ASCII).
  uint64_t resumeAt = 0, resumeLine = 0;
  std::optional<InputError> error;  // reading stopped at a fault after the entities above
  std::exception_ptr failure;       // anything else, such as running out of memory

  void clear();
  std::string_view typeOf(const PieceEntity& e) const {
    return std::string_view(typeNames).substr(e.typeAt, e.typeLength);
  }
  std::u16string_view layerOf(const PieceEntity& e) const {
    return std::u16string_view(texts).substr(e.layerAt, e.layerLength);
  }
  // Keeps `common` and `entity` (with copies of its lists and texts) as the next entity, or has
  // the batch store it.
  void add(const EntityCommon& common, const EntityData& entity);
  void addUnsupported(std::string_view type, uint64_t pos);
  // Points the entities' lists and texts into the storage, once no more are added.
  void settle();
};

// Reads pieces; one for each thread, made on that thread.
class PieceReader {
 public:
  virtual ~PieceReader() = default;
  virtual void read(PieceRecords& piece) = 0;
};

// The pieces from `first` to the end of the input, read by worker threads ahead of the caller's
// thread, which takes them in order; at most a few for each thread are in flight.
class RecordPieces {
 public:
  using MakeReader = std::function<std::unique_ptr<PieceReader>()>;

  // The `pieces` pieces from `first` that `plan` cuts the input into (ReadPlan::recordPiecesFrom,
  // at least 1), on its worker threads. `makeBatch` (on this thread, before any worker starts)
  // gives each slot the sink's batch.
  RecordPieces(const ReadPlan& plan, uint64_t first, uint32_t pieces, MakeReader makeReader,
               const std::function<std::unique_ptr<EntityBatch>()>& makeBatch);
  RecordPieces(const RecordPieces&) = delete;
  RecordPieces& operator=(const RecordPieces&) = delete;

  // Whether worker threads run: without them the pieces gain nothing.
  bool running() const { return window_->HasWorkers(); }
  // The piece the caller looks at next, and where it starts (nominally); `next() == count()` once
  // all are done with.
  int64_t next() const { return next_; }
  int64_t count() const { return count_; }
  uint64_t beginOf(int64_t piece) const {
    return plan_.pieceBegin(first_, static_cast<uint32_t>(piece));
  }
  // The piece `next()`, once read: while it is not, this thread reads the next piece that no
  // worker has taken rather than wait.
  PieceRecords& wait();
  // Done with piece `next()`: its slot goes to a later piece.
  void release();

 private:
  void work();
  void readInto(int64_t piece, PieceRecords& data, PieceReader& reader) const;

  const ReadPlan& plan_;
  uint64_t first_ = 0;
  int64_t count_ = 0;
  int64_t next_ = 0;
  MakeReader makeReader_;
  std::unique_ptr<PieceReader> ownReader_;  // the caller's
  // Declared last: its workers are joined before the reader and the rest go.
  std::unique_ptr<OrderedSlots<PieceRecords>> window_;
};

}  // namespace cad::dxf
