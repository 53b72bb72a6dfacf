// Group-code/value tokenizer for ASCII and binary DXF.
#include "cadhost/dxf/dxf_groups.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>

namespace cad::dxf {
namespace {

// Turns the bytes of an input window into group pairs. The constructor tells binary from ASCII by
// the first bytes; after that nextAscii takes two lines a pair and nextBinary a code and a value
// whose extent follows from the code's type. Both keep `pos_` relative to the window, which may
// move whenever more input is read, so pointers are taken afresh after each such step. A group's
// text is a view into that window, not a copy. Positions in groups and errors are line numbers for
// ASCII and byte offsets for binary.
constexpr std::string_view kBinarySentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};

// No group's line (or binary string) comes near this; a longer one is damage or a file that is
// no drawing, and must not make the reader's window grow with it.
constexpr size_t kMaxLineBytes = 64u << 20;

// Both ends of a range are included. Codes that no range names, such as 80 to 89, keep the enum's
// zero value.
constexpr std::array<ValueType, kMaxGroupCode + 1> makeTypeTable() {
  std::array<ValueType, kMaxGroupCode + 1> t{};
  auto set = [&t](int from, int to, ValueType v) {
    for (int c = from; c <= to; ++c) t[static_cast<size_t>(c)] = v;
  };
  using V = ValueType;
  set(0, 9, V::String);
  set(10, 59, V::Real);
  set(60, 79, V::Int16);
  set(90, 99, V::Int32);
  set(100, 102, V::String);
  set(105, 105, V::String);
  set(110, 149, V::Real);
  set(160, 169, V::Int64);
  set(170, 179, V::Int16);
  set(210, 239, V::Real);
  set(270, 289, V::Int16);
  set(290, 299, V::Bool);
  set(300, 309, V::String);
  set(310, 319, V::Chunk);
  set(320, 369, V::String);
  set(370, 389, V::Int16);
  set(390, 399, V::String);
  set(400, 409, V::Int16);
  set(410, 419, V::String);
  set(420, 429, V::Int32);
  set(430, 439, V::String);
  set(440, 459, V::Int32);
  set(460, 469, V::Real);
  set(470, 481, V::String);
  set(999, 999, V::String);
  set(1000, 1003, V::String);
  set(1004, 1004, V::Chunk);
  set(1005, 1009, V::String);
  set(1010, 1059, V::Real);
  set(1060, 1070, V::Int16);
  set(1071, 1071, V::Int32);
  return t;
}

}  // namespace

// Shows at most 40 bytes of the text: a 41st adds "..." and ends the loop. Control bytes become
// hex, so a tab reads \x09, while bytes from 0x80 up pass unchanged.
std::string quotedForMessage(std::string_view text) {
  // Long or binary garbage stays readable in a one-line message.
  std::string out = "\"";
  size_t n = 0;
  for (unsigned char c : text) {
    if (++n > 40) {
      out += "...";
      break;
    }
    if (c < 0x20 || c == 0x7f) {
      static const char hex[] = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// A carriage return is dropped only at the end, where a CRLF line leaves one. Text that is all
// blanks gives an empty view.
std::string_view trimmedEnds(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

namespace {

// Low byte first: 2A 01 gives 0x012A, which is 298. The casts keep bytes from 0x80 up from being
// sign-extended into the high half.
uint16_t readU16(const char* p) {
  return static_cast<uint16_t>(static_cast<unsigned char>(p[0]) |
                               (static_cast<unsigned char>(p[1]) << 8));
}

}  // namespace

// Constant-initialised, so readers on any thread see it filled.
const std::array<ValueType, kMaxGroupCode + 1> kValueTypes = makeTypeTable();

std::string formatPos(uint64_t pos, bool isByteOffset) {
  return (isByteOffset ? ":offset " : ":") + std::to_string(pos);
}

GroupReader::GroupReader(InputWindow& input) : in_(input) {
  // The result is not checked, because a short ASCII file is still valid input; the tests below
  // look at the size of what did arrive.
  ensure(kBinarySentinel.size() + 2);
  std::string_view head(in_.data(), in_.size());
  if (head.empty()) throw InputError{"the file is empty", 1, false};
  if (head.starts_with(kBinarySentinel)) {
    pos_ = kBinarySentinel.size();
    // The first pair is always 0/SECTION: 1-byte codes read "00 'S'", 2-byte codes "00 00 'S'".
    if (head.size() < pos_ + 2 || head[pos_] != '\0')
      throw InputError{"binary DXF does not start with a group 0", pos_, true};
    format_ = head[pos_ + 1] == '\0' ? Format::Binary2 : Format::Binary1;
    return;
  }
  // Caught here to name the real cause; the line parser would only report a bad group code.
  if (head.size() >= 6 && head.starts_with("AC10") && head[4] >= '0' && head[4] <= '9' &&
      head[5] >= '0' && head[5] <= '9')
    throw InputError{
        "this is a DWG drawing (version " + std::string(head.substr(0, 6)) + "), not a DXF file", 1,
        false};
  // Skips the byte-order mark, which would otherwise stand before the digits of the first group
  // code.
  if (head.starts_with("\xEF\xBB\xBF")) pos_ = 3;
}

// Nothing is detected or checked here: the caller vouches that a pair starts at `pos`, and `line`
// must be the line of its code for positions to come out right.
GroupReader::GroupReader(InputWindow& input, Format format, size_t pos, uint64_t line)
    : in_(input), format_(format), pos_(pos), line_(line) {}

uint64_t GroupReader::endPos() const { return isBinary() ? in_.start() + pos_ : line_; }

// Reading more gives up the bytes before `pos_`, so the unread part then starts at 0. At the end
// of the input the answer is whether what is left suffices.
bool GroupReader::refill(size_t bytes) {
  while (in_.size() - pos_ < bytes) {
    if (!in_.more(pos_)) return in_.size() - pos_ >= bytes;
    pos_ = 0;
  }
  return true;
}

void GroupReader::failTruncated(const Group& group, const char* what) {
  throw InputError{"unexpected end of file in the " + std::string(what) + " of group " +
                       std::to_string(group.code),
                   group.valuePos, isBinary()};
}

void GroupReader::failLongLine(uint64_t line) const {
  throw InputError{"line longer than " + std::to_string(kMaxLineBytes) +
                       " bytes (a DXF line holds one group code or one value)",
                   line, false};
}

void GroupReader::checkLineLengths(const char* base, const char* nl1, const char* nl2,
                                   const char* end) const {
  // A line that has no line end yet is measured up to the end of the input. When both lines are
  // too long the code line is reported, as it comes first.
  const char* codeEnd = nl1 ? nl1 : end;
  bool longCode = static_cast<size_t>(codeEnd - base) > kMaxLineBytes;
  if (longCode || (nl1 && static_cast<size_t>((nl2 ? nl2 : end) - nl1 - 1) > kMaxLineBytes))
    failLongLine(longCode ? line_ : line_ + 1);
}

// Takes the code lines that codeOfLine turned down. The number must fill the whole trimmed line,
// so "12a" is an error. A negative number throws as out of range, which leaves -1 free to mean the
// end of the input.
int GroupReader::codeOfOddLine(const char* base, const char* codeEnd, bool endsLine) const {
  std::string_view codeText = trimmed(std::string_view(base, static_cast<size_t>(codeEnd - base)));
  int code = 0;
  auto [p, ec] = std::from_chars(codeText.data(), codeText.data() + codeText.size(), code);
  if (ec != std::errc() || p != codeText.data() + codeText.size() || codeText.empty()) {
    // A blank last line after the final pair is no pair.
    if (!endsLine && codeText.empty()) return -1;
    throw InputError{"expected a group code, got " + quotedForMessage(codeText), line_, false};
  }
  if (code < 0 || code > kMaxGroupCode)
    throw InputError{"group code " + std::to_string(code) + " is out of range", line_, false};
  return code;
}

bool GroupReader::nextAscii(Group& group) {
  for (;;) {
    // Hot path: both line ends of the pair are in the window.
    const char* base = in_.data() + pos_;
    size_t avail = in_.size() - pos_;
    // Line ends are looked for no further than the line limit: a whole file in memory that has
    // no line end for a gigabyte must fail at the limit without touching every page of it.
    const size_t cap = in_.limitsLines() ? kMaxLineBytes + 1 : SIZE_MAX;
    // The extra byte in the cap lets a line of exactly 67108864 bytes pass, since its line end is
    // the next byte. If none is found with bytes still left over, the line is too long.
    const size_t look1 = std::min(avail, cap);
    const char* nl1 = static_cast<const char*>(std::memchr(base, '\n', look1));
    if (!nl1 && look1 < avail) failLongLine(line_);
    const char* nl2 = nullptr;
    if (nl1) {
      const size_t rest = static_cast<size_t>(base + avail - nl1 - 1);
      const size_t look2 = std::min(rest, cap);
      nl2 = static_cast<const char*>(std::memchr(nl1 + 1, '\n', look2));
      if (!nl2 && look2 < rest) failLongLine(line_ + 1);
    }
    // The pair is not complete in the window, so it is scanned again from its code line once more
    // input is there. The length is checked first, to stop the window growing without limit.
    if (!nl2 && !in_.atEnd()) {
      const size_t longest = nl1 ? static_cast<size_t>(base + avail - nl1 - 1) : avail;
      if (longest > kMaxLineBytes) failLongLine(nl1 ? line_ + 1 : line_);
      in_.more(pos_);
      pos_ = 0;
      continue;
    }
    if (avail == 0) return false;
    const char* end = base + avail;
    // A whole file in memory has no window to outgrow, but must fail where reading it in chunks
    // does.
    if (in_.limitsLines()) checkLineLengths(base, nl1, nl2, end);
    const char* codeEnd = nl1 ? nl1 : end;
    group.binary = false;
    group.realReady = group.intReady = false;
    group.codePos = line_;
    group.valuePos = line_ + 1;
    int code = codeOfLine(base, codeEnd);
    if (code < 0) code = codeOfOddLine(base, codeEnd, nl1 != nullptr);
    // `pos_` has not moved, so a further call ends the same way.
    if (code < 0) return false;
    group.code = code;
    // An empty value is fine if it has a line of its own: "0\n\n" is a pair with empty text, while
    // "0\n" at the end of the input has no value line and fails.
    if (!nl1 || (!nl2 && nl1 + 1 == end)) {
      throw InputError{"unexpected end of file after group code " + std::to_string(code) +
                           ", expected its value",
                       line_, false};
    }
    const char* valueEnd = nl2 ? nl2 : end;
    const char* valueBegin = nl1 + 1;
    // Only the carriage return of a CRLF line end goes; blanks belong to the value and stay.
    if (valueEnd > valueBegin && valueEnd[-1] == '\r') --valueEnd;
    group.text = std::string_view(valueBegin, static_cast<size_t>(valueEnd - valueBegin));
    pos_ = nl2 ? static_cast<size_t>(nl2 + 1 - in_.data()) : in_.size();
    line_ += 2;
    // Comment pairs are dropped after the line count has moved on, so later positions stay right.
    // nextBinary does hand them out.
    if (code == 999) continue;
    return true;
  }
}

bool GroupReader::nextBinary(Group& group) {
  group.binary = true;
  // Running out of bytes is a proper end only here, between two pairs; further on it is an error.
  if (!ensure(1)) return false;
  group.codePos = in_.start() + pos_;
  int code;
  if (format_ == Format::Binary1) {
    code = static_cast<unsigned char>(in_.data()[pos_]);
    if (code == 0xFF) {
      // 1-byte files escape codes above 254 (XDATA) as 0xFF and a 2-byte code.
      if (!ensure(3))
        throw InputError{"unexpected end of file in a group code", group.codePos, true};
      // For example, FF E8 03 is code 0x03E8, or 1000, and takes three bytes.
      code = readU16(in_.data() + pos_ + 1);
      pos_ += 3;
    } else {
      pos_ += 1;
    }
  } else {
    if (!ensure(2)) throw InputError{"unexpected end of file in a group code", group.codePos, true};
    code = readU16(in_.data() + pos_);
    pos_ += 2;
  }
  group.code = code;
  group.valuePos = in_.start() + pos_;
  ValueType type = valueTypeOf(code);
  size_t width = 0;
  switch (type) {
    case ValueType::Unknown:
      // Without a type the length of the value is unknown, and so is the start of the next pair.
      // ASCII needs no such check, as its line ends separate the pairs.
      throw InputError{"binary group code " + std::to_string(code) + " has no known value type",
                       group.codePos, true};
    case ValueType::String: {
      {
        const char* base = in_.data() + pos_;
        const size_t limit = std::min<size_t>(in_.size() - pos_, kShortString);
        const size_t len = shortStringLength(base, limit);
        // A length equal to the limit means that no terminator was found in the part looked at;
        // the loop below then searches the string from its start.
        if (len < limit) {
          group.text = std::string_view(base, len);
          pos_ += len + 1;
          return true;
        }
      }
      // Counts the bytes after `pos_` known to hold no terminator, so each round scans only new
      // ones. Being relative to `pos_`, it stays valid when the window moves.
      size_t searched = 0;
      for (;;) {
        const char* base = in_.data() + pos_;
        size_t span = in_.size() - pos_ - searched;
        // As for ASCII lines: in a whole file, no further than the longest string allowed.
        if (in_.limitsLines()) span = std::min(span, kMaxLineBytes + 1);
        const void* nul = std::memchr(base + searched, '\0', span);
        if (nul) {
          size_t len = static_cast<size_t>(static_cast<const char*>(nul) - base);
          group.text = std::string_view(base, len);
          pos_ += len + 1;
          return true;
        }
        searched += span;
        if (searched > kMaxLineBytes)
          throw InputError{"string value longer than " + std::to_string(kMaxLineBytes) + " bytes",
                           group.valuePos, true};
        if (!ensure(searched + 1)) failTruncated(group, "string value");
      }
    }
    case ValueType::Chunk: {
      if (!ensure(1)) failTruncated(group, "binary chunk");
      // The length byte is read before the second ensure, which may move the window, and the text
      // is taken after it. The length byte is not part of the text: 03 AA BB CC gives three bytes
      // and moves on by four. A length of 0 gives empty text.
      size_t len = static_cast<unsigned char>(in_.data()[pos_]);
      if (!ensure(1 + len)) failTruncated(group, "binary chunk");
      group.text = std::string_view(in_.data() + pos_ + 1, len);
      pos_ += 1 + len;
      return true;
    }
    case ValueType::Real:
      width = 8;
      break;
    case ValueType::Int16:
      width = 2;
      break;
    case ValueType::Int32:
      width = 4;
      break;
    case ValueType::Int64:
      width = 8;
      break;
    case ValueType::Bool:
      width = 1;
      break;
  }
  if (!ensure(width)) failTruncated(group, "value");
  const char* p = in_.data() + pos_;
  // The raw bytes are kept as the text beside the decoded number.
  group.text = std::string_view(p, width);
  switch (type) {
    case ValueType::Real:
      // Copied rather than read through a cast pointer, because values follow each other unpadded
      // and may start at any address.
      std::memcpy(&group.real, p, 8);
      break;
    case ValueType::Int16:
      // The cast restores the sign: FF FF reads as 65535 and becomes -1.
      group.integer = static_cast<int16_t>(readU16(p));
      break;
    case ValueType::Int32: {
      int32_t v;
      std::memcpy(&v, p, 4);
      group.integer = v;
      break;
    }
    case ValueType::Int64:
      std::memcpy(&group.integer, p, 8);
      break;
    case ValueType::Bool:
      // The byte is passed on as it is, from 0 to 255, not reduced to 0 or 1.
      group.integer = static_cast<unsigned char>(*p);
      break;
    // Strings and chunks have returned by now, and unknown types have thrown.
    default:
      break;
  }
  pos_ += width;
  return true;
}

}  // namespace cad::dxf
