// Database bytes per 3D face for a million faces, and a walk over a million entities that opens
// each, reads its class name and releases it.
#include "cadhost/runtime/testing.h"
#include "host/host.h"

#include <cstdio>
#include <cstdlib>

#include <benchmark/benchmark.h>

namespace {

// Measures building a drawing of this many faces and walking its entities. Both build benchmarks
// go through reportBytesPerFace, which times makeFaces and then reads the storage size of the last
// database built. The walk builds its triangles outside the timed loop and checks its own result
// before reporting a rate.
constexpr int kEntities = 1000000;

// Deterministic corners on a grid; every fourth face a quad when quads is set.
std::unique_ptr<cadrt::Database> makeFaces(bool quads) {
  cadrt::testing::DrawingBuilder b("bench.dxf");
  for (int i = 0; i < kEntities; ++i) {
    // Integer division gives the row: i = 1234567 lands at x = 567, y = 1234.
    const double x = i % 1000, y = i / 1000;
    if (quads)
      b.addFace({x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0.5}, {x, y + 1, 0.5});
    else
      b.addTriangle({x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0.5});
  }
  return b.finish();
}

void reportBytesPerFace(benchmark::State& state, bool quads) {
  // Declared outside the loop because storageBytes is read after timing ends.
  std::unique_ptr<cadrt::Database> db;
  for (auto _ : state) {
    db = makeFaces(quads);
    benchmark::DoNotOptimize(db.get());
  }
  state.counters["bytes_per_face"] = double(db->storageBytes()) / kEntities;
  state.counters["faces_per_s"] =
      benchmark::Counter(double(kEntities) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_BuildTriangles(benchmark::State& state) { reportBytesPerFace(state, false); }
void BM_BuildQuads(benchmark::State& state) { reportBytesPerFace(state, true); }

void BM_OpenClassNameRelease(benchmark::State& state) {
  // Static, so later repetitions reuse the same database instead of building it again.
  static std::unique_ptr<cadrt::Database> db = makeFaces(false);
  const std::vector<OdDbObjectId> ids = db->modelSpaceIds();
  // Taken after the build, so objects the database itself keeps alive do not count as leaks.
  const long before = cadrt::liveObjectCount();
  size_t faces = 0;
  for (auto _ : state) {
    for (const OdDbObjectId& id : ids) {
      OdDbObjectPtr object = id.safeOpenObject(OdDb::kForRead, false);
      faces += object->isA()->name() == u"AcDbFace";
    }
  }
  // Each pass must match every entity as a face and leave no opened object alive; otherwise the
  // timing is meaningless and the run aborts.
  if (faces != size_t(kEntities) * state.iterations() || cadrt::liveObjectCount() != before) {
    std::fprintf(stderr, "walk failed: %zu faces, %ld objects left alive\n", faces,
                 cadrt::liveObjectCount() - before);
    std::abort();
  }
  state.counters["entities_per_s"] =
      benchmark::Counter(double(kEntities) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_BuildTriangles)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BuildQuads)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenClassNameRelease)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false);

}  // namespace

BENCHMARK_MAIN();
