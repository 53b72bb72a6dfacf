// EXPLODE of 100,000 block references of a 10-face block (moved, turned, scaled, some mirrored or
// tilted): entities created a second, and the storage it adds against what the new faces need.
#include "cadhost/runtime/explode.h"
#include "cadhost/runtime/testing.h"

#include <cstdio>
#include <cstdlib>

#include <benchmark/benchmark.h>

namespace {

constexpr int kReferences = 100000;
constexpr int kFacesPerBlock = 10;
// What one new face costs in the storage: its 12-byte record and its corners (a triangle's
// fourth corner is not stored).
constexpr double kTriangleBytes = 12 + 9 * 8, kQuadBytes = 12 + 12 * 8;

std::unique_ptr<cadrt::Database> makeReferences() {
  cadrt::testing::DrawingBuilder b("explode-bench.dxf");
  b.beginBlock(u"Part", {0.5, 0.5, 0});
  for (int i = 0; i < kFacesPerBlock; ++i) {
    const double x = i;
    if (i % 2)
      b.addFace({x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0.5}, {x, 1, 0.5});
    else
      b.addTriangle({x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0.5});
  }
  b.endBlock();
  for (int i = 0; i < kReferences; ++i) {
    cad::Insert d;
    d.blockName = u"Part";
    d.insertion = {double(i % 1000) * 20, double(i / 1000) * 20, 0};
    d.rotationDeg = (i * 7) % 360;
    d.scale = {1.0 + (i % 3), i % 5 == 0 ? -1.0 : 1.0, 1};
    if (i % 10 == 0) d.extrusion = {0, 0.6, 0.8};
    b.addInsert(d);
  }
  return b.finish();
}

void BM_ExplodeReferences(benchmark::State& state) {
  double created = 0, grown = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<cadrt::Database> db = makeReferences();
    const std::vector<OdDbObjectId> ids = db->modelSpaceIds();
    const size_t before = db->storageBytes();
    state.ResumeTiming();
    const cadrt::ExplodeResult result = cadrt::explodeEntities(*db, ids);
    state.PauseTiming();
    if (result.exploded != size_t(kReferences) ||
        result.created != size_t(kReferences) * kFacesPerBlock) {
      std::fprintf(stderr, "explode failed: %zu exploded, %zu created\n", result.exploded,
                   result.created);
      std::abort();
    }
    created += double(result.created);
    grown = double(db->storageBytes() - before);
    db.reset();
    state.ResumeTiming();
  }
  // Half the faces are triangles, half quads; the erased marks add a bit per reference.
  const double needed = kReferences * (kFacesPerBlock / 2) * (kTriangleBytes + kQuadBytes);
  if (grown > needed * 1.001 + 65536) {
    std::fprintf(stderr, "explode grew the storage by %.0f bytes, %.0f needed\n", grown, needed);
    std::abort();
  }
  state.counters["entities_per_s"] = benchmark::Counter(created, benchmark::Counter::kIsRate);
  state.counters["grown_per_needed"] = grown / needed;
}

BENCHMARK(BM_ExplodeReferences)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
