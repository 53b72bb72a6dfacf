// Splits DXF input (ASCII or binary) into group-code/value pairs, stamping each with its position.
#pragma once

#include "cadhost/dxf/dxf_input.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cad::dxf {

// Value type of a group code, as binary DXF encodes it.
enum class ValueType : uint8_t { Unknown, String, Real, Int16, Int32, Int64, Bool, Chunk };

constexpr int kMaxGroupCode = 1071;
extern const std::array<ValueType, kMaxGroupCode + 1> kValueTypes;

inline ValueType valueTypeOf(int code) {
  return code < 0 || code > kMaxGroupCode ? ValueType::Unknown
                                          : kValueTypes[static_cast<size_t>(code)];
}

// A fault in the input at a position; the reader turns it into "name:where: error: text".
struct InputError {
  std::string text;
  uint64_t pos = 0;  // line (ASCII, 1-based) or byte offset (binary)
  bool isByteOffset = false;
};

// A value that is not what its group needs (no number, out of range, no hexadecimal handle). The
// file's structure is intact, so it spoils the record it is in, not the drawing.
struct BadValue : InputError {};

struct Group {
  int code = 0;
  // ASCII: the value line without its line end. Binary: the bytes of a string or chunk value.
  // Valid until the next call of GroupReader::next.
  std::string_view text;
  bool binary = false;
  double real = 0;      // binary Real values, or ASCII ones when realReady
  int64_t integer = 0;  // binary Int16/Int32/Int64/Bool values, or ASCII ones when intReady
  // ASCII values parsed ahead of use (on another thread) hold the number already; the text is
  // parsed only when they are false, which also gives the exact message for a bad value.
  bool realReady = false;
  bool intReady = false;
  uint64_t codePos = 0;   // line of the code (ASCII) or byte offset of the code (binary)
  uint64_t valuePos = 0;  // line of the value (ASCII) or byte offset of the value (binary)
};

enum class Format : uint8_t { Ascii, Binary1, Binary2 };

// Binary strings up to this length (names and handles nearly all) are looked for without memchr.
constexpr size_t kShortString = 32;

// Bytes before the first NUL in base[0, limit), or `limit` when there is none. Names and handles
// are short: eight bytes at a time, then byte by byte, beats a call to memchr for them. Always
// inline: a call costs as much as the scan.
[[gnu::always_inline]] inline size_t shortStringLength(const char* base, size_t limit) {
  size_t len = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; len + 8 <= limit; len += 8) {
      uint64_t word;
      std::memcpy(&word, base + len, 8);
      // The lowest zero byte sets its high bit here; a false mark can only appear above it.
      const uint64_t zeros = (word - 0x0101010101010101u) & ~word & 0x8080808080808080u;
      if (zeros) return len + static_cast<size_t>(std::countr_zero(zeros)) / 8;
    }
  }
  for (; len < limit; ++len)
    if (base[len] == '\0') return len;
  return limit;
}

class GroupReader {
 public:
  // Looks at the first bytes: binary sentinel and code width, UTF-8 byte-order mark, DWG.
  // Throws InputError for input that is no DXF.
  explicit GroupReader(InputWindow& input);
  // Resumes reading at index `pos` of the window, which starts a pair of a file in `format`;
  // `line` is the line of that pair's code (ASCII; counts on from there).
  GroupReader(InputWindow& input, Format format, size_t pos, uint64_t line);

  Format format() const { return format_; }
  bool isBinary() const { return format_ != Format::Ascii; }

  // Reads the next pair into `group`; false at the end of the input (between pairs).
  // 999 comments are skipped. Throws InputError on a truncated or malformed pair.
  bool next(Group& group) {
    // Fast path for the commonest pairs of current binary files, with room for the longest that
    // the usual names and handles make: no check for the end of the window at each step.
    if (format_ == Format::Binary2 && in_.size() - pos_ >= 2 + kShortString) {
      const char* p = in_.data() + pos_;
      const int code = static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8);
      const char* value = p + 2;
      const ValueType type = valueTypeOf(code);
      size_t bytes = 0;  // of the value, and its NUL for a string
      if (type == ValueType::Real) {
        std::memcpy(&group.real, value, 8);
        group.text = std::string_view(value, 8);
        bytes = 8;
      } else if (type == ValueType::String) {
        const size_t len = shortStringLength(value, kShortString);
        group.text = std::string_view(value, len);
        bytes = len < kShortString ? len + 1 : 0;
      } else if (type == ValueType::Int16) {
        group.integer = static_cast<int16_t>(static_cast<unsigned char>(value[0]) |
                                             (static_cast<unsigned char>(value[1]) << 8));
        group.text = std::string_view(value, 2);
        bytes = 2;
      }
      if (bytes != 0) {
        group.binary = true;
        group.code = code;
        group.codePos = in_.start() + pos_;
        group.valuePos = group.codePos + 2;
        pos_ += 2 + bytes;
        return true;
      }
    }
    if (format_ == Format::Ascii && nextUsualAscii(group)) return true;
    return isBinary() ? nextBinary(group) : nextAscii(group);
  }

  // Binary files: takes the pairs that follow while `take` accepts them, without making a Group
  // of each: take.real(code, value) for a finite double (true: stored), take.passes(code) for a
  // short string or a 16-bit integer (true: the record does not read that group, which is passed
  // over). Coordinates and the groups a record skips are most of a drawing's pairs. Stops before
  // any other pair, before a value that is not finite (its reading by next() gives the message),
  // and where the window runs out; reads nothing from ASCII files.
  template <class Take>
  void takeRun(Take& take) {
    if (format_ == Format::Binary2)
      takeRunOfWidth<2>(take);
    else if (format_ == Format::Binary1)
      takeRunOfWidth<1>(take);
  }

  // Position of the next unread byte, for messages about the end of the input.
  uint64_t endPos() const;
  // Offset in the input of the next unread byte, where the next pair starts.
  uint64_t offset() const { return in_.start() + pos_; }
  // Goes on reading at offset `at` of an input wholly in the window, a pair start; `line` is
  // the line of that pair's code (ASCII).
  void resumeAt(uint64_t at, uint64_t line) {
    pos_ = static_cast<size_t>(at - in_.start());
    line_ = line;
  }

 private:
  template <int CodeBytes, class Take>
  void takeRunOfWidth(Take& take) {
    const char* const data = in_.data();
    const size_t size = in_.size();
    size_t pos = pos_;
    // With room for the pair of a short string, no step checks for the end of the window.
    while (size - pos >= CodeBytes + kShortString) {
      const char* p = data + pos;
      // 1-byte codes: 0xFF escapes a 2-byte code, which has no value type here and stops the run.
      const unsigned code = CodeBytes == 2 ? static_cast<unsigned char>(p[0]) |
                                                 (static_cast<unsigned char>(p[1]) << 8)
                                           : static_cast<unsigned char>(p[0]);
      if (code > kMaxGroupCode) break;
      const ValueType type = kValueTypes[code];
      const char* const value = p + CodeBytes;
      if (type == ValueType::Real) {
        double v;
        std::memcpy(&v, value, 8);
        if (!(v - v == 0) || !take.real(static_cast<int>(code), v)) break;
        pos += CodeBytes + 8;
      } else if (type == ValueType::Int16) {
        if (!take.passes(static_cast<int>(code))) break;
        pos += CodeBytes + 2;
      } else if (type == ValueType::String) {
        if (!take.passes(static_cast<int>(code))) break;
        const size_t len = shortStringLength(value, kShortString);
        if (len == kShortString) break;
        pos += CodeBytes + len + 1;
      } else {
        break;
      }
    }
    pos_ = pos;
  }
  // The group code of an ASCII code line as writers put it (right-aligned in three columns: at
  // most four digits after blanks, maybe a CR), or -1 for any other line, which codeOfOddLine
  // reads: its whole work (trimming, from_chars) costs more than the rest of a pair.
  static int codeOfLine(const char* p, const char* end) {
    if (p != end && end[-1] == '\r') --end;
    while (p != end && *p == ' ') ++p;
    if (p == end || end - p > 4) return -1;
    unsigned code = 0;
    for (; p != end; ++p) {
      const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
      if (digit > 9) return -1;
      code = code * 10 + digit;
    }
    return code > kMaxGroupCode ? -1 : static_cast<int>(code);
  }
  // The usual ASCII pair: a code line that codeOfLine reads, of less than eight bytes, and a value
  // line of a few hundred bytes at most, both whole in the window. False, with nothing read, for
  // any other (a comment too): nextAscii reads that, with its checks and messages.
  bool nextUsualAscii(Group& group) {
    if constexpr (std::endian::native != std::endian::little) return false;
    const char* const base = in_.data() + pos_;
    const size_t avail = in_.size() - pos_;
    if (avail < 8) return false;
    uint64_t word;
    std::memcpy(&word, base, 8);
    const uint64_t x = word ^ 0x0A0A0A0A0A0A0A0Au;  // line ends become zero bytes
    const uint64_t ends = (x - 0x0101010101010101u) & ~x & 0x8080808080808080u;
    if (ends == 0) return false;
    const size_t codeBytes = static_cast<size_t>(std::countr_zero(ends)) / 8;
    const int code = codeOfLine(base, base + codeBytes);
    if (code < 0 || code == 999) return false;
    const char* const valueBegin = base + codeBytes + 1;
    const size_t rest = std::min<size_t>(avail - codeBytes - 1, kUsualValueBytes);
    const char* const valueEnd = static_cast<const char*>(std::memchr(valueBegin, '\n', rest));
    if (!valueEnd) return false;
    const char* textEnd = valueEnd;
    if (textEnd > valueBegin && textEnd[-1] == '\r') --textEnd;
    group.binary = false;
    group.realReady = group.intReady = false;
    group.code = code;
    group.codePos = line_;
    group.valuePos = line_ + 1;
    group.text = std::string_view(valueBegin, static_cast<size_t>(textEnd - valueBegin));
    pos_ = static_cast<size_t>(valueEnd + 1 - in_.data());
    line_ += 2;
    return true;
  }
  static constexpr size_t kUsualValueBytes = 4096;
  // Any code line: the code, or -1 for the blank line that may end a file (`endsLine` false).
  // Throws InputError for a line that holds no group code.
  int codeOfOddLine(const char* base, const char* codeEnd, bool endsLine) const;
  bool nextAscii(Group& group);
  bool nextBinary(Group& group);
  // At least `bytes` unread bytes, refilling; false at the end of the input. Inline: it runs
  // several times a pair in binary files.
  bool ensure(size_t bytes) { return in_.size() - pos_ >= bytes || refill(bytes); }
  bool refill(size_t bytes);
  void checkLineLengths(const char* base, const char* nl1, const char* nl2, const char* end) const;
  [[noreturn]] void failLongLine(uint64_t line) const;
  [[noreturn]] void failTruncated(const Group& group, const char* what);

  InputWindow& in_;
  Format format_ = Format::Ascii;
  size_t pos_ = 0;     // index into in_.data()
  uint64_t line_ = 1;  // line of the next code (ASCII)
};

std::string_view trimmedEnds(std::string_view text);
// Leading and trailing blanks (and a stray CR) removed: record types, names, numbers. Inline for
// the common case of nothing to remove: it runs for every record and every handle.
inline std::string_view trimmed(std::string_view text) {
  if (!text.empty() && text.front() != ' ' && text.front() != '\t' && text.back() != ' ' &&
      text.back() != '\t' && text.back() != '\r')
    return text;
  return trimmedEnds(text);
}
// Quoted for a message, shortened and with control bytes escaped.
std::string quotedForMessage(std::string_view text);

// Formats a position the way diagnostics show it: ":412" or ":offset 1234".
std::string formatPos(uint64_t pos, bool isByteOffset);

}  // namespace cad::dxf
