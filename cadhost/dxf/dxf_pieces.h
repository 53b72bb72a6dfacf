// Pieces of a DXF input that threads read on their own: where a piece's first pair starts (a
// guess, which the merge in file order checks), and the pairs of an ASCII piece with their
// numbers parsed.
#pragma once

#include "cadhost/dxf/dxf_groups.h"
#include "cadhost/dxf/dxf_input.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <vector>

namespace cad::dxf {

// One pair of a piece, compact: offsets and positions count from the piece's first pair.
struct PieceGroup {
  uint32_t textOffset = 0;  // bytes from the piece's first pair to the value's text
  uint32_t textLength = 0;
  uint32_t pos = 0;  // lines from the piece's first code line
  uint16_t code = 0;
  uint8_t ready = 0;    // kRealReady / kIntReady: `number` holds the parsed value
  uint64_t number = 0;  // bits of Group::real (real types) or Group::integer (integer types)
};

constexpr uint8_t kRealReady = 1;
constexpr uint8_t kIntReady = 2;

struct Piece {
  // Input: the nominal byte range [begin, end); the last piece's end is UINT64_MAX.
  uint64_t begin = 0, end = 0;
  // Output. `synced`: a first pair was found (guessed) in [begin, end), at `first`.
  bool synced = false;
  uint64_t first = 0;
  std::vector<PieceGroup> groups;
  uint64_t stop = 0;   // offset of the first pair at or after `end`, where reading stopped
  uint64_t lines = 0;  // lines from `first` to `stop`
  bool atEnd = false;  // the input ended within the piece
  // Reading stopped after a 2 ENTITIES that followed a 0 SECTION (or began the piece): the pairs
  // of the section are read as records, in pieces of their own.
  bool endsAtEntities = false;
  uint64_t endPos = 0;              // then: the reader's endPos(), counted from `first`, as lines
  std::optional<InputError> error;  // reading stopped at a fault (line counted as above)
  std::exception_ptr failure;       // anything else, such as running out of memory
};

// Where the first pair at or after `begin` starts, guessed from the bytes that follow (a few
// plausible pairs); nullopt when no pair seems to start before `end`.
std::optional<uint64_t> guessFirstPair(std::span<const char> bytes, Format format, uint64_t begin,
                                       uint64_t end);

// Reads the pairs of `piece` out of the whole ASCII input `input` (a memory window). The first
// piece starts at `dataStart`, the first pair of the input (after a byte-order mark); every other
// piece guesses its first pair: the reading of the piece before tells whether the guess was right,
// since it stops exactly at that pair when it was. Never throws.
// A piece's pairs end after the pair that names the ENTITIES section, if the piece has it.
void readPiece(const InputWindow& input, uint64_t dataStart, Piece& piece);

}  // namespace cad::dxf
