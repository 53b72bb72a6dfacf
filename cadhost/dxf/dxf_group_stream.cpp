// Pairs in file order from pieces read on worker threads. Each piece but the first guesses where
// its first pair starts; the piece before it, read from a known pair start, stops at exactly that
// pair when the guess was right. Where it was wrong, the pairs are read here on the caller's
// thread until a later piece's guess meets them, so no guess can change what the parser sees.
#include "cadhost/dxf/dxf_group_stream.h"

#include <algorithm>
#include <limits>
#include <system_error>

namespace cad::dxf {
namespace {

// Pieces in flight for each thread: enough that a thread seldom waits for a free slot.
constexpr int64_t kSlotsPerThread = 2;

}  // namespace

GroupStream::GroupStream(InputWindow& input, const StreamOptions& options)
    : input_(input), reader_(input), binary_(reader_.isBinary()), options_(options) {
  options_.pieceBytes = std::max<size_t>(options_.pieceBytes, 1);
  dataStart_ = reader_.offset();
  // Only an input wholly in memory can be handed to several threads; a small one gains nothing.
  // Nor does a binary one: its pairs take fewer bytes of file than of piece records, so merging
  // them costs the caller's thread more than splitting them itself.
  if (options_.threads <= 1 || binary_ || !input.atEnd() || input.start() != 0 ||
      input.size() <= dataStart_ + options_.pieceBytes)
    return;
  pieceCount_ = static_cast<int64_t>((input.size() - dataStart_ + options_.pieceBytes - 1) /
                                     options_.pieceBytes);
  // The caller's thread is one of the threads: it reads the records, and the pieces that no
  // worker has finished when it gets to them.
  int64_t workers = std::min<int64_t>(options_.threads - 1, pieceCount_);
  slotCount_ = std::min<int64_t>(pieceCount_, (workers + 1) * kSlotsPerThread);
  slots_ = std::make_unique<Slot[]>(static_cast<size_t>(slotCount_));
  for (int64_t i = 0; i < slotCount_; ++i) slots_[i].freeFor.store(i);
  // Room for the most pairs a piece can start (two bytes each at the least), so that the buffers
  // never grow; the pages that no pair fills are never touched and cost no memory.
  for (int64_t i = 0; i < slotCount_; ++i)
    slots_[i].data.groups.reserve(options_.pieceBytes / 2 + 1);
  // The workers start once the caller is past the first piece, which it reads itself: most
  // drawings reach their entities within it, where the parser reads on in pieces of records and
  // this stream's read-ahead would be thrown away (the whole of a small file).
  workersToStart_ = static_cast<int>(workers);
  parallel_ = true;
  enter(0, pieceFor(0), 1);
}

GroupStream::GroupStream(InputWindow& input, Format format)
    : input_(input), reader_(input, format, 0, 1), binary_(format != Format::Ascii) {}

GroupStream::~GroupStream() { stopWorkers(); }

void GroupStream::stopWorkers() {
  if (workers_.empty()) return;
  stopping_.store(true);
  for (int64_t i = 0; i < slotCount_; ++i) {
    slots_[i].freeFor.store(std::numeric_limits<int64_t>::max());
    slots_[i].freeFor.notify_all();
  }
  for (std::thread& t : workers_) t.join();
  workers_.clear();
}

void GroupStream::resumeAt(uint64_t at, uint64_t line) {
  stopWorkers();
  parallel_ = false;
  fallback_.reset();
  reader_.resumeAt(at, line);
}

void GroupStream::startWorkers(int workers) {
  workers_.reserve(static_cast<size_t>(workers));
  for (int i = 0; i < workers; ++i) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;  // the threads there are do the work
    }
  }
}

void GroupStream::work() {
  for (;;) {
    int64_t k = nextPiece_.fetch_add(1, std::memory_order_relaxed);
    if (k >= pieceCount_) return;
    // The slot is free once the parser is past its previous piece.
    Slot& slot = slots_[static_cast<size_t>(k % slotCount_)];
    for (int64_t f = slot.freeFor.load(std::memory_order_acquire); f < k;
         f = slot.freeFor.load(std::memory_order_acquire))
      slot.freeFor.wait(f, std::memory_order_acquire);
    if (stopping_.load()) return;
    setUpAndRead(k, slot.data);
    // Sequentially consistent, as every value waited for here: after a weaker store the C
    // library's notify may read its count of waiters too early and a waiter miss the wake-up.
    slot.piece.store(k);
    slot.piece.notify_all();
  }
}

void GroupStream::setUpAndRead(int64_t piece, Piece& data) const {
  data.begin = dataStart_ + static_cast<uint64_t>(piece) * options_.pieceBytes;
  data.end = piece + 1 == pieceCount_ ? std::numeric_limits<uint64_t>::max()
                                      : data.begin + options_.pieceBytes;
  readPiece(input_, reader_.format(), dataStart_, data);
}

// While the piece is not read yet, this thread takes the next piece that no worker has taken (the
// one wanted, when no worker has got to it) and reads it, rather than wait idle.
const Piece& GroupStream::pieceFor(int64_t piece) {
  Slot& slot = slots_[static_cast<size_t>(piece % slotCount_)];
  for (;;) {
    const int64_t v = slot.piece.load(std::memory_order_acquire);
    if (v == piece) return slot.data;
    int64_t next = nextPiece_.load(std::memory_order_relaxed);
    // Pieces below `piece` are all done with, so the slots up to piece + slotCount_ are free.
    if (next < pieceCount_ && next < piece + slotCount_) {
      if (nextPiece_.compare_exchange_weak(next, next + 1, std::memory_order_acq_rel)) {
        Slot& taken = slots_[static_cast<size_t>(next % slotCount_)];
        setUpAndRead(next, taken.data);
        taken.piece.store(next, std::memory_order_release);
      }
      continue;
    }
    slot.piece.wait(v, std::memory_order_acquire);
  }
}

void GroupStream::release(int64_t piece) {
  nextUnreleased_ = piece + 1;
  // Wakes only the worker of the piece that takes the slot over.
  Slot& slot = slots_[static_cast<size_t>(piece % slotCount_)];
  slot.freeFor.store(piece + slotCount_);
  slot.freeFor.notify_all();
}

void GroupStream::enter(int64_t piece, const Piece& p, uint64_t line) {
  current_ = piece;
  currentPiece_ = &p;
  groups_ = p.groups.data();
  count_ = p.groups.size();
  at_ = 0;
  text_ = input_.data() + p.first;
  base_ = binary_ ? p.first : line;
  lineBase_ = line;
  fallback_.reset();
  showRead(p);
}

void GroupStream::showRead(const Piece& piece) {
  if (!options_.onRead || !piece.synced) return;
  uint64_t reach = piece.atEnd ? input_.size() : piece.stop;
  if (reach > shownRead_) options_.onRead(shownRead_ = reach);
}

// Hands out the next piece when its first pair is the one at `at` (`line` in ASCII); pieces
// that start before `at` (a wrong guess, or none) are done with.
bool GroupStream::trySync(uint64_t at, uint64_t line) {
  while (nextUnreleased_ < pieceCount_ &&
         dataStart_ + static_cast<uint64_t>(nextUnreleased_) * options_.pieceBytes <= at) {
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
    if (current_ >= 0) {
      if (at_ < count_) {
        fill(groups_[at_++], group);
        return true;
      }
      const Piece& p = *currentPiece_;
      if (p.failure || p.error) throwFailure(p, lineBase_);
      if (p.atEnd) {
        endPos_ = binary_ ? p.endPos : lineBase_ + p.endPos;
        done_ = true;
        return false;
      }
      const uint64_t at = p.stop;
      const uint64_t line = lineBase_ + p.lines;
      release(current_);
      current_ = -1;
      currentPiece_ = nullptr;
      groups_ = nullptr;
      count_ = at_ = 0;
      if (options_.onDone) options_.onDone(at);
      if (workersToStart_ > 0) {
        startWorkers(workersToStart_);
        workersToStart_ = 0;
      }
      if (trySync(at, line)) continue;
      fallback_.emplace(input_, reader_.format(), static_cast<size_t>(at), line);
    }
    if (trySync(fallback_->offset(), fallback_->endPos())) continue;
    if (fallback_->next(group)) return true;
    endPos_ = fallback_->endPos();
    done_ = true;
    return false;
  }
}

}  // namespace cad::dxf
