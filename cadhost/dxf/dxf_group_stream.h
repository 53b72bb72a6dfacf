// The pairs of a DXF input in file order, for the parser: read on the caller's thread, or, up to
// the ENTITIES section of an ASCII input, split into pieces that worker threads read at the same
// time and merged back in order, with the same groups, positions and errors either way.
#pragma once

#include "cadhost/dxf/dxf_groups.h"
#include "cadhost/dxf/dxf_input.h"
#include "cadhost/dxf/dxf_pieces.h"
#include "cadhost/dxf/dxf_read_plan.h"
#include "platform/threads/ordered_slots.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>

namespace cad::dxf {

class GroupStream {
 public:
  // Looks at the first bytes as GroupReader does; throws InputError for input that is no DXF.
  // Reads in pieces where `plan` has pieces of pairs for the input (ReadPlan::pairPiecesFrom):
  // they end by themselves after the pair that names the ENTITIES section, where the parser reads
  // on in pieces of records, and the stream goes on on the caller's thread alone.
  GroupStream(InputWindow& input, const ReadPlan& plan);
  // Reads on the caller's thread an input wholly in memory whose format is known, from offset 0
  // until resumeAt moves it.
  GroupStream(InputWindow& input, Format format);
  ~GroupStream();
  GroupStream(const GroupStream&) = delete;
  GroupStream& operator=(const GroupStream&) = delete;

  bool isBinary() const { return binary_; }

  // As GroupReader::next. Always inline: it runs once a pair, and a call costs as much as a pair.
  [[gnu::always_inline]] bool next(Group& group) {
    if (!parallel_) return reader_.next(group);
    if (at_ < count_) {
      fill(groups_[at_++], group);
      return true;
    }
    return nextSlow(group);
  }

  // As GroupReader::takeRun; from pieces (ASCII only), the pairs of any value (they are split
  // already) and the numbers they parsed. takesRuns: whether it can take any (binary input, or
  // pieces), for callers to skip the call.
  bool takesRuns() const { return binary_ || parallel_; }
  template <class Take>
  void takeRun(Take& take) {
    if (!parallel_) return reader_.takeRun(take);
    for (; at_ < count_; ++at_) {
      const PieceGroup& t = groups_[at_];
      const int code = t.code;
      if (valueTypeOf(code) == ValueType::Real && (t.ready & kRealReady)) {
        const double value = std::bit_cast<double>(t.number);
        if (!(value - value == 0) || !take.real(code, value)) return;
      } else if (!take.passes(code)) {
        return;
      }
    }
  }

  // As GroupReader::endPos, once next has returned false.
  uint64_t endPos() const { return parallel_ ? endPos_ : reader_.endPos(); }

  Format format() const { return reader_.format(); }
  // The first pair of the input (after a binary sentinel or a byte-order mark).
  uint64_t dataStart() const { return dataStart_; }

  // Goes on reading at offset `at` of an input wholly in memory, where a pair starts (`line`: the
  // line of its code, ASCII), on the caller's thread alone (the pieces have ended by then).
  void resumeAt(uint64_t at, uint64_t line);

 private:
  void fill(const PieceGroup& t, Group& g) const {
    g.code = t.code;
    g.text = std::string_view(text_ + t.textOffset, t.textLength);
    g.binary = false;
    g.codePos = lineBase_ + t.pos;
    g.valuePos = g.codePos + 1;
    g.real = std::bit_cast<double>(t.number);
    g.integer = static_cast<int64_t>(t.number);
    g.realReady = t.ready & kRealReady;
    g.intReady = t.ready & kIntReady;
  }
  bool nextSlow(Group& group);
  void endPieces(uint64_t at, uint64_t line);
  void setUpAndRead(uint32_t piece, Piece& data) const;
  const Piece& pieceFor(uint32_t piece);
  void release(uint32_t piece);
  bool trySync(uint64_t at, uint64_t line);
  void enter(uint32_t piece, const Piece& p, uint64_t line);
  void showRead(const Piece& piece);
  [[noreturn]] void throwFailure(const Piece& piece, uint64_t line);

  InputWindow& input_;
  GroupReader reader_;
  bool binary_;
  bool parallel_ = false;
  const ReadPlan& plan_;

  // The piece being handed out: its groups, and the line its offsets and positions count from.
  const PieceGroup* groups_ = nullptr;
  size_t count_ = 0, at_ = 0;
  const char* text_ = nullptr;
  uint64_t lineBase_ = 0;
  uint64_t endPos_ = 0;
  bool inPiece_ = false;  // false while the fallback reader runs
  uint32_t current_ = 0;
  const Piece* currentPiece_ = nullptr;
  std::optional<GroupReader> fallback_;  // where a guess was wrong: sequential until the next
  bool fallbackAfterSection_ = false;    // its last pair was a 0 SECTION
  bool done_ = false;
  uint64_t shownRead_ = 0;

  uint64_t dataStart_ = 0;
  uint32_t pieceCount_ = 0;
  uint32_t nextUnreleased_ = 0;  // pieces below it are done with
  int workersToStart_ = 0;       // started when the caller leaves the first piece
  std::unique_ptr<OrderedSlots<Piece>> window_;
};

}  // namespace cad::dxf
