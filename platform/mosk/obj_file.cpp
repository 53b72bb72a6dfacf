// WriteObjFile: meshes as Wavefront OBJ text, formatted in chunks on worker threads and written in
// order into a file that replaces the target atomically.
#include "platform/mosk/obj_file.h"

#include "platform/files/replace_file.h"
#include "platform/mosk/obj_assembly.h"
#include "platform/mosk/obj_records.h"
#include "platform/text/quoted.h"
#include "platform/threads/produce_in_order.h"
#include "platform/threads/worker_threads.h"
#include "platform/userbreak/progress.h"
#include "platform/userbreak/user_break.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Room that one record needs at most: "f" and four 20-digit indices, or "v" and three floats.
constexpr std::size_t kMaxRecord = 128;

bool IsFinite(const ON_3fPoint& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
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
// and its faces. It is cut into chunks of at most kChunkRecords records, formatted on worker
// threads and written in order. The cut depends on the meshes alone (a chunk also ends where a
// range of kRangeMeshes meshes does, since ranges are checked and cut on their own), so the bytes
// do not depend on the thread count.
constexpr long long kChunkRecords = kObjChunkRecords;
constexpr std::size_t kChunkCapacity = kChunkRecords * kMaxRecord;
constexpr int kRangeMeshes = 8192;
constexpr off_t kFirstWritebackBytes = kObjFirstWritebackBytes;
constexpr off_t kLargestWritebackBytes = kObjWritebackBytes;

// The number of results alive at once: one for each thread at work, one being written and one
// ready after it. Each one is memory on top of the meshes, so no more than that.
std::size_t SlotCount(std::size_t items, int threads) {
  const std::size_t wanted = threads > 1 ? static_cast<std::size_t>(threads) + 2 : 1;
  return std::max<std::size_t>(1, std::min(items, wanted));
}

// What checking and cutting a range of meshes gave.
struct MeshRange {
  long long vertices = 0;
  long long faces = 0;
  std::vector<ObjChunk> chunks;  // first_index counted from the range's first vertex, as 0
  std::string error;             // the first fault, empty when there is none
};

// Checks meshes [begin, end) for what OBJ cannot carry (a coordinate that is not finite, a face
// index outside its mesh's vertices), counts them and cuts them into chunks.
void CheckRange(const ON_ClassArray<ON_Mesh>& meshes, int begin, int end, const std::string& path,
                MeshRange& range) {
  range = MeshRange();
  char text[256];
  long long room = 0;  // records left in the last chunk
  for (int m = begin; m < end; ++m) {
    const ON_Mesh& mesh = meshes[m];
    const int vertex_count = mesh.VertexCount();
    for (int v = 0; v < vertex_count; ++v) {
      const ON_3fPoint& p = mesh.m_V[v];
      if (IsFinite(p)) continue;
      std::snprintf(text, sizeof text, "mesh %d, vertex %d: coordinate is not finite (%g, %g, %g)",
                    m + 1, v + 1, static_cast<double>(p.x), static_cast<double>(p.y),
                    static_cast<double>(p.z));
      range.error = "cannot write " + Quoted(path) + ": " + text;
      return;
    }
    for (int f = 0; f < mesh.FaceCount(); ++f) {
      for (int index : mesh.m_F[f].vi) {
        if (index >= 0 && index < vertex_count) continue;
        std::snprintf(text, sizeof text,
                      "mesh %d, face %d: vertex index %d out of range (%d vertices)", m + 1, f + 1,
                      index, vertex_count);
        range.error = "cannot write " + Quoted(path) + ": " + text;
        return;
      }
    }
    const long long records = 1LL + vertex_count + mesh.FaceCount();
    for (long long r = 0; r < records;) {
      if (room == 0) {
        range.chunks.push_back({m, r, range.vertices, 0});
        room = kChunkRecords;
      }
      const long long taken = std::min(room, records - r);
      range.chunks.back().count += taken;
      r += taken;
      room -= taken;
    }
    range.vertices += vertex_count;
    range.faces += mesh.FaceCount();
  }
}

}  // namespace

bool PlanObjRecords(const ON_ClassArray<ON_Mesh>& meshes, const std::string& path, int threads,
                    long long first_index, ObjRecordPlan& plan, std::string& error) {
  plan = ObjRecordPlan();
  long long& vertex_total = plan.vertices;
  long long& face_total = plan.faces;
  std::vector<ObjChunk>& chunks = plan.chunks;
  const std::size_t range_count =
      (static_cast<std::size_t>(meshes.Count()) + kRangeMeshes - 1) / kRangeMeshes;
  std::vector<MeshRange> ranges(SlotCount(range_count, threads));
  return ProduceInOrder(
      range_count, threads, ranges.size(),
      [&](std::size_t item, std::size_t slot) {
        const int begin = static_cast<int>(item) * kRangeMeshes;
        CheckRange(meshes, begin, std::min(meshes.Count(), begin + kRangeMeshes), path,
                   ranges[slot]);
      },
      [&](std::size_t, std::size_t slot) {
        const MeshRange& range = ranges[slot];
        if (!range.error.empty()) {
          error = range.error;
          return false;
        }
        // OBJ indices are 1-based and count across the whole file.
        for (ObjChunk chunk : range.chunks) {
          chunk.first_index += first_index + vertex_total;
          chunks.push_back(chunk);
        }
        vertex_total += range.vertices;
        face_total += range.faces;
        return true;
      });
}

namespace {

// Formats the chunk's records into `p` (room for count * kMaxRecord bytes); returns the end of the
// text. Mesh m is named "mesh<first_mesh_number + m>".
char* FormatChunk(const ON_ClassArray<ON_Mesh>& meshes, const ObjChunk& chunk,
                  int first_mesh_number, char* p) {
  int m = chunk.mesh;
  long long r = chunk.record;
  long long first_index = chunk.first_index;
  long long count = chunk.count;
  while (count > 0) {
    const ON_Mesh& mesh = meshes[m];
    const long long vertex_count = mesh.VertexCount();
    const long long face_count = mesh.FaceCount();
    if (r == 0) {
      std::memcpy(p, "o mesh", 6);
      p = std::to_chars(p + 6, p + 32, static_cast<long long>(m) + first_mesh_number).ptr;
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

}  // namespace

void StartObjWriteback(int fd, ObjWriteback& writeback) {
  off_t started = writeback.started.load(std::memory_order_relaxed);
  const off_t written = writeback.written.load(std::memory_order_relaxed);
  const off_t step = std::clamp<off_t>(started / 2, kFirstWritebackBytes, kLargestWritebackBytes);
  if (written - started < step) return;
  // Should two threads see the same step, one of them starts it.
  if (!writeback.started.compare_exchange_strong(started, written, std::memory_order_relaxed))
    return;
  (void)::sync_file_range(fd, started, written - started, SYNC_FILE_RANGE_WRITE);
}

int WriteObjRecords(const ON_ClassArray<ON_Mesh>& meshes, const ObjRecordPlan& plan,
                    int first_mesh_number, int threads, int fd, ObjWriteback& writeback) {
  const std::vector<ObjChunk>& chunks = plan.chunks;
  const std::size_t slot_count = SlotCount(chunks.size(), threads);
  std::vector<std::unique_ptr<char[]>> buffers(slot_count);
  std::vector<std::size_t> sizes(slot_count);
  int failure = 0;
  ProduceInOrder(
      chunks.size(), threads, slot_count,
      [&](std::size_t chunk, std::size_t slot) {
        StartObjWriteback(fd, writeback);
        if (!buffers[slot]) buffers[slot].reset(new char[kChunkCapacity]);
        char* const begin = buffers[slot].get();
        sizes[slot] = static_cast<std::size_t>(
            FormatChunk(meshes, chunks[chunk], first_mesh_number, begin) - begin);
      },
      [&](std::size_t chunk, std::size_t slot) {
        failure = UserBreakRaised()
                      ? ECANCELED
                      : WriteAll(fd, std::string_view(buffers[slot].get(), sizes[slot]));
        if (failure == 0) {
          writeback.written.fetch_add(static_cast<off_t>(sizes[slot]), std::memory_order_relaxed);
          ReportProgress(ProgressKind::Writing, chunk + 1, chunks.size());
          // With no chunk left to start, no formatting thread would start the writeback.
          if (chunk + slot_count >= chunks.size()) StartObjWriteback(fd, writeback);
        }
        return failure == 0;
      });
  return failure;
}

namespace {

// Writes the whole text to `fd`: the header, then the records. 0, or the errno value of the first
// failed write (after which nothing more is written). A user break counts as a failure
// (ECANCELED), noticed before the header and each chunk is written.
int WriteMeshes(const ON_ClassArray<ON_Mesh>& meshes, const ObjRecordPlan& plan, int threads,
                int fd) {
  char header[256];
  const int header_size = std::snprintf(
      header, sizeof header,
      "# Wavefront OBJ file written by MoskLib80U\n# meshes: %d\n# vertices: %lld\n# faces: %lld\n",
      meshes.Count(), plan.vertices, plan.faces);
  if (UserBreakRaised()) return ECANCELED;
  if (const int failure =
          WriteAll(fd, std::string_view(header, static_cast<std::size_t>(header_size))))
    return failure;
  ObjWriteback writeback;
  writeback.written.store(header_size, std::memory_order_relaxed);
  return WriteObjRecords(meshes, plan, 1, threads, fd, writeback);
}

}  // namespace

namespace {

// The files written and not yet taken, behind a lock: the writer may be called on any thread.
std::mutex& FilesWrittenLock() {
  static std::mutex lock;
  return lock;
}

std::vector<ObjFileWritten>& FilesWritten() {
  static std::vector<ObjFileWritten> files;
  return files;
}

}  // namespace

void NoteObjFileWritten(ObjFileWritten written) {
  const std::lock_guard<std::mutex> hold(FilesWrittenLock());
  std::vector<ObjFileWritten>& files = FilesWritten();
  if (files.size() >= kMaxObjFilesNoted) files.erase(files.begin());
  files.push_back(std::move(written));
}

std::vector<ObjFileWritten> TakeObjFilesWritten() {
  const std::lock_guard<std::mutex> hold(FilesWrittenLock());
  std::vector<ObjFileWritten> taken;
  taken.swap(FilesWritten());
  return taken;
}

bool WriteObjFile(const ON_ClassArray<ON_Mesh>& meshes, const std::string& utf8Path,
                  std::string& error) {
  if (ObjAssembly* assembly = AssemblyRoutedAt(utf8Path)) return assembly->append(meshes, error);
  const int threads = GetWorkerThreadCount();
  ObjRecordPlan plan;
  if (!PlanObjRecords(meshes, utf8Path, threads, 1, plan, error)) return false;
  if (!ReplaceFileAtomically(
          utf8Path, 0666, [&](int fd) { return WriteMeshes(meshes, plan, threads, fd); }, error))
    return false;
  NoteObjFileWritten({utf8Path, meshes.Count(), plan.vertices, plan.faces});
  return true;
}
