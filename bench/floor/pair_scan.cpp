// The pair-scan lower bound: group-code/value pairs split and every number parsed, nothing stored.
#include "bench/floor/lower_bounds.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace cad::bench {
namespace {

// Adds up the numbers of a DXF file without storing any of them. scanPairs picks the binary or the
// ASCII loop from the first bytes, and both work through a ChunkedFile: ensure() tops up the
// buffer, begin() and end() bound the unread bytes, and advanceTo() marks a pair as done. ensure()
// may move the data, so each round fetches its pointers again after calling it.
bool isNumericCode(int c) {
  return (c >= 10 && c <= 99) || (c >= 110 && c <= 179) || (c >= 210 && c <= 239) ||
         (c >= 270 && c <= 299) || (c >= 370 && c <= 389) || (c >= 400 && c <= 409) ||
         (c >= 420 && c <= 469) || (c >= 1010 && c <= 1071);
}

// Bytes of a binary value by group code: 0 for a NUL-terminated string, -1 for a length-prefixed
// chunk.
int binaryWidth(int c) {
  if ((c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) ||
      (c >= 460 && c <= 469) || (c >= 1010 && c <= 1059))
    return 8;
  if ((c >= 160 && c <= 169) || (c >= 450 && c <= 459)) return 8;
  if ((c >= 60 && c <= 79) || (c >= 170 && c <= 179) || (c >= 270 && c <= 289) ||
      (c >= 370 && c <= 389) || (c >= 400 && c <= 409) || (c >= 1060 && c <= 1070))
    return 2;
  if ((c >= 90 && c <= 99) || (c >= 420 && c <= 429) || (c >= 440 && c <= 449) || c == 1071)
    return 4;
  if (c >= 290 && c <= 299) return 1;
  if ((c >= 310 && c <= 319) || c == 1004) return -1;
  return 0;
}

// Owns the descriptor and an 8 MiB buffer whose unread part runs from pos_ up to have_.
class ChunkedFile {
 public:
  explicit ChunkedFile(const std::string& path)
      : path_(path), fd_(::open(path.c_str(), O_RDONLY)), buf_(8u << 20) {
    if (fd_ < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  }
  ~ChunkedFile() { ::close(fd_); }
  ChunkedFile(const ChunkedFile&) = delete;
  ChunkedFile& operator=(const ChunkedFile&) = delete;

  // Keeps at least `want` bytes after pos in the buffer unless the file ends first.
  void ensure(size_t want) {
    // Mostly returns here, so the tail is moved only about once per buffer. After the end of the
    // file fewer than `want` bytes may remain, and the callers have to check for that.
    if (eof_ || have_ - pos_ >= want) return;
    std::memmove(buf_.data(), buf_.data() + pos_, have_ - pos_);
    have_ -= pos_;
    pos_ = 0;
    // Fills the whole buffer, not just `want` bytes, as one read may return less than asked.
    while (have_ < buf_.size()) {
      const ssize_t n = ::read(fd_, buf_.data() + have_, buf_.size() - have_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw std::runtime_error("cannot read " + path_ + ": " + std::strerror(errno));
      if (n == 0) {
        eof_ = true;
        break;
      }
      have_ += static_cast<size_t>(n);
    }
  }
  const char* begin() const { return buf_.data() + pos_; }
  const char* end() const { return buf_.data() + have_; }
  // p must come from the current begin() to end() range, not from before the last ensure().
  void advanceTo(const char* p) { pos_ = static_cast<size_t>(p - buf_.data()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_;
  std::vector<char> buf_;
  size_t have_ = 0, pos_ = 0;
  bool eof_ = false;
};

constexpr size_t kLookahead = 1 << 16;  // longer than any pair the scan must see whole
constexpr char kSentinel[] = "AutoCAD Binary DXF\r\n\x1a";

double scanBinary(ChunkedFile& in) {
  // The 21 characters of kSentinel and the NUL after them.
  in.advanceTo(in.begin() + 22);
  in.ensure(kLookahead);
  // The first pair is 0/"SECTION": 00 'S' with 1-byte codes, 00 00 'S' with 2-byte codes.
  const bool oneByte = in.end() - in.begin() >= 2 && in.begin()[1] == 'S';
  double sum = 0;
  for (;;) {
    in.ensure(kLookahead);
    const char* p = in.begin();
    const char* end = in.end();
    // The file may end only here, between two pairs; an end inside a pair throws below.
    if (p == end) break;
    int code;
    if (oneByte && static_cast<unsigned char>(*p) != 0xFF) {
      code = static_cast<unsigned char>(*p++);
    } else {
      // In files with 1-byte codes, 0xFF announces a 2-byte code: FF E9 03 is 1001 on a
      // little-endian machine.
      if (oneByte) ++p;
      if (end - p < 2) throw std::runtime_error(in.path() + ": truncated group code");
      uint16_t c;
      std::memcpy(&c, p, 2);
      code = c;
      p += 2;
    }
    const int width = binaryWidth(code);
    if (width == 0) {
      const char* nul = static_cast<const char*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
      if (!nul) throw std::runtime_error(in.path() + ": string without its end");
      p = nul + 1;
    } else if (width < 0) {
      if (p == end) throw std::runtime_error(in.path() + ": truncated chunk");
      // One length byte, then that many bytes: a length of 3 moves on by 4.
      p += 1 + static_cast<unsigned char>(*p);
    } else {
      if (end - p < width)
        throw std::runtime_error(in.path() + ": truncated value of group " + std::to_string(code));
      if (width == 8) {
        double d;
        std::memcpy(&d, p, 8);
        sum += d;
      } else {
        // Integers add only their first byte; the sum is a checksum, not a total.
        sum += static_cast<unsigned char>(*p);
      }
      p += width;
    }
    in.advanceTo(p);
  }
  return sum;
}

double scanAscii(ChunkedFile& in) {
  double sum = 0;
  for (;;) {
    in.ensure(kLookahead);
    const char* line = in.begin();
    const char* end = in.end();
    const char* nl1 =
        static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
    // No newline is left, so there is no further pair; this also ends the loop on an empty rest.
    if (!nl1) break;
    const char* nl2 =
        static_cast<const char*>(std::memchr(nl1 + 1, '\n', static_cast<size_t>(end - nl1 - 1)));
    if (!nl2) nl2 = end;
    // from_chars does not accept leading blanks, which pad short group codes.
    const char* c = line;
    while (*c == ' ') ++c;
    // Stays 0 if the line holds no number, and 0 is not a numeric code, so the value is skipped.
    int code = 0;
    std::from_chars(c, nl1, code);
    if (isNumericCode(code)) {
      const char* v = nl1 + 1;
      while (*v == ' ') ++v;
      double d = 0;
      std::from_chars(v, nl2, d);
      sum += d;
    }
    // A last value without a newline leaves the position at the end, not one past it, so the next
    // round finds nothing and stops.
    in.advanceTo(nl2 == end ? end : nl2 + 1);
  }
  return sum;
}

}  // namespace

double scanPairs(const std::string& path) {
  ChunkedFile in(path);
  in.ensure(kLookahead);
  // A file shorter than 22 bytes counts as ASCII, so scanBinary can step over the sentinel without
  // a check of its own.
  const bool binary = in.end() - in.begin() >= 22 && std::memcmp(in.begin(), kSentinel, 21) == 0;
  return binary ? scanBinary(in) : scanAscii(in);
}

}  // namespace cad::bench
