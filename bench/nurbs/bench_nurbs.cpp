// Speed of the mesh subset: faces/s of the one-face path into one target, and the clean-up of a
// 1,000,000-face shared-vertex mesh (CullUnusedVertices, CullDegenerateFaces, Compact, IsValid).
#include "nurbs/on_mesh.h"
#include "tests/nurbs/one_face.h"
#include "testsupport/alloc_counter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

constexpr int kFaces = 1000000;

double Hashed(std::uint32_t i) {
  i ^= i >> 16;
  i *= 0x7feb352dU;
  i ^= i >> 15;
  i *= 0x846ca68bU;
  i ^= i >> 16;
  return (i % 100000) * 0.01;
}

// Quads with hashed corners; every 16th has its first two corners equal (repaired to a triangle)
// and every 64th collapses (removed), as faces of real drawings sometimes do.
std::vector<ON_3dPoint> MakeCorners() {
  std::vector<ON_3dPoint> corners(4 * static_cast<std::size_t>(kFaces));
  for (std::uint32_t f = 0; f < kFaces; ++f) {
    for (std::uint32_t k = 0; k < 4; ++k)
      corners[4 * f + k] = ON_3dPoint(Hashed(12 * f + 3 * k), Hashed(12 * f + 3 * k + 1),
                                      Hashed(12 * f + 3 * k + 2));
    if (f % 16 == 5) corners[4 * f + 1] = corners[4 * f];
    if (f % 64 == 7) corners[4 * f + 2] = corners[4 * f + 1] = corners[4 * f];
  }
  return corners;
}

void BM_OneFacePath(benchmark::State& state) {
  const std::vector<ON_3dPoint> corners = MakeCorners();
  std::int64_t allocations = 0;
  int added = 0;
  for (auto _ : state) {
    ON_Mesh target;
    const std::int64_t before = CountedAllocations();
    added = 0;
    for (int f = 0; f < kFaces; ++f)
      added += AddOneFace(target, &corners[4 * static_cast<std::size_t>(f)], 4);
    allocations = CountedAllocations() - before;
    benchmark::DoNotOptimize(target.m_V.Array());
    if (target.FaceCount() != added) state.SkipWithError("target lost faces");
  }
  state.SetItemsProcessed(state.iterations() * kFaces);
  state.counters["faces_added"] = added;
  state.counters["allocations"] = static_cast<double>(allocations);
  state.SetLabel("faces/s = items_per_second; allocations are the target's regrowths");
}

// A 1000 x 1000 grid of quads over shared vertices, with one unused vertex in every 100 and a few
// faces that need repair or removal.
ON_Mesh MakeGrid() {
  const int n = 1000;
  ON_Mesh mesh(n * n, (n + 1) * (n + 1) + (n + 1) * (n + 1) / 100, false, false);
  std::vector<int> index((n + 1) * (n + 1));
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      if ((j * (n + 1) + i) % 100 == 50) mesh.SetVertex(mesh.VertexCount(), {-1.0, -1.0, -1.0});
      index[j * (n + 1) + i] = mesh.VertexCount();
      mesh.SetVertex(mesh.VertexCount(), {i * 0.5, j * 0.25, (i ^ j) * 0.125});
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int v = j * (n + 1) + i;
      int a = index[v], b = index[v + 1], c = index[v + n + 2], d = index[v + n + 1];
      if (v % 997 == 3) b = a;     // repaired
      if (v % 4999 == 11) c = a;   // removed
      if (v % 7919 == 13) d = -1;  // invalid corner: repaired
      mesh.SetQuad(mesh.FaceCount(), a, b, c, d);
    }
  return mesh;
}

void BM_FinishMesh(benchmark::State& state) {
  const ON_Mesh grid = MakeGrid();
  for (auto _ : state) {
    state.PauseTiming();
    ON_Mesh mesh(grid);
    state.ResumeTiming();
    mesh.CullUnusedVertices();
    mesh.CullDegenerateFaces();
    mesh.Compact();
    if (!mesh.IsValid()) state.SkipWithError("grid mesh is not valid");
    benchmark::DoNotOptimize(mesh.m_F.Array());
  }
  state.SetItemsProcessed(state.iterations() * grid.FaceCount());
  state.SetLabel("faces/s = items_per_second");
}

}  // namespace

BENCHMARK(BM_OneFacePath)->Unit(benchmark::kMillisecond)->Repetitions(3)->DisplayAggregatesOnly();
BENCHMARK(BM_FinishMesh)->Unit(benchmark::kMillisecond)->Repetitions(3)->DisplayAggregatesOnly();

BENCHMARK_MAIN();
