// How one reading of a DXF input runs on threads, decided once for the input (planRead in
// dxf_reader.cpp) and asked by every part that starts threads: the pair stream and the parser.
#pragma once

#include "cadhost/dxf/dxf_groups.h"
#include "cadhost/dxf/dxf_input.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace cad::dxf {

struct ReadPlan {
  // Threads in all, the caller's included; 1 reads on the caller's thread alone.
  int threads = 1;
  // Bytes of input a thread takes at a time.
  size_t pieceBytes = 256u << 10;
  // Called with the offset up to which the input has been read, as reading goes on.
  std::function<void(uint64_t)> onRead;
  // Called with an offset before which the input will not be looked at again.
  std::function<void(uint64_t)> onDone;

  // Pieces in flight for each thread: enough that a thread seldom waits for a free slot.
  static constexpr uint32_t kSlotsPerThread = 2;
  // Pieces one reading counts at most (OrderedSlots<...>::kMaxItems); more are read on one thread.
  static constexpr uint64_t kMaxPieces = 0x40000000u;

  // A file is mapped whole, rather than read in chunks, only where threads read it.
  bool mapsFile(uint64_t fileBytes) const { return threads > 1 && fileBytes > pieceBytes; }

  // The pieces the input from offset `from` on is cut into for threads, or 0 where it is read on
  // the caller's thread alone: with one thread, for an input not wholly in memory, and for one
  // that a single piece holds.
  uint32_t piecesFrom(const InputWindow& input, uint64_t from) const {
    if (threads <= 1 || !input.atEnd() || input.start() != 0 || input.size() <= from + pieceBytes)
      return 0;
    const uint64_t pieces = (input.size() - from + pieceBytes - 1) / pieceBytes;
    return pieces > kMaxPieces ? 0 : static_cast<uint32_t>(pieces);
  }
  // Pieces of pairs, up to the ENTITIES section: only for ASCII, whose numbers the threads parse.
  // A binary input's pairs take fewer bytes of file than of piece records, so merging them costs
  // the caller's thread more than splitting them itself.
  uint32_t pairPiecesFrom(const InputWindow& input, Format format, uint64_t dataStart) const {
    return format == Format::Ascii ? piecesFrom(input, dataStart) : 0;
  }
  // Pieces of records: the ENTITIES section from its first record on, either format.
  uint32_t recordPiecesFrom(const InputWindow& input, uint64_t first) const {
    return piecesFrom(input, first);
  }

  // Worker threads for `pieces`: the caller's thread is one of the threads.
  int workersFor(uint32_t pieces) const {
    return static_cast<int>(std::min<int64_t>(threads - 1, pieces));
  }
  // Slots for `pieces`: kSlotsPerThread for every thread.
  uint32_t slotsFor(uint32_t pieces) const {
    return static_cast<uint32_t>(
        std::min<int64_t>(pieces, (int64_t{workersFor(pieces)} + 1) * kSlotsPerThread));
  }
  // Where piece `piece` of those from `from` starts, nominally, and ends (UINT64_MAX: the last).
  uint64_t pieceBegin(uint64_t from, uint32_t piece) const {
    return from + uint64_t{piece} * pieceBytes;
  }
};

}  // namespace cad::dxf
