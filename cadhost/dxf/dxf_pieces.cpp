// Reading one piece of a DXF input on its own: guessing where its first pair starts, then
// splitting it into pairs and parsing the numbers of ASCII values ahead of their use.
#include "cadhost/dxf/dxf_pieces.h"

#include "cadhost/dxf/dxf_input.h"
#include "cadhost/dxf/dxf_values.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

namespace cad::dxf {
namespace {

// Lines looked at to tell code lines from value lines, and pairs read to accept a binary guess.
constexpr int kAsciiLinesLooked = 64;
constexpr int kBinaryPairsChecked = 8;
constexpr uint64_t kLookBeyond = 4096;

bool isIntegerLine(std::string_view line, int& value) {
  std::string_view s = trimmed(line);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

// Whether `code` and `value` could be a pair of a drawing: a known code, a number where the code
// takes one, and a record type (never a number) after a 0.
bool isPlausiblePair(std::string_view codeLine, std::string_view value) {
  int code = 0;
  if (!isIntegerLine(codeLine, code) || code < 0 || code > kMaxGroupCode) return false;
  double real;
  int64_t integer;
  int unused;
  switch (valueTypeOf(code)) {
    case ValueType::Unknown:
      return false;
    case ValueType::Real:
      return parseRealText(value, real);
    case ValueType::Int16:
    case ValueType::Int32:
    case ValueType::Int64:
    case ValueType::Bool:
      return parseIntText(value, integer) || parseRealText(value, real);
    default:
      return code != 0 || (!trimmed(value).empty() && !isIntegerLine(value, unused));
  }
}

// Reads the lines after the first line end at or after `begin` as pairs both ways, starting with
// the first line and with the second; the way in which every pair is plausible is taken, the
// first line when both or neither are.
std::optional<uint64_t> guessAsciiPair(std::span<const char> bytes, uint64_t begin, uint64_t end) {
  const char* data = bytes.data();
  // Lines are looked for no further than a little past the piece: a piece within one long line
  // starts no pair, and must not scan the rest of the line to learn it.
  const uint64_t limit = std::min<uint64_t>(bytes.size(), std::max(end, end + kLookBeyond));
  auto lineEndOf = [&](const char* from) {
    return static_cast<const char*>(
        std::memchr(from, '\n', static_cast<size_t>(data + limit - from)));
  };
  const char* nl = lineEndOf(data + begin - 1);
  if (!nl) return std::nullopt;
  std::string_view lines[kAsciiLinesLooked];
  const char* starts[2] = {nl + 1, nullptr};
  int count = 0;
  for (const char* line = nl + 1; count < kAsciiLinesLooked && line < data + limit;) {
    const char* lineEnd = lineEndOf(line);
    if (!lineEnd) break;
    lines[count++] = std::string_view(line, static_cast<size_t>(lineEnd - line));
    line = lineEnd + 1;
    if (count == 1) starts[1] = line;
  }
  bool plausible[2] = {true, true};
  for (int i = 0; i + 1 < count; ++i)
    if (plausible[i % 2] && !isPlausiblePair(lines[i], lines[i + 1])) plausible[i % 2] = false;
  const char* first = !plausible[0] && plausible[1] && starts[1] ? starts[1] : starts[0];
  uint64_t at = static_cast<uint64_t>(first - data);
  if (at >= end || at >= bytes.size()) return std::nullopt;
  return at;
}

bool isRecordTypeByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A "0" group with a record type ("3DFACE", "VERTEX", ...) that a few well-formed pairs follow.
bool looksLikeBinaryRecord(std::span<const char> bytes, Format format, uint64_t at) {
  const char* data = bytes.data();
  const size_t codeWidth = format == Format::Binary2 ? 2 : 1;
  if (at + codeWidth + 2 > bytes.size()) return false;
  for (size_t i = 0; i < codeWidth; ++i)
    if (data[at + i] != '\0') return false;
  size_t len = 0;
  bool letter = false;
  for (uint64_t p = at + codeWidth; p < bytes.size() && len <= 32; ++p, ++len) {
    char c = data[p];
    if (c == '\0') break;
    if (!isRecordTypeByte(c)) return false;
    letter |= c >= 'A' && c <= 'Z';
  }
  if (len == 0 || len > 32 || !letter) return false;
  InputWindow window(bytes);
  GroupReader reader(window, format, at, 0);
  Group g;
  try {
    for (int i = 0; i < kBinaryPairsChecked; ++i)
      if (!reader.next(g)) return true;
  } catch (const InputError&) {
    return false;
  }
  return true;
}

std::optional<uint64_t> guessBinaryPair(std::span<const char> bytes, Format format, uint64_t begin,
                                        uint64_t end) {
  const char* data = bytes.data();
  uint64_t limit = std::min<uint64_t>(end, bytes.size());
  for (uint64_t at = begin; at < limit;) {
    const void* zero = std::memchr(data + at, '\0', limit - at);
    if (!zero) return std::nullopt;
    at = static_cast<uint64_t>(static_cast<const char*>(zero) - data);
    if (looksLikeBinaryRecord(bytes, format, at)) return at;
    ++at;
  }
  return std::nullopt;
}

PieceGroup pieceGroupOf(const Group& g, const char* firstByte) {
  PieceGroup t;
  uint64_t textOffset = static_cast<uint64_t>(g.text.data() - firstByte);
  uint64_t pos = g.codePos;
  constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
  if (textOffset > kMax || g.text.size() > kMax || pos > kMax)
    throw std::length_error("piece too long");
  t.textOffset = static_cast<uint32_t>(textOffset);
  t.textLength = static_cast<uint32_t>(g.text.size());
  t.pos = static_cast<uint32_t>(pos);
  t.code = static_cast<uint16_t>(g.code);
  ValueType type = valueTypeOf(g.code);
  if (type == ValueType::Real) {
    double v;
    if (parseRealText(g.text, v)) {
      t.number = std::bit_cast<uint64_t>(v);
      t.ready = kRealReady;
    }
  } else if (type == ValueType::Int16 || type == ValueType::Int32 || type == ValueType::Int64 ||
             type == ValueType::Bool) {
    int64_t v;
    if (parseIntText(g.text, v)) {
      t.number = static_cast<uint64_t>(v);
      t.ready = kIntReady;
    }
  }
  return t;
}

}  // namespace

std::optional<uint64_t> guessFirstPair(std::span<const char> bytes, Format format, uint64_t begin,
                                       uint64_t end) {
  return format == Format::Ascii ? guessAsciiPair(bytes, begin, end)
                                 : guessBinaryPair(bytes, format, begin, end);
}

void readPiece(const InputWindow& input, uint64_t dataStart, Piece& piece) {
  const std::span<const char> bytes(input.data(), input.size());
  piece.synced = false;
  piece.groups.clear();
  piece.stop = piece.lines = piece.endPos = 0;
  piece.atEnd = false;
  piece.endsAtEntities = false;
  piece.error.reset();
  piece.failure = nullptr;
  try {
    std::optional<uint64_t> first;
    if (piece.begin <= dataStart)
      first = dataStart;
    else
      first = guessAsciiPair(bytes, piece.begin, piece.end);
    if (!first) return;
    piece.synced = true;
    piece.first = *first;
    InputWindow window(bytes, input.limitsLines());
    GroupReader reader(window, Format::Ascii, static_cast<size_t>(piece.first), 0);
    const char* firstByte = bytes.data() + piece.first;
    Group g;
    // The first pair may follow a 0 SECTION at the end of the piece before.
    bool afterSection = true;
    try {
      while (reader.offset() < piece.end) {
        if (!reader.next(g)) {
          piece.atEnd = true;
          piece.endPos = reader.endPos();
          break;
        }
        piece.groups.push_back(pieceGroupOf(g, firstByte));
        if (g.code == 2 && afterSection && trimmed(g.text) == "ENTITIES") {
          piece.endsAtEntities = true;
          break;
        }
        afterSection = g.code == 0 && trimmed(g.text) == "SECTION";
      }
    } catch (const InputError& e) {
      piece.error = e;
    }
    piece.stop = reader.offset();
    piece.lines = reader.endPos();
  } catch (...) {
    piece.failure = std::current_exception();
  }
}

}  // namespace cad::dxf
