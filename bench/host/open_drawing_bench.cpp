// Reading a drawing of N 3DFACEs (N = $OPEN_BENCH_FACES, default 1,000,000) into the host's
// database, by reader thread count, against the same reading into a sink that keeps nothing: the
// difference is what the database costs the caller's thread.
#include "bench/gen/drawing_generator.h"
#include "cadhost/dxf/dxf_reader.h"
#include "cadhost/dxf/ignoring_sink.h"
#include "cadhost/runtime/runtime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

struct Input {
  std::string path;
  uint64_t bytes = 0;
};

int64_t g_faces = 1000000;
std::map<bool, Input> g_inputs;  // by binary

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// state.range(0): reader threads; state.range(1): 1 reads into the database, 0 into a sink that
// keeps nothing. Destroying the database is not timed.
void readFaces(benchmark::State& state, bool binary) {
  const Input& in = g_inputs[binary];
  cad::ReadOptions options;
  options.jobs = static_cast<int>(state.range(0));
  const bool intoDatabase = state.range(1) != 0;
  double best = 1e30;
  for (auto _ : state) {
    std::unique_ptr<cadrt::Database> db;
    std::optional<cad::ReadError> error;
    auto t0 = std::chrono::steady_clock::now();
    if (intoDatabase) {
      db = std::make_unique<cadrt::Database>(in.path);
      error = cad::readDxfFile(in.path, *db, options);
      db->compact();  // as openDrawing does
    } else {
      cad::IgnoringSink sink;
      error = cad::readDxfFile(in.path, sink, options);
    }
    best = std::min(best, seconds(t0, std::chrono::steady_clock::now()));
    if (error) {
      state.SkipWithError(error->message().c_str());
      return;
    }
    if (db && db->modelSpaceCount() != size_t(g_faces)) {
      state.SkipWithError("the database holds the wrong number of faces");
      return;
    }
  }
  state.counters["best_s"] = best;
  state.counters["file_MB"] = static_cast<double>(in.bytes) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (const char* n = std::getenv("OPEN_BENCH_FACES")) g_faces = std::atoll(n);
  const std::string dir = std::getenv("OPEN_BENCH_DIR") ? std::getenv("OPEN_BENCH_DIR") : "/tmp";
  try {
    for (bool binary : {false, true}) {
      cad::bench::DrawingSpec spec;
      spec.faces = g_faces;
      spec.binary = binary;
      Input& in = g_inputs[binary];
      in.path = dir + "/open_bench_" + std::to_string(::getpid()) +
                (binary ? "_binary.dxf" : "_ascii.dxf");
      in.bytes = cad::bench::writeDrawing(in.path, spec).bytes;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "open_drawing_bench: %s\n", e.what());
    for (auto& [b, in] : g_inputs) std::remove(in.path.c_str());
    return 1;
  }
  for (bool binary : {false, true})
    benchmark::RegisterBenchmark(binary ? "read/binary" : "read/ascii", readFaces, binary)
        ->ArgNames({"threads", "db"})
        ->ArgsProduct({{1, 16}, {0, 1}})
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (auto& [b, in] : g_inputs) std::remove(in.path.c_str());
  return 0;
}
