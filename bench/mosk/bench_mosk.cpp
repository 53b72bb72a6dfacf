// The OBJ writer on 1,000,000 faces at 1 to 16 threads, beside a loop that formats the same numbers
// with std::to_chars into a buffer and writes it on one thread: one writer thread should stay
// within 2x of that loop. The writer runs on two lists: 1000 grids of 1000 faces, and 1,000,000
// meshes of one quad each, the list that a drawing of 3D faces gives, also into a new file each
// time.
#include "nurbs/on_mesh.h"
#include "platform/mosk/obj_file.h"
#include "platform/threads/worker_threads.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kFaces = 1000000;
constexpr int kFacesPerMesh = 1000;

float HashedCoordinate(std::uint32_t i) {
  i ^= i >> 16;
  i *= 0x7feb352dU;
  i ^= i >> 15;
  i *= 0x846ca68bU;
  i ^= i >> 16;
  return static_cast<float>((i % 2000000) * 0.001 - 1000.0);
}

// 1000 meshes of 1000 faces each: grids of 25 x 40 quads over shared vertices, every 4th
// quad a triangle instead, hashed coordinates.
ON_ClassArray<ON_Mesh> MakeMeshes() {
  ON_ClassArray<ON_Mesh> meshes;
  std::uint32_t seed = 0;
  for (int m = 0; m < kFaces / kFacesPerMesh; ++m) {
    ON_Mesh mesh(kFacesPerMesh, 26 * 41, false, false);
    for (int j = 0; j <= 40; ++j)
      for (int i = 0; i <= 25; ++i, seed += 3)
        mesh.m_V.Append(ON_3fPoint(HashedCoordinate(seed), HashedCoordinate(seed + 1),
                                   HashedCoordinate(seed + 2)));
    for (int j = 0; j < 40; ++j)
      for (int i = 0; i < 25; ++i) {
        const int v = j * 26 + i;
        if ((i + j) % 4 == 0)
          mesh.SetTriangle(mesh.FaceCount(), v, v + 1, v + 27);
        else
          mesh.SetQuad(mesh.FaceCount(), v, v + 1, v + 27, v + 26);
      }
    meshes.Append(mesh);
  }
  return meshes;
}

// 1,000,000 meshes of one quad each (4 vertices), hashed coordinates.
ON_ClassArray<ON_Mesh> MakeOneFaceMeshes() {
  ON_ClassArray<ON_Mesh> meshes;
  meshes.Reserve(kFaces);
  std::uint32_t seed = 0;
  for (int m = 0; m < kFaces; ++m) {
    ON_Mesh mesh(1, 4, false, false);
    for (int v = 0; v < 4; ++v, seed += 3)
      mesh.m_V.Append(ON_3fPoint(HashedCoordinate(seed), HashedCoordinate(seed + 1),
                                 HashedCoordinate(seed + 2)));
    mesh.SetQuad(0, 0, 1, 2, 3);
    meshes.Append(std::move(mesh));
  }
  return meshes;
}

std::string OutputPath(const char* name) {
  const char* dir = std::getenv("BENCH_DIR");
  return std::string(dir ? dir : "/tmp") + "/" + name;
}

// Argument: the thread count. Each run replaces the file of the run before, as a repeated export
// does, unless `new_file`: then it is removed first (outside the time), as when an export writes a
// new file; replacing a file adds the release of the old one's blocks to the rename (some 50 ms for
// 160 MB), a cost of the file system and not of the writer.
void WriteMeshes(benchmark::State& state, const ON_ClassArray<ON_Mesh>& meshes,
                 bool new_file = false) {
  const std::string path = OutputPath("bench_mosk_writer.obj");
  SetWorkerThreadCount(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (new_file) {
      state.PauseTiming();
      std::remove(path.c_str());
      state.ResumeTiming();
    }
    std::string error;
    if (!WriteObjFile(meshes, path, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  SetWorkerThreadCount(0);
  std::remove(path.c_str());
  state.SetItemsProcessed(state.iterations() * kFaces);
  state.SetLabel("faces/s = items_per_second; includes fsync and rename");
}

void BM_WriteObjFile(benchmark::State& state) {
  static const ON_ClassArray<ON_Mesh> meshes = MakeMeshes();
  WriteMeshes(state, meshes);
}

void BM_WriteObjFileOneFaceMeshes(benchmark::State& state) {
  static const ON_ClassArray<ON_Mesh> meshes = MakeOneFaceMeshes();
  WriteMeshes(state, meshes);
}

void BM_WriteNewObjFileOneFaceMeshes(benchmark::State& state) {
  static const ON_ClassArray<ON_Mesh> meshes = MakeOneFaceMeshes();
  WriteMeshes(state, meshes, true);
}

// The floor: the same numbers formatted with std::to_chars into a 1 MiB buffer, written with
// write(2) into one file, no fsync.
void BM_FormatAndWriteOnly(benchmark::State& state) {
  const ON_ClassArray<ON_Mesh> meshes = MakeMeshes();
  const std::string path = OutputPath("bench_mosk_floor.obj");
  const std::size_t size = 1 << 20;
  std::unique_ptr<char[]> buffer(new char[size]);
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      state.SkipWithError("cannot create the output file");
      break;
    }
    std::size_t used = 0;
    bool failed = false;
    auto flush = [&] {
      if (used > 0 && ::write(fd, buffer.get(), used) != static_cast<ssize_t>(used)) failed = true;
      used = 0;
    };
    long long base = 1;
    for (const ON_Mesh& mesh : meshes) {
      for (const ON_3fPoint& v : mesh.m_V) {
        if (size - used < 128) flush();
        char* p = buffer.get() + used;
        *p++ = 'v';
        for (float c : {v.x, v.y, v.z}) {
          *p++ = ' ';
          p = std::to_chars(p, p + 32, c).ptr;
        }
        *p++ = '\n';
        used = static_cast<std::size_t>(p - buffer.get());
      }
      for (const ON_MeshFace& f : mesh.m_F) {
        if (size - used < 128) flush();
        char* p = buffer.get() + used;
        *p++ = 'f';
        for (int k = 0; k < (f.IsQuad() ? 4 : 3); ++k) {
          *p++ = ' ';
          p = std::to_chars(p, p + 24, base + f.vi[k]).ptr;
        }
        *p++ = '\n';
        used = static_cast<std::size_t>(p - buffer.get());
      }
      base += mesh.VertexCount();
    }
    flush();
    ::close(fd);
    if (failed) {
      state.SkipWithError("write failed");
      break;
    }
  }
  std::remove(path.c_str());
  state.SetItemsProcessed(state.iterations() * kFaces);
  state.SetLabel("faces/s = items_per_second");
}

}  // namespace

BENCHMARK(BM_WriteObjFile)
    ->RangeMultiplier(2)
    ->Range(1, 16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->DisplayAggregatesOnly();
BENCHMARK(BM_WriteObjFileOneFaceMeshes)
    ->RangeMultiplier(2)
    ->Range(1, 16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->DisplayAggregatesOnly();
BENCHMARK(BM_WriteNewObjFileOneFaceMeshes)
    ->Arg(1)
    ->Arg(8)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->DisplayAggregatesOnly();
BENCHMARK(BM_FormatAndWriteOnly)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->DisplayAggregatesOnly();

BENCHMARK_MAIN();
