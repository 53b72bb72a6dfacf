// WriteObjFile: meshes as Wavefront OBJ text, streamed through a fixed buffer into a file that
// replaces the target atomically.
#include "platform/mosk/obj_file.h"

#include "platform/mfc/replace_file.h"
#include "platform/userbreak/user_break.h"

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

constexpr std::size_t kBufferSize = 1 << 20;
// Room that one record needs at most: "f" and four 20-digit indices, or "v" and three floats.
constexpr std::size_t kMaxRecord = 128;

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

bool IsFinite(const ON_3fPoint& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Checks what OBJ cannot carry before anything is written. `vertex_total`, `face_total` get the
// counts of the header.
bool CheckMeshes(const ON_ClassArray<ON_Mesh>& meshes, const std::string& path,
                 long long& vertex_total, long long& face_total, std::string& error) {
  vertex_total = face_total = 0;
  char text[256];
  for (int m = 0; m < meshes.Count(); ++m) {
    const ON_Mesh& mesh = meshes[m];
    const int vertex_count = mesh.VertexCount();
    for (int v = 0; v < vertex_count; ++v) {
      const ON_3fPoint& p = mesh.m_V[v];
      if (IsFinite(p)) continue;
      std::snprintf(text, sizeof text, "mesh %d, vertex %d: coordinate is not finite (%g, %g, %g)",
                    m + 1, v + 1, static_cast<double>(p.x), static_cast<double>(p.y),
                    static_cast<double>(p.z));
      error = "cannot write " + Quoted(path) + ": " + text;
      return false;
    }
    for (int f = 0; f < mesh.FaceCount(); ++f) {
      for (int index : mesh.m_F[f].vi) {
        if (index >= 0 && index < vertex_count) continue;
        std::snprintf(text, sizeof text,
                      "mesh %d, face %d: vertex index %d out of range (%d vertices)", m + 1, f + 1,
                      index, vertex_count);
        error = "cannot write " + Quoted(path) + ": " + text;
        return false;
      }
    }
    vertex_total += vertex_count;
    face_total += mesh.FaceCount();
  }
  return true;
}

// A file descriptor written through a fixed buffer. The first failure is kept; later writes are
// skipped. A user break counts as a failure (ECANCELED), noticed at each flush (every megabyte).
class BufferedFile {
 public:
  explicit BufferedFile(int fd) : m_fd(fd), m_buffer(new char[kBufferSize]) {}

  // A pointer to at least kMaxRecord free bytes; hand back the end of what was written with Commit.
  char* Space() {
    if (kBufferSize - m_used < kMaxRecord) Flush();
    return m_buffer.get() + m_used;
  }
  void Commit(char* end) { m_used = static_cast<std::size_t>(end - m_buffer.get()); }

  void Write(const std::string& text) {
    for (char c : text) {
      char* p = Space();
      *p++ = c;
      Commit(p);
    }
  }

  // Writes what the buffer holds; false (with the errno kept) on failure.
  bool Flush() {
    const char* p = m_buffer.get();
    std::size_t left = m_used;
    m_used = 0;
    if (m_errno == 0 && UserBreakRaised()) m_errno = ECANCELED;
    while (left > 0 && m_errno == 0) {
      const ssize_t written = ::write(m_fd, p, left);
      if (written < 0) {
        if (errno != EINTR) m_errno = errno;
        continue;
      }
      if (written == 0) m_errno = EIO;
      p += written;
      left -= static_cast<std::size_t>(written);
    }
    return m_errno == 0;
  }

  int Errno() const { return m_errno; }

 private:
  int m_fd;
  std::unique_ptr<char[]> m_buffer;
  std::size_t m_used = 0;
  int m_errno = 0;
};

char* PutFloat(char* p, float value) {
  *p++ = ' ';
  // -0 (from the Y-up turn of a zero z, for one) reads back as 0 anyway; users expect "0".
  if (value == 0.0f) value = 0.0f;
  return std::to_chars(p, p + 32, value).ptr;
}

char* PutIndex(char* p, long long value) {
  *p++ = ' ';
  return std::to_chars(p, p + 24, value).ptr;
}

void WriteMeshes(const ON_ClassArray<ON_Mesh>& meshes, long long vertex_total, long long face_total,
                 BufferedFile& out) {
  char header[256];
  std::snprintf(
      header, sizeof header,
      "# Wavefront OBJ file written by MoskLib80U\n# meshes: %d\n# vertices: %lld\n# faces: %lld\n",
      meshes.Count(), vertex_total, face_total);
  out.Write(header);
  long long first_index = 1;  // OBJ indices are 1-based and count across the whole file
  for (int m = 0; m < meshes.Count() && out.Errno() == 0; ++m) {
    const ON_Mesh& mesh = meshes[m];
    char* p = out.Space();
    std::memcpy(p, "o mesh", 6);
    p = std::to_chars(p + 6, p + 32, m + 1).ptr;
    *p++ = '\n';
    out.Commit(p);
    for (const ON_3fPoint& v : mesh.m_V) {
      p = out.Space();
      *p++ = 'v';
      p = PutFloat(p, v.x);
      p = PutFloat(p, v.y);
      p = PutFloat(p, v.z);
      *p++ = '\n';
      out.Commit(p);
    }
    for (const ON_MeshFace& face : mesh.m_F) {
      p = out.Space();
      *p++ = 'f';
      p = PutIndex(p, first_index + face.vi[0]);
      p = PutIndex(p, first_index + face.vi[1]);
      p = PutIndex(p, first_index + face.vi[2]);
      if (face.IsQuad()) p = PutIndex(p, first_index + face.vi[3]);
      *p++ = '\n';
      out.Commit(p);
    }
    first_index += mesh.VertexCount();
  }
  out.Flush();
}

}  // namespace

bool WriteObjFile(const ON_ClassArray<ON_Mesh>& meshes, const std::string& utf8Path,
                  std::string& error) {
  long long vertex_total = 0, face_total = 0;
  if (!CheckMeshes(meshes, utf8Path, vertex_total, face_total, error)) return false;
  int failure = 0;
  if (ReplaceFileAtomically(
          utf8Path, 0666,
          [&](int fd) {
            BufferedFile out(fd);
            WriteMeshes(meshes, vertex_total, face_total, out);
            failure = out.Errno();
            return failure;
          },
          error))
    return true;
  if (failure == ECANCELED) error = "write to " + Quoted(utf8Path) + " cancelled by the user";
  return false;
}
