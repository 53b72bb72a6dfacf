// The view's speed goals on a drawing of 1,000,000 3D faces (a third of them triangles, as the
// whole-job benchmark's drawing), on a wavy surface so that shading varies:
// - BM_FirstFrame: drawing open to first full frame (walk, scene, upload, draw, finish);
// - BM_FullFrame / BM_MovingFrame: one frame at rest / while orbiting (the coarse stand-in);
// - BM_Memory: what the view holds a triangle once drawn (GPU buffers and ranges; and the
//   process's resident growth, which on Mesa's software renderer includes its buffer copies);
// - BM_Pick / BM_WindowSelect: the pick box at the centre / a crossing window over everything.
// Run with taskset to pin the cores the goals stand for: taskset -c 0-7
// build/release/bin/view_bench
#include "cadhost/runtime/testing.h"
#include "cadhost/view/picking.h"
#include "cadhost/view/png_file.h"
#include "cadhost/view/renderer.h"
#include "cadhost/view/scene.h"
#include "cadhost/view/surfaceless_context.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

namespace {

using namespace cadview;

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kFaces = 1000000;

std::unique_ptr<cadrt::Database> makeDrawing() {
  cadrt::testing::DrawingBuilder b;
  const int side = 1000;
  auto z = [](double x, double y) { return 20 * std::sin(x / 60) * std::cos(y / 45); };
  for (int i = 0; i < kFaces; ++i) {
    const double x = i % side, y = i / side;
    const cad::Point3 a{x, y, z(x, y)}, p{x + 1, y, z(x + 1, y)}, q{x + 1, y + 1, z(x + 1, y + 1)},
        r{x, y + 1, z(x, y + 1)};
    if (i % 3 == 0)
      b.addTriangle(a, p, q);
    else
      b.addFace(a, p, q, r);
  }
  return b.finish();
}

long residentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4096;
}

struct World {
  std::unique_ptr<cadrt::Database> db = makeDrawing();
  SurfacelessContext context;
  std::optional<Renderer> renderer;
  std::optional<OffscreenTarget> target;
  ViewState view;

  World() {
    renderer.emplace();
    target.emplace(kWidth, kHeight);
    setViewPoint(view, {1, -1, 1});
  }
  void finish() { Renderer::waitForFrame(); }
};

World& world() {
  static World w;
  return w;
}

void loadScene(World& w) {
  DrawingWalker walker(*w.db, defaultChordTolerance(*w.db));
  w.renderer->setScene(buildScene(walker));
  zoomToBox(w.view, *w.renderer->scene().bounds, double(kWidth) / kHeight);
}

void BM_FirstFrame(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    loadScene(w);
    w.target->bind();
    w.renderer->draw(w.view, kWidth, kHeight);
    w.finish();
  }
  state.counters["triangles"] = double(w.renderer->scene().triangleTotal);
}
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FullFrame(benchmark::State& state) {
  World& w = world();
  if (!w.renderer->scene().bounds) loadScene(w);
  for (auto _ : state) {
    orbit(w.view, 0.01, 0);
    w.target->bind();
    w.renderer->draw(w.view, kWidth, kHeight);
    w.finish();
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_MovingFrame(benchmark::State& state) {
  World& w = world();
  if (!w.renderer->scene().bounds) loadScene(w);
  DrawOptions moving;
  moving.moving = true;
  moving.axisTriad = true;
  for (auto _ : state) {
    orbit(w.view, 0.02, 0.005);
    w.target->bind();
    w.renderer->draw(w.view, kWidth, kHeight, moving);
    w.finish();
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// VIEW_BENCH_PICTURES=DIR keeps a picture of the full frame and of the moving one there, for a
// person to look at what moving draws.
void BM_Pictures(benchmark::State& state) {
  World& w = world();
  if (!w.renderer->scene().bounds) loadScene(w);
  const char* folder = std::getenv("VIEW_BENCH_PICTURES");
  for (auto _ : state) {
    if (!folder) continue;
    for (const bool moving : {false, true}) {
      DrawOptions options;
      options.moving = moving;
      options.axisTriad = true;
      w.target->bind();
      w.renderer->draw(w.view, kWidth, kHeight, options);
      std::string error;
      writePng(std::string(folder) + (moving ? "/moving.png" : "/full.png"), kWidth, kHeight,
               w.target->readPixels(), error);
    }
  }
}
BENCHMARK(BM_Pictures)->Iterations(1);

BENCHMARK(BM_MovingFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

void BM_Memory(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    w.renderer->setScene(Scene{});  // give the last scene back first
    const long before = residentBytes();
    loadScene(w);
    w.target->bind();
    w.renderer->draw(w.view, kWidth, kHeight);
    w.finish();
    const double triangles = double(w.renderer->scene().triangleTotal);
    state.counters["view_bytes_per_triangle"] =
        double(w.renderer->gpuBytes() + w.renderer->scene().bytes()) / triangles;
    state.counters["resident_growth_per_triangle"] = double(residentBytes() - before) / triangles;
  }
}
BENCHMARK(BM_Memory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

PickCamera cameraOf(World& w) {
  if (!w.renderer->scene().bounds) loadScene(w);
  PickCamera camera;
  camera.view = w.view;
  camera.viewport = {kWidth, kHeight};
  camera.depthBox = *w.renderer->scene().bounds;
  return camera;
}

void BM_Pick(benchmark::State& state) {
  World& w = world();
  const PickCamera camera = cameraOf(w);
  DrawingWalker walker(*w.db, defaultChordTolerance(*w.db));
  size_t found = 0;
  for (auto _ : state)
    found += pickEntity(walker, camera, kWidth / 2.0, kHeight / 2.0, 3).has_value();
  state.counters["found"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_Pick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_WindowSelect(benchmark::State& state) {
  World& w = world();
  const PickCamera camera = cameraOf(w);
  DrawingWalker walker(*w.db, defaultChordTolerance(*w.db));
  size_t selected = 0;
  for (auto _ : state)
    selected = selectInBox(walker, camera, {0, 0, double(kWidth), double(kHeight)}, true).size();
  state.counters["selected"] = double(selected);
}
BENCHMARK(BM_WindowSelect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
