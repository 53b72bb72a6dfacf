// Deterministic 3DFACE drawings and the pair-scan lower-bound loop of the DXF reader benchmark.
#include "bench/dxf/dxf_generate.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace cad::bench {
namespace {

// splitmix64: the same coordinates on every run and machine.
uint64_t mix(uint64_t x) {
  // The additions and multiplications wrap modulo 2^64, which unsigned arithmetic defines, so
  // neighbouring seeds give unrelated results without any stored state.
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Keeps the top 53 bits of the hash, as many as a double holds exactly, and divides by 2^53 for a
// fraction in [0, 1). That is scaled to [-10000, 10000): a fraction of 0.75 gives 5000.
double coordinate(uint64_t seed) {
  return static_cast<double>(mix(seed) >> 11) / static_cast<double>(1ull << 53) * 20000.0 - 10000.0;
}

// Collects output in memory and hands it to stdio in blocks of about 1 MiB. The destructor only
// closes the file, so finish() has to be called for the last block to reach it.
class Writer {
 public:
  explicit Writer(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
    if (!file_) throw std::runtime_error("cannot write " + path);
    buffer_.reserve(1 << 20);
  }
  ~Writer() {
    if (file_) std::fclose(file_);
  }
  // Puts the code right-aligned in three columns on one line and the value on the next: code 0
  // with SECTION becomes two spaces, "0", a newline, "SECTION" and a newline.
  void pair(int code, std::string_view value) {
    char c[8];
    int n = std::snprintf(c, sizeof c, "%3d\n", code);
    put(c, static_cast<size_t>(n));
    put(value.data(), value.size());
    put("\n", 1);
  }
  // to_chars without a precision gives the shortest text that reads back as the same double, at
  // most 24 characters, so 32 are enough.
  void pair(int code, double value) {
    char v[32];
    auto [p, ec] = std::to_chars(v, v + sizeof v, value);
    pair(code, std::string_view(v, static_cast<size_t>(p - v)));
  }
  // Two bytes in the machine's own byte order; scanPairs copies them back the same way.
  void binaryCode(int code) {
    uint16_t c = static_cast<uint16_t>(code);
    put(reinterpret_cast<const char*>(&c), 2);
  }
  void binaryString(int code, std::string_view value) {
    binaryCode(code);
    put(value.data(), value.size());
    // The one byte put here is the terminating NUL of the empty literal, which ends the string in
    // the file.
    put("", 1);
  }
  void binaryReal(int code, double value) {
    binaryCode(code);
    put(reinterpret_cast<const char*>(&value), 8);
  }
  void binaryInt16(int code, int16_t value) {
    binaryCode(code);
    put(reinterpret_cast<const char*>(&value), 2);
  }
  // The size is tested after the append, so the buffer may pass 1 MiB by one item before it is
  // written.
  void put(const char* p, size_t n) {
    buffer_.insert(buffer_.end(), p, p + n);
    if (buffer_.size() >= (1u << 20)) flush();
  }
  // Writes what is left in the buffer and returns the size of the whole file. Nothing can be put
  // afterwards.
  uint64_t finish() {
    flush();
    if (std::fclose(file_) != 0) throw std::runtime_error("cannot finish the file");
    file_ = nullptr;
    return written_;
  }

 private:
  // A short fwrite counts as a failure. The size is added only after the block was accepted, and
  // clear() keeps the capacity for the next block.
  void flush() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
      throw std::runtime_error("cannot write the file");
    written_ += buffer_.size();
    buffer_.clear();
  }
  std::FILE* file_;
  std::vector<char> buffer_;
  uint64_t written_ = 0;
};

// Lower-case digits without a prefix: 0x100 gives "100". A 64-bit value needs at most 16 digits.
std::string hex(uint64_t v) {
  char b[17];
  auto [p, ec] = std::to_chars(b, b + sizeof b, v, 16);
  return std::string(b, p);
}

}  // namespace

const char* flavourName(DxfFlavour flavour) {
  switch (flavour) {
    case DxfFlavour::AsciiR12: return "ascii_r12";
    case DxfFlavour::AsciiR2018: return "ascii_r2018";
    case DxfFlavour::BinaryR2018: return "binary_r2018";
  }
  return "?";
}

// The binary flavour has its own branch and returns from it; the two ASCII flavours share the code
// below. A face's coordinates depend only on its index, so all flavours describe the same
// geometry, apart from the digits R12 drops.
uint64_t writeFaceDrawing(const std::string& path, DxfFlavour flavour, int64_t faces) {
  Writer w(path);
  const bool r12 = flavour == DxfFlavour::AsciiR12;
  if (flavour == DxfFlavour::BinaryR2018) {
    // The length is explicit because the sentinel's last byte is a NUL that strlen would leave
    // out: 18 letters and spaces, CR, LF, 0x1A and NUL make 22.
    w.put("AutoCAD Binary DXF\r\n\x1a\0", 22);
    w.binaryString(0, "SECTION");
    w.binaryString(2, "HEADER");
    w.binaryString(9, "$ACADVER");
    w.binaryString(1, "AC1032");
    w.binaryString(0, "ENDSEC");
    w.binaryString(0, "SECTION");
    w.binaryString(2, "ENTITIES");
    for (int64_t i = 0; i < faces; ++i) {
      w.binaryString(0, "3DFACE");
      // Handles count up from 0x100, so no face gets 1F, the value written for group 330.
      w.binaryString(5, hex(0x100 + static_cast<uint64_t>(i)));
      w.binaryString(330, "1F");
      w.binaryString(100, "AcDbEntity");
      w.binaryString(8, "0");
      w.binaryString(100, "AcDbFace");
      // The group code holds the corner in its units and the axis in its tens: corner 2, y is 10 +
      // 2 + 10 = 22. Each face takes twelve seeds of its own: face 1, corner 2, y uses 12 + 6 + 1
      // = 19.
      for (int k = 0; k < 4; ++k)
        for (int axis = 0; axis < 3; ++axis)
          w.binaryReal(10 + k + 10 * axis, coordinate(static_cast<uint64_t>(i) * 12 + k * 3 + axis));
      w.binaryInt16(70, 0);
    }
    w.binaryString(0, "ENDSEC");
    w.binaryString(0, "EOF");
    return w.finish();
  }
  w.pair(0, "SECTION");
  w.pair(2, "HEADER");
  w.pair(9, "$ACADVER");
  w.pair(1, r12 ? "AC1009" : "AC1032");
  w.pair(9, "$DWGCODEPAGE");
  w.pair(3, "ANSI_1252");
  w.pair(0, "ENDSEC");
  w.pair(0, "SECTION");
  w.pair(2, "ENTITIES");
  for (int64_t i = 0; i < faces; ++i) {
    w.pair(0, "3DFACE");
    // The R12 text has neither handles nor the 330 and 100 groups.
    if (!r12) {
      w.pair(5, hex(0x100 + static_cast<uint64_t>(i)));
      w.pair(330, "1F");
      w.pair(100, "AcDbEntity");
    }
    w.pair(8, "0");
    if (!r12) w.pair(100, "AcDbFace");
    for (int k = 0; k < 4; ++k)
      for (int axis = 0; axis < 3; ++axis) {
        double c = coordinate(static_cast<uint64_t>(i) * 12 + k * 3 + axis);
        // R12 writers print fewer digits; R2018 writers the shortest round-trip text.
        if (r12) {
          char v[32];
          int n = std::snprintf(v, sizeof v, "%.6f", c);
          w.pair(10 + k + 10 * axis, std::string_view(v, static_cast<size_t>(n)));
        } else {
          w.pair(10 + k + 10 * axis, c);
        }
      }
    w.pair(70, "0");
  }
  w.pair(0, "ENDSEC");
  w.pair(0, "EOF");
  return w.finish();
}

namespace {

// In the drawings written above, this selects the coordinates (10 to 33) and group 70; names,
// handles and layers are skipped unparsed.
bool isNumericCode(int c) {
  return (c >= 10 && c <= 99) || (c >= 110 && c <= 179) || (c >= 210 && c <= 239) ||
         (c >= 270 && c <= 299) || (c >= 370 && c <= 389) || (c >= 400 && c <= 409) ||
         (c >= 420 && c <= 469) || (c >= 1010 && c <= 1071);
}

int binaryWidth(int c) {
  if ((c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) || (c >= 160 && c <= 169)) return 8;
  if ((c >= 60 && c <= 79) || (c >= 170 && c <= 179) || (c >= 270 && c <= 289) || (c >= 370 && c <= 389)) return 2;
  if (c >= 90 && c <= 99) return 4;
  if (c >= 290 && c <= 299) return 1;
  return 0;  // strings
}

}  // namespace

double scanPairs(const std::string& path, bool binary) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  std::vector<char> buf(8u << 20);
  // The unread bytes are those from pos up to have.
  size_t have = 0, pos = 0;
  bool eof = false;
  double sum = 0;
  // Moves the unread tail to the front, so that a pair cut by the end of a chunk becomes whole,
  // then reads until the buffer is full or the file ends. One read may return less than asked,
  // hence the loop.
  auto refill = [&] {
    std::memmove(buf.data(), buf.data() + pos, have - pos);
    have -= pos;
    pos = 0;
    while (have < buf.size()) {
      ssize_t n = ::read(fd, buf.data() + have, buf.size() - have);
      if (n < 0) throw std::runtime_error("cannot read " + path);
      if (n == 0) {
        eof = true;
        break;
      }
      have += static_cast<size_t>(n);
    }
  };
  refill();
  // Steps over the 22-byte sentinel.
  if (binary) pos = 22;
  for (;;) {
    // Topping up below 64 KiB keeps every shorter pair whole in the buffer for the code below.
    if (!eof && have - pos < (1u << 16)) refill();
    if (pos >= have) break;
    if (binary) {
      uint16_t code;
      std::memcpy(&code, buf.data() + pos, 2);
      pos += 2;
      int width = binaryWidth(code);
      if (width == 8) {
        double d;
        std::memcpy(&d, buf.data() + pos, 8);
        sum += d;
      }
      if (width == 0) {
        const char* nul = static_cast<const char*>(std::memchr(buf.data() + pos, 0, have - pos));
        pos = static_cast<size_t>(nul - buf.data()) + 1;
      } else {
        pos += static_cast<size_t>(width);
      }
      continue;
    }
    const char* line = buf.data() + pos;
    const char* end = buf.data() + have;
    const char* nl1 = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
    if (!nl1) break;
    const char* nl2 = static_cast<const char*>(std::memchr(nl1 + 1, '\n', static_cast<size_t>(end - nl1 - 1)));
    // The last value may lack its newline. pos then ends one past have, which the test at the top
    // of the loop also takes as the end.
    if (!nl2) nl2 = end;
    // from_chars does not skip blanks, and codes below 100 are padded with them.
    const char* c = line;
    while (*c == ' ') ++c;
    int code = 0;
    std::from_chars(c, nl1, code);
    if (isNumericCode(code)) {
      const char* v = nl1 + 1;
      while (*v == ' ') ++v;
      double d = 0;
      std::from_chars(v, nl2, d);
      sum += d;
    }
    pos = static_cast<size_t>(nl2 - buf.data()) + 1;
  }
  ::close(fd);
  return sum;
}

}  // namespace cad::bench
