// Pairs in file order from pieces read on worker threads. Each piece but the first guesses where
// its first pair starts; the piece before it, read from a known pair start, stops at exactly that
// pair when the guess was right. Where it was wrong, the pairs are read here on the caller's
// thread until a later piece's guess meets them, so no guess can change what the parser sees.
#include "cadhost/dxf/dxf_group_stream.h"

#include <algorithm>
#include <limits>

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
  const uint64_t pieces =
      (input.size() - dataStart_ + options_.pieceBytes - 1) / options_.pieceBytes;
  if (pieces > OrderedSlots<Piece>::kMaxItems) return;
  pieceCount_ = static_cast<uint32_t>(pieces);
  // The caller's thread is one of the threads: it reads the records, and the pieces that no
  // worker has finished when it gets to them.
  const int64_t workers = std::min<int64_t>(options_.threads - 1, pieceCount_);
  window_ = std::make_unique<OrderedSlots<Piece>>(
      pieceCount_,
      static_cast<uint32_t>(std::min<int64_t>(pieceCount_, (workers + 1) * kSlotsPerThread)));
  // Room for the most pairs a piece can start (two bytes each at the least), so that the buffers
  // never grow; the pages that no pair fills are never touched and cost no memory.
  for (uint32_t i = 0; i < window_->SlotCount(); ++i)
    window_->SlotData(i).groups.reserve(options_.pieceBytes / 2 + 1);
  // The workers start once the caller is past the first piece, which it reads itself: most
  // drawings reach their entities within it, where the parser reads on in pieces of records and
  // this stream's read-ahead would be thrown away (the whole of a small file).
  workersToStart_ = static_cast<int>(workers);
  parallel_ = true;
  enter(0, pieceFor(0), 1);
}

GroupStream::GroupStream(InputWindow& input, Format format)
    : input_(input), reader_(input, format, 0, 1), binary_(format != Format::Ascii) {}

GroupStream::~GroupStream() = default;

void GroupStream::resumeAt(uint64_t at, uint64_t line) {
  if (window_) window_->StopAndJoin();
  parallel_ = false;
  fallback_.reset();
  reader_.resumeAt(at, line);
}

void GroupStream::setUpAndRead(uint32_t piece, Piece& data) const {
  data.begin = dataStart_ + static_cast<uint64_t>(piece) * options_.pieceBytes;
  data.end = piece + 1 == pieceCount_ ? std::numeric_limits<uint64_t>::max()
                                      : data.begin + options_.pieceBytes;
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
  if (!options_.onRead || !piece.synced) return;
  uint64_t reach = piece.atEnd ? input_.size() : piece.stop;
  if (reach > shownRead_) options_.onRead(shownRead_ = reach);
}

// Hands out the next piece when its first pair is the one at `at` (`line` its code's line);
// pieces that start before `at` (a wrong guess, or none) are done with.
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
      const uint64_t at = p.stop;
      const uint64_t line = lineBase_ + p.lines;
      release(current_);
      inPiece_ = false;
      currentPiece_ = nullptr;
      groups_ = nullptr;
      count_ = at_ = 0;
      if (options_.onDone) options_.onDone(at);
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
    }
    if (trySync(fallback_->offset(), fallback_->endPos())) continue;
    if (fallback_->next(group)) return true;
    endPos_ = fallback_->endPos();
    done_ = true;
    return false;
  }
}

}  // namespace cad::dxf
