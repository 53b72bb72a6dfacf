// DXF reader speed against the pair-scan lower bound, on generated drawings of N 3DFACEs
// (N = $DXF_BENCH_FACES, default 1,000,000), by reader thread count (1, 2, 4, 8, 16), with the
// peak memory of the process (which only grows: the largest case so far).
#include "bench/floor/lower_bounds.h"
#include "bench/gen/drawing_generator.h"
#include "cadhost/dxf/dxf_reader.h"
#include "cadhost/dxf/ignoring_sink.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

namespace cad::bench {
namespace {

// Times two ways of going through the same generated drawings: a bare pair scan and the full DXF
// reader feeding a sink that counts faces. main writes one file per flavour and records its path
// and size in g_inputs, which both benchmark functions look up by flavour. The scan leaves its
// best time in that entry and the reader divides by it, so the scan of a flavour has to run first.
// The files must stay on disk until the benchmarks have finished; main then deletes them.
enum class DxfFlavour { AsciiR12, AsciiR2018, BinaryR2018 };

const char* flavourName(DxfFlavour flavour) {
  switch (flavour) {
    case DxfFlavour::AsciiR12:
      return "ascii_r12";
    case DxfFlavour::AsciiR2018:
      return "ascii_r2018";
    case DxfFlavour::BinaryR2018:
      return "binary_r2018";
  }
  return "?";
}

// `faces` 3DFACEs in the flavour's encoding, from the shared benchmark drawing generator.
uint64_t writeFaceDrawing(const std::string& path, DxfFlavour flavour, int64_t faces) {
  DrawingSpec spec;
  spec.faces = faces;
  // Both R2018 flavours share the Current version and differ only in the binary flag.
  spec.version = flavour == DxfFlavour::AsciiR12 ? DxfVersion::R12 : DxfVersion::Current;
  spec.binary = flavour == DxfFlavour::BinaryR2018;
  return writeDrawing(path, spec).bytes;
}

// Keeps a count to check against g_faces, and a sum that uses values from the first and last
// corners so the parsed coordinates are consumed.
class CountingSink : public IgnoringSink {
 public:
  int64_t faces = 0;
  double sum = 0;
  void addEntity(const EntityCommon&, const EntityData& entity) override {
    if (const Face* f = std::get_if<Face>(&entity)) {
      ++faces;
      sum += f->corners[0].x + f->corners[3].z;
    }
  }
};

struct Input {
  std::string path;
  uint64_t bytes = 0;
  // Stays 0 until pairScan has run for this flavour, for instance when a benchmark filter leaves
  // it out.
  double bestScan = 0;  // seconds
};

int64_t g_faces = 1000000;
std::map<DxfFlavour, Input> g_inputs;

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

double peakRssMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // Linux reports ru_maxrss in KiB, so 1024 turns it into MiB.
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void setCounters(benchmark::State& state, const Input& in, double best) {
  // Decimal megabytes over the fastest iteration, not the mean: 200,000,000 bytes in 0.5 s gives
  // 400 MB/s.
  state.counters["MB/s"] = static_cast<double>(in.bytes) / 1e6 / best;
  state.counters["Mfaces/s"] = static_cast<double>(g_faces) / 1e6 / best;
  state.counters["best_s"] = best;
  state.counters["file_MB"] = static_cast<double>(in.bytes) / 1e6;
}

void pairScan(benchmark::State& state, DxfFlavour flavour) {
  Input& in = g_inputs[flavour];
  // Larger than a real run, so the first iteration replaces it.
  double best = 1e30;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(scanPairs(in.path));
    best = std::min(best, seconds(t0, std::chrono::steady_clock::now()));
  }
  in.bestScan = best;
  setCounters(state, in, best);
}

// state.range(0): the reader's thread count (its jobs option).
void reader(benchmark::State& state, DxfFlavour flavour) {
  Input& in = g_inputs[flavour];
  double best = 1e30;
  ReadOptions options;
  options.jobs = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // A fresh sink per iteration, so the count compared below starts from zero.
    CountingSink sink;
    auto t0 = std::chrono::steady_clock::now();
    if (const std::optional<ReadError> error = readDxfFile(in.path, sink, options)) {
      state.SkipWithError(error->message().c_str());
      return;
    }
    best = std::min(best, seconds(t0, std::chrono::steady_clock::now()));
    // Checked after the clock is read, so it costs no measured time; a run that lost faces would
    // otherwise pass as a fast one.
    if (sink.faces != g_faces) {
      state.SkipWithError("the reader returned the wrong number of faces");
      return;
    }
    benchmark::DoNotOptimize(sink.sum);
  }
  setCounters(state, in, best);
  // With a scan of 0.2 s and a reader run of 0.5 s this is 2.5; without a scan time the counter is
  // left out.
  if (in.bestScan > 0) state.counters["x_scan"] = best / in.bestScan;
  state.counters["peak_rss_MiB"] = peakRssMiB();
}

}  // namespace
}  // namespace cad::bench

int main(int argc, char** argv) {
  using namespace cad::bench;
  benchmark::Initialize(&argc, argv);
  if (const char* n = std::getenv("DXF_BENCH_FACES")) g_faces = std::atoll(n);
  std::string dir = std::getenv("DXF_BENCH_DIR") ? std::getenv("DXF_BENCH_DIR") : "/tmp";
  const DxfFlavour flavours[] = {DxfFlavour::AsciiR12, DxfFlavour::AsciiR2018,
                                 DxfFlavour::BinaryR2018};
  try {
    for (DxfFlavour f : flavours) {
      Input& in = g_inputs[f];
      // The process id keeps concurrent runs from sharing files. The path is stored before
      // writing, so the cleanup in the catch block also covers the file that failed.
      in.path = dir + "/dxf_bench_" + std::to_string(::getpid()) + "_" + flavourName(f) + ".dxf";
      in.bytes = writeFaceDrawing(in.path, f, g_faces);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dxf_reader_bench: %s\n", e.what());
    for (auto& [f, in] : g_inputs) std::remove(in.path.c_str());
    return 1;
  }
  // Benchmarks run in registration order, which puts each scan ahead of the reader cases that need
  // its time.
  for (DxfFlavour f : flavours) {
    std::string name = flavourName(f);
    benchmark::RegisterBenchmark(("pair_scan/" + name).c_str(), pairScan, f)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("reader/" + name).c_str(), reader, f)
        ->ArgName("threads")
        ->Arg(1)
        ->Arg(2)
        ->Arg(4)
        ->Arg(8)
        ->Arg(16)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (auto& [f, in] : g_inputs) std::remove(in.path.c_str());
  return 0;
}
