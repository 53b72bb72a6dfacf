// WriteObjFile: meshes as Wavefront OBJ text, formatted in chunks on worker threads and written in
// order into a file that replaces the target atomically.
#include "platform/mosk/obj_file.h"

#include "platform/mfc/replace_file.h"
#include "platform/threads/produce_in_order.h"
#include "platform/threads/worker_threads.h"
#include "platform/userbreak/user_break.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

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

// Writes all of `size` bytes; 0, or the errno value of the failure.
int WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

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

// The text after the header is a sequence of records (lines): per mesh its "o" line, its vertices
// and its faces. It is cut into chunks of kChunkRecords records, formatted on worker threads and
// written in order; the cut depends on the meshes only, so the bytes do not depend on the thread
// count.
constexpr long long kChunkRecords = kObjChunkRecords;
constexpr std::size_t kChunkCapacity = kChunkRecords * kMaxRecord;

// Where a chunk's first record is: record `record` of mesh `mesh` (0 is its "o" line, 1 to V its
// vertices, V + 1 to V + F its faces), whose vertex 0 has the file index `first_index`.
struct ChunkStart {
  int mesh;
  long long record;
  long long first_index;
};

std::vector<ChunkStart> PlanChunks(const ON_ClassArray<ON_Mesh>& meshes) {
  std::vector<ChunkStart> chunks;
  long long first_index = 1;  // OBJ indices are 1-based and count across the whole file
  long long room = 0;         // records left in the last chunk
  for (int m = 0; m < meshes.Count(); ++m) {
    const ON_Mesh& mesh = meshes[m];
    const long long records = 1LL + mesh.VertexCount() + mesh.FaceCount();
    for (long long r = 0; r < records;) {
      if (room == 0) {
        chunks.push_back({m, r, first_index});
        room = kChunkRecords;
      }
      const long long taken = std::min(room, records - r);
      r += taken;
      room -= taken;
    }
    first_index += mesh.VertexCount();
  }
  return chunks;
}

// Formats `count` records from `start` into `p` (room for count * kMaxRecord bytes); returns the
// end of the text.
char* FormatChunk(const ON_ClassArray<ON_Mesh>& meshes, const ChunkStart& start, long long count,
                  char* p) {
  int m = start.mesh;
  long long r = start.record;
  long long first_index = start.first_index;
  while (count > 0) {
    const ON_Mesh& mesh = meshes[m];
    const long long vertex_count = mesh.VertexCount();
    const long long face_count = mesh.FaceCount();
    if (r == 0) {
      std::memcpy(p, "o mesh", 6);
      p = std::to_chars(p + 6, p + 32, m + 1).ptr;
      *p++ = '\n';
      r = 1;
      --count;
    }
    const long long vertex_end = std::min(vertex_count + 1, r + count);
    for (; r < vertex_end; ++r, --count) {
      const ON_3fPoint& v = mesh.m_V[static_cast<int>(r - 1)];
      *p++ = 'v';
      p = PutFloat(p, v.x);
      p = PutFloat(p, v.y);
      p = PutFloat(p, v.z);
      *p++ = '\n';
    }
    const long long face_end = std::min(vertex_count + face_count + 1, r + count);
    for (; r < face_end; ++r, --count) {
      const ON_MeshFace& face = mesh.m_F[static_cast<int>(r - 1 - vertex_count)];
      *p++ = 'f';
      p = PutIndex(p, first_index + face.vi[0]);
      p = PutIndex(p, first_index + face.vi[1]);
      p = PutIndex(p, first_index + face.vi[2]);
      if (face.IsQuad()) p = PutIndex(p, first_index + face.vi[3]);
      *p++ = '\n';
    }
    if (r == vertex_count + face_count + 1) {
      first_index += vertex_count;
      ++m;
      r = 0;
    }
  }
  return p;
}

// Writes the whole text to `fd`: the header, then the chunks, formatted on GetWorkerThreadCount()
// threads into one buffer per slot of a window twice that size and written in order by this
// thread. 0, or the errno value of the first failed write (after which nothing more is written).
// A user break counts as a failure (ECANCELED), noticed before the header and each chunk is
// written.
int WriteMeshes(const ON_ClassArray<ON_Mesh>& meshes, long long vertex_total, long long face_total,
                int fd) {
  char header[256];
  const int header_size = std::snprintf(
      header, sizeof header,
      "# Wavefront OBJ file written by MoskLib80U\n# meshes: %d\n# vertices: %lld\n# faces: %lld\n",
      meshes.Count(), vertex_total, face_total);
  if (UserBreakRaised()) return ECANCELED;
  if (const int failure = WriteAll(fd, header, static_cast<std::size_t>(header_size)))
    return failure;

  const std::vector<ChunkStart> chunks = PlanChunks(meshes);
  const long long record_total = meshes.Count() + vertex_total + face_total;
  const int threads = GetWorkerThreadCount();
  const std::size_t slot_count = std::max<std::size_t>(
      1, std::min(chunks.size(), static_cast<std::size_t>(threads > 1 ? 2 * threads : 1)));
  std::vector<std::unique_ptr<char[]>> buffers(slot_count);
  std::vector<std::size_t> sizes(slot_count);
  int failure = 0;
  ProduceInOrder(
      chunks.size(), threads, slot_count,
      [&](std::size_t chunk, std::size_t slot) {
        if (!buffers[slot]) buffers[slot].reset(new char[kChunkCapacity]);
        const long long count =
            std::min(kChunkRecords, record_total - static_cast<long long>(chunk) * kChunkRecords);
        sizes[slot] = static_cast<std::size_t>(
            FormatChunk(meshes, chunks[chunk], count, buffers[slot].get()) - buffers[slot].get());
      },
      [&](std::size_t, std::size_t slot) {
        failure = UserBreakRaised() ? ECANCELED : WriteAll(fd, buffers[slot].get(), sizes[slot]);
        return failure == 0;
      });
  return failure;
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
            failure = WriteMeshes(meshes, vertex_total, face_total, fd);
            return failure;
          },
          error))
    return true;
  if (failure == ECANCELED) error = "write to " + Quoted(utf8Path) + " cancelled by the user";
  return false;
}
