// The OBJ writer on several threads: the same bytes as a plain sequential formatting of the meshes
// for every thread count, with chunk boundaries in every kind of place, and a failed write in the
// middle of parallel work that leaves the old file and no temporary.
#include "nurbs/on_mesh.h"
#include "platform/mosk/obj_file.h"
#include "platform/threads/worker_threads.h"
#include "testsupport/child_process.h"
#include "testsupport/files.h"
#include "testsupport/temp_dir.h"

#include <charconv>
#include <csignal>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

constexpr int kMaxThreads = 16;

// The file as a one-pass loop over the meshes writes it: the expectation every thread count must
// meet.
std::string SequentialText(const ON_ClassArray<ON_Mesh>& meshes) {
  long long vertices = 0, faces = 0;
  for (const ON_Mesh& mesh : meshes) {
    vertices += mesh.VertexCount();
    faces += mesh.FaceCount();
  }
  std::string text =
      "# Wavefront OBJ file written by MoskLib80U\n# meshes: " + std::to_string(meshes.Count()) +
      "\n# vertices: " + std::to_string(vertices) + "\n# faces: " + std::to_string(faces) + "\n";
  auto put = [&](auto value) {
    char number[64];
    text += ' ';
    text.append(number, std::to_chars(number, number + sizeof number, value).ptr);
  };
  long long base = 1;
  for (int m = 0; m < meshes.Count(); ++m) {
    text += "o mesh" + std::to_string(m + 1) + "\n";
    for (const ON_3fPoint& v : meshes[m].m_V) {
      text += 'v';
      for (float c : {v.x, v.y, v.z}) put(c == 0.0f ? 0.0f : c);
      text += '\n';
    }
    for (const ON_MeshFace& f : meshes[m].m_F) {
      text += 'f';
      for (int k = 0; k < (f.IsQuad() ? 4 : 3); ++k) put(base + f.vi[k]);
      text += '\n';
    }
    base += meshes[m].VertexCount();
  }
  return text;
}

// A mesh of `vertex_count` vertices (distinct, hashed coordinates, a -0 among them) and
// `face_count` faces over them, quads and triangles alternating; `seed` varies the numbers.
ON_Mesh MakeMesh(int vertex_count, int face_count, unsigned seed) {
  ON_Mesh mesh;
  for (int v = 0; v < vertex_count; ++v) {
    seed = seed * 1664525u + 1013904223u;
    const double x = static_cast<int>(seed >> 8) * 1e-3 - 8000.0;
    mesh.SetVertex(v, {x, v * 0.25, v == 1 ? -0.0 : 1.0 / (v + 1)});
  }
  for (int f = 0; f < face_count && vertex_count >= 3; ++f) {
    const int a = f % vertex_count, b = (f + 1) % vertex_count, c = (f + 2) % vertex_count;
    if (f % 2 == 0 && vertex_count >= 4)
      mesh.SetQuad(f, a, b, c, (f + 3) % vertex_count);
    else
      mesh.SetTriangle(f, a, b, c);
  }
  return mesh;
}

ON_ClassArray<ON_Mesh> MeshList(std::initializer_list<std::pair<int, int>> sizes) {
  ON_ClassArray<ON_Mesh> meshes;
  unsigned seed = 7;
  for (const auto& [vertices, faces] : sizes) meshes.Append(MakeMesh(vertices, faces, seed++));
  return meshes;
}

// Records (lines after the header) of a mesh.
long long Records(int vertices, int faces) { return 1LL + vertices + faces; }

struct ListCase {
  std::string name;
  ON_ClassArray<ON_Mesh> meshes;
};

std::vector<ListCase> MeshLists() {
  std::vector<ListCase> lists;
  lists.push_back({"no meshes", ON_ClassArray<ON_Mesh>()});
  lists.push_back({"one triangle", MeshList({{3, 1}})});
  lists.push_back({"empty meshes only", MeshList({{0, 0}, {0, 0}, {0, 0}})});
  lists.push_back(
      {"empty meshes between others", MeshList({{0, 0}, {4, 2}, {0, 0}, {0, 0}, {3, 1}, {0, 0}})});
  {
    ON_ClassArray<ON_Mesh> tiny;
    for (int i = 0; i < 40000; ++i) tiny.Append(MakeMesh(4, 1, static_cast<unsigned>(i)));
    lists.push_back({"40000 one-face meshes", std::move(tiny)});
  }
  lists.push_back({"one mesh of several chunks", MeshList({{static_cast<int>(2 * kObjChunkRecords),
                                                            static_cast<int>(kObjChunkRecords)}})});
  {
    ON_ClassArray<ON_Mesh> mixed;
    for (int i = 0; i < 300; ++i)
      mixed.Append(MakeMesh((i * 37) % 700, (i * 53) % 900, static_cast<unsigned>(i)));
    lists.push_back({"300 meshes of mixed sizes", std::move(mixed)});
  }
  // A chunk boundary at each record of a small mesh (its "o" line, each vertex, each face), placed
  // by a first mesh of vertices only whose records fill the first chunk up to there.
  for (long long at = 0; at < Records(4, 3); ++at) {
    const int filler = static_cast<int>(kObjChunkRecords - 1 - at);
    lists.push_back({"boundary at record " + std::to_string(at) + " of a mesh",
                     MeshList({{filler, 0}, {4, 3}, {3, 1}})});
  }
  return lists;
}

class ParallelWriter : public testing::Test {
 protected:
  void TearDown() override { SetWorkerThreadCount(0); }

  testsupport::TempDir temp_{"mosk_parallel"};
  std::string path_ = temp_ / "out.obj";
};

TEST_F(ParallelWriter, EveryThreadCountWritesTheSameBytes) {
  for (const ListCase& list : MeshLists()) {
    const std::string expected = SequentialText(list.meshes);
    for (int threads = 1; threads <= kMaxThreads; ++threads) {
      SetWorkerThreadCount(threads);
      std::string error;
      ASSERT_TRUE(WriteObjFile(list.meshes, path_, error)) << list.name << ": " << error;
      const std::string written = testsupport::readFile(path_);
      // Not EXPECT_EQ: a mismatch of megabytes would drown the report; say where it starts.
      if (written != expected) {
        std::size_t at = 0;
        while (at < written.size() && at < expected.size() && written[at] == expected[at]) ++at;
        ADD_FAILURE() << list.name << ", " << threads << " threads: " << written.size()
                      << " bytes instead of " << expected.size() << ", first difference at byte "
                      << at;
      }
    }
  }
  EXPECT_EQ(testsupport::folderEntries(temp_.path().string()), std::vector<std::string>{"out.obj"});
}

TEST_F(ParallelWriter, AFileOfSeveralWritebackStepsWritesTheSameBytes) {
  // The disk writes are started in growing steps while the rest is formatted and written: by the
  // formatting threads in a large file, by the writing thread once every chunk has been started
  // (a small file's chunks all start at once). Files of a few first steps and of several of the
  // largest, in meshes of a few chunks each.
  struct Case {
    const char* name;
    int meshes;
    std::size_t atLeast;  // bytes of text
  };
  const Case cases[] = {
      {"a few first steps, every chunk started at once", 3,
       static_cast<std::size_t>(3 * kObjFirstWritebackBytes)},
      {"several of the largest steps", 30, static_cast<std::size_t>(2 * kObjWritebackBytes)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ON_ClassArray<ON_Mesh> meshes;
    for (int i = 0; i < c.meshes; ++i)
      meshes.Append(MakeMesh(static_cast<int>(2 * kObjChunkRecords),
                             static_cast<int>(kObjChunkRecords / 2), static_cast<unsigned>(i)));
    const std::string expected = SequentialText(meshes);
    ASSERT_GT(expected.size(), c.atLeast);
    for (int threads : {1, 2, 7, 16}) {
      SetWorkerThreadCount(threads);
      std::string error;
      ASSERT_TRUE(WriteObjFile(meshes, path_, error)) << error;
      EXPECT_TRUE(testsupport::readFile(path_) == expected) << threads << " threads";
    }
    EXPECT_EQ(testsupport::folderEntries(temp_.path().string()),
              std::vector<std::string>{"out.obj"});
  }
}

TEST_F(ParallelWriter, TheFirstFaultInListOrderIsReportedAtEveryThreadCount) {
  // Meshes are checked in ranges on several threads: a fault in a later range, found sooner, must
  // not win over the first in the list.
  ON_ClassArray<ON_Mesh> meshes;
  for (int i = 0; i < 60000; ++i) meshes.Append(MakeMesh(4, 1, static_cast<unsigned>(i)));
  meshes[52000].m_V[2].x = std::numeric_limits<float>::quiet_NaN();
  meshes[31000].SetTriangle(0, 0, 1, 9);
  meshes[30999].m_V[3] = ON_3fPoint(1.5f, 2.0f, -std::numeric_limits<float>::infinity());
  const std::string first = "mesh 31000, vertex 4: coordinate is not finite (1.5, 2, -inf)";
  const std::string second = "mesh 31001, face 1: vertex index 9 out of range (4 vertices)";
  for (int threads = 1; threads <= kMaxThreads; ++threads) {
    SetWorkerThreadCount(threads);
    std::string error;
    EXPECT_FALSE(WriteObjFile(meshes, path_, error));
    EXPECT_EQ(error, "cannot write '" + path_ + "': " + first) << threads << " threads";
  }
  meshes[30999].m_V[3].z = 0;
  for (int threads : {1, 3, 16}) {
    SetWorkerThreadCount(threads);
    std::string error;
    EXPECT_FALSE(WriteObjFile(meshes, path_, error));
    EXPECT_EQ(error, "cannot write '" + path_ + "': " + second) << threads << " threads";
  }
  EXPECT_TRUE(testsupport::folderEntries(temp_.path().string()).empty());
}

TEST_F(ParallelWriter, FailedWriteAmidParallelWorkKeepsTheOldFile) {
  // More chunks than any thread count keeps in flight, so workers are busy and waiting when the
  // write fails.
  const ON_ClassArray<ON_Mesh> meshes = MeshList(
      {{static_cast<int>(40 * kObjChunkRecords), static_cast<int>(10 * kObjChunkRecords)}});
  for (int threads : {1, 2, 5, 16}) {
    std::ofstream(path_, std::ios::binary) << "old content\n";
    const std::string error =
        testsupport::runForked([&] {
          SetWorkerThreadCount(threads);
          // The file-size limit makes write() fail with EFBIG, as a full
          // disk fails it with ENOSPC.
          std::signal(SIGXFSZ, SIG_IGN);
          const rlimit limit{3 << 20, 3 << 20};
          if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
          std::string text;
          std::fputs(WriteObjFile(meshes, path_, text) ? "written" : text.c_str(), stdout);
          return 0;
        }).output;
    EXPECT_EQ(error, "write to '" + path_ + "' failed: File too large") << threads << " threads";
    EXPECT_EQ(testsupport::readFile(path_), "old content\n") << threads << " threads";
    EXPECT_EQ(testsupport::folderEntries(temp_.path().string()),
              std::vector<std::string>{"out.obj"});
  }
}

}  // namespace
