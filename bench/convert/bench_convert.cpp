// Speed of the conversion: faces/s through the selection walk (CollectMeshes) for 1,000,000 3D
// faces (half quads, half triangles), 100,000 SOLIDs on tilted planes, 1,000 polyface meshes of
// 1,000 faces, and one polygon mesh of 256 x 256 closed in both directions; with heap allocations
// counted per face.
#include "cadhost/runtime/testing.h"
#include "convert/collect_meshes.h"
#include "convert/last_error_text.h"
#include "host/host.h"
#include "testsupport/alloc_counter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

double Hashed(std::uint32_t i) {
  i ^= i >> 16;
  i *= 0x7feb352dU;
  i ^= i >> 15;
  i *= 0x846ca68bU;
  i ^= i >> 16;
  return (i % 100000) * 0.01;
}

cad::Point3 HashedPoint(std::uint32_t i) {
  return {Hashed(3 * i), Hashed(3 * i + 1), Hashed(3 * i + 2)};
}

// A command whose execution runs the walk over `ids` once, for the benchmark loop.
class WalkCommand : public OdStaticRxObject<OdEdCommand> {
 public:
  // reserveList: the mesh list gets its final capacity before the walk (which reserves room for
  // the selection's count itself, so that this should change nothing).
  WalkCommand(benchmark::State& state, const std::vector<OdDbObjectId>& ids, int expectedMeshes,
              bool reserveList)
      : m_state(state), m_ids(ids), m_expected(expectedMeshes), m_reserveList(reserveList) {}
  OdString groupName() const override { return OdString(u"Bench"); }
  OdString globalName() const override { return OdString(u"Walk"); }

  void execute(OdEdCommandContext* context) override {
    const OdDbCommandContextPtr drawing(context);
    const OdDbUserIOPtr io(drawing->userIO());
    for (auto _ : m_state) {
      m_state.PauseTiming();
      m_host.queueSelection(m_ids);
      OdSelectionSetPtr selection =
          io->select(OdString(u"Select mesh objects:"), 0, nullptr, OdString::kEmpty, nullptr);
      auto meshes = std::make_unique<ON_ClassArray<ON_Mesh>>();
      if (m_reserveList) meshes->Reserve(m_expected);
      const std::int64_t before = CountedAllocations();
      m_state.ResumeTiming();

      const int result = CollectMeshes(*meshes, std::move(selection));

      m_state.PauseTiming();
      m_allocations += CountedAllocations() - before;
      if (result != 1 || meshes->Count() != m_expected) {
        m_state.SkipWithError("the walk did not convert every entity");
        return;
      }
      for (const ON_Mesh& mesh : *meshes) m_faces += mesh.FaceCount();
      meshes.reset();
      m_state.ResumeTiming();
    }
  }

  std::int64_t faces() const { return m_faces; }
  std::int64_t allocations() const { return m_allocations; }

 private:
  benchmark::State& m_state;
  const std::vector<OdDbObjectId>& m_ids;
  int m_expected;
  bool m_reserveList;
  cadrt::testing::RecordingHostServices m_host;
  std::int64_t m_faces = 0;
  std::int64_t m_allocations = 0;
};

void RunWalk(benchmark::State& state, cadrt::Database& db, const std::vector<OdDbObjectId>& ids,
             bool reserveList = false) {
  WalkCommand command(state, ids, static_cast<int>(ids.size()), reserveList);
  cadrt::executeCommand(&command, &db);
  const double faces = static_cast<double>(command.faces());
  state.counters["faces/s"] = benchmark::Counter(faces, benchmark::Counter::kIsRate);
  state.counters["allocs/face"] =
      faces > 0 ? static_cast<double>(command.allocations()) / faces : 0;
}

// `faces` 3D faces with hashed corners, half of them quads and half triangles.
void RunFaces3D(benchmark::State& state, std::uint32_t faces, bool reserveList) {
  cadrt::testing::DrawingBuilder builder("faces.dxf");
  std::vector<OdDbObjectId> ids;
  ids.reserve(faces);
  for (std::uint32_t f = 0; f < faces; ++f) {
    const cad::Point3 c0 = HashedPoint(4 * f), c1 = HashedPoint(4 * f + 1),
                      c2 = HashedPoint(4 * f + 2);
    ids.push_back(builder.addFace(c0, c1, c2, f % 2 == 0 ? HashedPoint(4 * f + 3) : c2));
  }
  const auto db = builder.finish();
  RunWalk(state, *db, ids, reserveList);
}

void BM_Faces3D(benchmark::State& state) { RunFaces3D(state, 1000000, state.range(0) != 0); }

// One walk over 100,000 3D faces, to be counted by callgrind: bench/convert/instructions.sh
// divides the walk's instructions by the faces.
void BM_Faces3DOnce(benchmark::State& state) { RunFaces3D(state, 100000, false); }

// One walk over 100,000 SOLIDs, each in the coordinate system of its own tilted extrusion, to be
// counted by callgrind (bench/convert/instructions.sh): every corner goes through that system.
void BM_SolidsOcsOnce(benchmark::State& state) {
  constexpr std::uint32_t kSolids = 100000;
  cadrt::testing::DrawingBuilder builder("solids.dxf");
  std::vector<OdDbObjectId> ids;
  ids.reserve(kSolids);
  for (std::uint32_t f = 0; f < kSolids; ++f) {
    const cad::Point3 c0 = HashedPoint(4 * f), c1 = HashedPoint(4 * f + 1),
                      c2 = HashedPoint(4 * f + 2);
    const cad::Point3 tilt = HashedPoint(4 * f + 3);
    ids.push_back(builder.addSolid({c0.x, c0.y, c0.z}, {c1.x, c1.y, c0.z}, {c2.x, c2.y, c0.z},
                                   f % 2 == 0 ? cad::Point3{c2.x + 1, c2.y, c0.z} : c2,
                                   {tilt.x, tilt.y, tilt.z + 1}));
  }
  const auto db = builder.finish();
  RunWalk(state, *db, ids);
}

void BM_PolyFaceMeshes(benchmark::State& state) {
  constexpr int kMeshes = 1000, kRows = 20, kColumns = 50;  // 20 x 50 = 1,000 quads each
  cadrt::testing::DrawingBuilder builder("polyfaces.dxf");
  std::vector<OdDbObjectId> ids;
  for (int m = 0; m < kMeshes; ++m) {
    std::vector<cadrt::testing::PolyFaceEntry> entries;
    for (int r = 0; r <= kRows; ++r)
      for (int c = 0; c <= kColumns; ++c)
        entries.push_back(cadrt::testing::vertex(
            c, r, Hashed(static_cast<std::uint32_t>(m * 4096 + r * 64 + c))));
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        const int v = r * (kColumns + 1) + c + 1;
        entries.push_back(
            cadrt::testing::faceRecord(v, v + 1, -(v + kColumns + 2), v + kColumns + 1));
      }
    ids.push_back(builder.addPolyFaceMesh(entries));
  }
  const auto db = builder.finish();
  RunWalk(state, *db, ids);
}

void BM_PolygonMeshClosed256(benchmark::State& state) {
  constexpr int kSize = 256;
  std::vector<cad::Point3> grid;
  // A torus: closed in both directions, every cell a proper quad.
  for (int m = 0; m < kSize; ++m)
    for (int n = 0; n < kSize; ++n) {
      const double u = 6.283185307179586 * m / kSize, v = 6.283185307179586 * n / kSize;
      grid.push_back({(10 + 3 * std::cos(v)) * std::cos(u), (10 + 3 * std::cos(v)) * std::sin(u),
                      3 * std::sin(v)});
    }
  cadrt::testing::DrawingBuilder builder("torus.dxf");
  const std::vector<OdDbObjectId> ids = {builder.addPolygonMesh(kSize, kSize, true, true, grid)};
  const auto db = builder.finish();
  RunWalk(state, *db, ids);
}

}  // namespace

// Argument 1: the same walk into a list reserved up front. The walk reserves for the selection
// itself (growth of a list of 1,000,000 meshes would move them several times and touch fresh pages
// each time), so the two should take the same time.
BENCHMARK(BM_Faces3D)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Faces3DOnce)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SolidsOcsOnce)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PolyFaceMeshes)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_PolygonMeshClosed256)->Unit(benchmark::kMillisecond)->Repetitions(3);

BENCHMARK_MAIN();
