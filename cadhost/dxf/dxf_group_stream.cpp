// Pairs in file order from pieces read on worker threads. Each piece but the first guesses where
// its first pair starts; the piece before it, read from a known pair start, stops at exactly that
// pair when the guess was right. Where it was wrong, the pairs are read here on the caller's
// thread until a later piece's guess meets them, so no guess can change what the parser sees.
#include "cadhost/dxf/dxf_group_stream.h"

#include <algorithm>
#include <limits>

namespace cad::dxf {

GroupStream::GroupStream(InputWindow& input, const ReadPlan& plan)
    : input_(input), reader_(input), binary_(reader_.isBinary()), plan_(plan) {
  dataStart_ = reader_.offset();
  pieceCount_ = plan_.pairPiecesFrom(input, reader_.format(), dataStart_);
  if (pieceCount_ == 0) return;
  window_ = std::make_unique<OrderedSlots<Piece>>(pieceCount_, plan_.slotsFor(pieceCount_));
  // Room for the most pairs a piece can start (two bytes each at the least), so that the buffers
  // never grow; the pages that no pair fills are never touched and cost no memory.
  for (uint32_t i = 0; i < window_->SlotCount(); ++i)
    window_->SlotData(i).groups.reserve(plan_.pieceBytes / 2 + 1);
  // The workers start once the caller is past the first piece, which it reads itself: most
  // drawings reach their entities within it, where its pieces end.
  workersToStart_ = plan_.workersFor(pieceCount_);
  parallel_ = true;
  enter(0, pieceFor(0), 1);
}

namespace {

// A piece's reader needs no plan of its own: it never reads in pieces.
const ReadPlan kOneThread;

}  // namespace

GroupStream::GroupStream(InputWindow& input, Format format)
    : input_(input),
      reader_(input, format, 0, 1),
      binary_(format != Format::Ascii),
      plan_(kOneThread) {}

GroupStream::~GroupStream() = default;

void GroupStream::resumeAt(uint64_t at, uint64_t line) {
  if (parallel_) endPieces(at, line);  // not expected: they end at the ENTITIES section
  reader_.resumeAt(at, line);
}

// From `at` on (a pair, whose code is on `line`), the pairs are read on the caller's thread alone.
void GroupStream::endPieces(uint64_t at, uint64_t line) {
  window_->StopAndJoin();
  workersToStart_ = 0;
  parallel_ = false;
  fallback_.reset();
  reader_.resumeAt(at, line);
}

void GroupStream::setUpAndRead(uint32_t piece, Piece& data) const {
  data.begin = plan_.pieceBegin(dataStart_, piece);
  data.end = piece + 1 == pieceCount_ ? std::numeric_limits<uint64_t>::max()
                                      : data.begin + plan_.pieceBytes;
  readPiece(input_, dataStart_, data);
}

// While the piece is not read yet, this thread reads the next piece that no worker has taken
// rather than wait idle.
const Piece& GroupStream::pieceFor(uint32_t piece) {
  return window_->AwaitReady(piece,
                             [this](uint32_t next, Piece& data) { setUpAndRead(next, data); });
}

void GroupStream::release(uint32_t piece) {
  nextUnreleased_ = piece + 1;
  window_->Release(piece);
}

void GroupStream::enter(uint32_t piece, const Piece& p, uint64_t line) {
  inPiece_ = true;
  current_ = piece;
  currentPiece_ = &p;
  groups_ = p.groups.data();
  count_ = p.groups.size();
  at_ = 0;
  text_ = input_.data() + p.first;
  lineBase_ = line;
  fallback_.reset();
  showRead(p);
}

void GroupStream::showRead(const Piece& piece) {
  if (!plan_.onRead || !piece.synced) return;
  uint64_t reach = piece.atEnd ? input_.size() : piece.stop;
  if (reach > shownRead_) plan_.onRead(shownRead_ = reach);
}

// Hands out the next piece when its first pair is the one at `at` (`line` its code's line);
// pieces that start before `at` (a wrong guess, or none) are done with.
bool GroupStream::trySync(uint64_t at, uint64_t line) {
  while (nextUnreleased_ < pieceCount_ && plan_.pieceBegin(dataStart_, nextUnreleased_) <= at) {
    const Piece& p = pieceFor(nextUnreleased_);
    if (p.synced && p.first == at) {
      enter(nextUnreleased_, p, line);
      return true;
    }
    if (p.synced && p.first > at) return false;
    showRead(p);
    release(nextUnreleased_);
  }
  return false;
}

void GroupStream::throwFailure(const Piece& piece, uint64_t line) {
  if (piece.failure) std::rethrow_exception(piece.failure);
  InputError e = *piece.error;
  if (!e.isByteOffset) e.pos += line;
  throw e;
}

bool GroupStream::nextSlow(Group& group) {
  for (;;) {
    if (done_) return false;
    if (inPiece_) {
      if (at_ < count_) {
        fill(groups_[at_++], group);
        return true;
      }
      const Piece& p = *currentPiece_;
      if (p.failure || p.error) throwFailure(p, lineBase_);
      if (p.atEnd) {
        endPos_ = lineBase_ + p.endPos;
        done_ = true;
        return false;
      }
      // Read before the release, after which a worker may read another piece into the slot.
      const uint64_t at = p.stop;
      const uint64_t line = lineBase_ + p.lines;
      const bool endsAtEntities = p.endsAtEntities;
      release(current_);
      inPiece_ = false;
      currentPiece_ = nullptr;
      groups_ = nullptr;
      count_ = at_ = 0;
      if (plan_.onDone) plan_.onDone(at);
      if (endsAtEntities) {
        endPieces(at, line);
        return reader_.next(group);
      }
      if (workersToStart_ > 0) {
        window_->StartWorkers(workersToStart_, [this] {
          window_->Produce(
              [this](uint32_t piece, Piece& data) {
                setUpAndRead(piece, data);
                return true;
              },
              [](uint32_t) {});
        });
        workersToStart_ = 0;
      }
      if (trySync(at, line)) continue;
      fallback_.emplace(input_, reader_.format(), static_cast<size_t>(at), line);
      // Its first pair may follow a 0 SECTION in the piece before, as a piece's first pair may.
      fallbackAfterSection_ = true;
    }
    if (trySync(fallback_->offset(), fallback_->endPos())) continue;
    if (fallback_->next(group)) {
      // The ENTITIES section ends the pieces here as within a piece (readPiece).
      if (group.code == 2 && fallbackAfterSection_ && trimmed(group.text) == "ENTITIES")
        endPieces(fallback_->offset(), fallback_->endPos());
      else
        fallbackAfterSection_ = group.code == 0 && trimmed(group.text) == "SECTION";
      return true;
    }
    endPos_ = fallback_->endPos();
    done_ = true;
    return false;
  }
}

}  // namespace cad::dxf
