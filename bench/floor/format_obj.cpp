// The format-and-write lower bound: an OBJ file of a given shape from std::to_chars and write(2).
#include "bench/floor/lower_bounds.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace cad::bench {
namespace {

// Formats an OBJ file line by line into one buffer and passes it to write(2) in large blocks. For
// each line formatObj takes a pointer from space(), formats there and hands the new end to
// commit(); close() writes the rest and yields the size. Coordinates come from a running seed, so
// the same shape gives the same file.
constexpr size_t kBuffer = 1 << 20;
constexpr size_t kMaxLine = 128;

float coordinate(uint64_t i) {
  i += 0x9E3779B97F4A7C15ull;
  i = (i ^ (i >> 30)) * 0xBF58476D1CE4E5B9ull;
  i = (i ^ (i >> 27)) * 0x94D049BB133111EBull;
  i ^= i >> 31;
  return static_cast<float>(
      static_cast<double>(i >> 11) / static_cast<double>(1ull << 53) * 20000.0 - 10000.0);
}

class Output {
 public:
  explicit Output(const std::string& path)
      : path_(path),
        fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)),
        buf_(new char[kBuffer]) {
    if (fd_ < 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
  }
  ~Output() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The object owns the descriptor; a copy would close it a second time.
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // The pointer is good for one line only, since the next call may flush and start again at the
  // front of the buffer.
  char* space() {
    if (kBuffer - used_ < kMaxLine) flush();
    return buf_.get() + used_;
  }
  void commit(char* end) { used_ = static_cast<size_t>(end - buf_.get()); }
  // write may take only part of the data, so the loop moves on by what was taken. An interrupted
  // call is repeated, and a result of 0 is reported as an I/O error.
  void flush() {
    const char* p = buf_.get();
    while (used_ > 0) {
      const ssize_t n = ::write(fd_, p, used_);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        throw std::runtime_error("cannot write " + path_ + ": " +
                                 std::strerror(n < 0 ? errno : EIO));
      p += n;
      used_ -= static_cast<size_t>(n);
      written_ += static_cast<uint64_t>(n);
    }
  }
  uint64_t close() {
    flush();
    const int fd = fd_;
    // Cleared before closing, so the destructor does not close it again when the error below is
    // thrown.
    fd_ = -1;
    if (::close(fd) != 0)
      throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
    return written_;
  }

 private:
  std::string path_;
  int fd_;
  std::unique_ptr<char[]> buf_;
  size_t used_ = 0;
  uint64_t written_ = 0;
};

// Mesh m's share of `total` spread over `parts`.
int64_t share(int64_t total, int64_t parts, int64_t m) {
  // The first parts take the remainder: 10 over 3 gives 4, 3, 3.
  return total / parts + (m < total % parts ? 1 : 0);
}

}  // namespace

uint64_t formatObj(const std::string& path, const ObjShape& shape) {
  Output out(path);
  char* p = out.space();
  p += std::snprintf(p, kMaxLine, "# meshes: %lld\n# vertices: %lld\n# faces: %lld\n",
                     static_cast<long long>(shape.meshes), static_cast<long long>(shape.vertices),
                     static_cast<long long>(shape.triangles + shape.quads));
  out.commit(p);
  const int64_t faces = shape.triangles + shape.quads;
  // OBJ numbers vertices from 1 through the whole file, so first carries on from mesh to mesh.
  int64_t first = 1, face = 0, trianglesSoFar = 0;
  uint64_t seed = 0;
  for (int64_t m = 0; m < shape.meshes; ++m) {
    const int64_t nv = share(shape.vertices, shape.meshes, m);
    const int64_t nf = share(faces, shape.meshes, m);
    p = out.space();
    std::memcpy(p, "o mesh", 6);
    p = std::to_chars(p + 6, p + 32, m + 1).ptr;
    *p++ = '\n';
    out.commit(p);
    for (int64_t v = 0; v < nv; ++v) {
      p = out.space();
      *p++ = 'v';
      for (int axis = 0; axis < 3; ++axis) {
        *p++ = ' ';
        p = std::to_chars(p, p + 32, coordinate(seed++)).ptr;
      }
      *p++ = '\n';
      out.commit(p);
    }
    for (int64_t f = 0; f < nf; ++f, ++face) {
      // Triangles spread evenly among the quads.
      const bool triangle = faces > 0 && (face + 1) * shape.triangles / faces > trianglesSoFar;
      // With 2 triangles among 4 faces the quotient runs 0, 1, 1, 2, which gives quad, triangle,
      // quad, triangle.
      if (triangle) ++trianglesSoFar;
      p = out.space();
      *p++ = 'f';
      for (int k = 0; k < (triangle ? 3 : 4); ++k) {
        *p++ = ' ';
        // Corners wrap within the mesh's own vertices: with first = 5, nv = 4 and f = 2 a quad is
        // 7 8 5 6.
        p = std::to_chars(p, p + 24, first + (nv > 0 ? (f + k) % nv : 0)).ptr;
      }
      *p++ = '\n';
      out.commit(p);
    }
    first += nv;
  }
  return out.close();
}

}  // namespace cad::bench
