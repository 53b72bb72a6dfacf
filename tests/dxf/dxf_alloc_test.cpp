// The reader allocates nothing per pair or per entity: reading twice the faces costs no more heap
// allocations (counted by the allocation counter this test program links).
#include "cadhost/dxf/dxf_reader.h"
#include "cadhost/dxf/ignoring_sink.h"
#include "tests/dxf/dxf_fixture.h"
#include "testsupport/alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

namespace cad::test {
namespace {

class NullSink : public IgnoringSink {
 public:
  long entities = 0;
  void addEntity(const EntityCommon&, const EntityData&) override { ++entities; }
};

// `count` repetitions of a face, a solid, a polyface with four records and a light-weight polyline,
// all with handles and layers as R2018 writes them.
std::string drawing(int count) {
  std::string body = "0 SECTION\n2 HEADER\n9 $ACADVER\n1 AC1032\n0 ENDSEC\n0 SECTION\n2 ENTITIES\n";
  for (int i = 0; i < count; ++i) {
    body +=
        "0 3DFACE\n5 2F\n330 1F\n100 AcDbEntity\n8 Faces of the building\n100 AcDbFace\n"
        "10 1.5\n20 2.5\n30 3.5\n11 4\n21 5\n31 6\n12 7\n22 8\n32 9\n70 0\n"
        "0 SOLID\n5 30\n8 Solids\n10 1\n20 2\n30 3\n11 4\n21 5\n31 6\n12 7\n22 8\n32 9\n230 -1\n"
        "0 POLYLINE\n5 31\n8 Meshes\n70 64\n71 3\n72 1\n"
        "0 VERTEX\n5 32\n8 Meshes\n10 1\n20 2\n30 3\n70 192\n0 VERTEX\n5 33\n8 Meshes\n70 192\n"
        "0 VERTEX\n5 34\n8 Meshes\n70 192\n0 VERTEX\n5 35\n8 Meshes\n70 128\n71 1\n72 -2\n73 3\n"
        "0 SEQEND\n5 36\n8 Meshes\n"
        "0 LWPOLYLINE\n5 37\n8 Faces of the building\n90 3\n10 1\n20 2\n10 3\n20 4\n10 5\n20 6\n";
  }
  return body + "0 ENDSEC\n0 EOF\n";
}

long allocationsToRead(const std::string& bytes, long expectedEntities,
                       const ReadOptions& options = {.jobs = 1}) {
  NullSink sink;
  std::string message;
  message.reserve(256);
  const auto before = CountedAllocations();
  const std::optional<ReadError> error = readDxfBytes(bytes, "t.dxf", sink, options);
  const bool ok = !error;
  if (error) message = error->message();
  const auto used = CountedAllocations() - before;
  EXPECT_TRUE(ok) << message;
  EXPECT_EQ(sink.entities, expectedEntities);
  return used;
}

TEST(Allocations, DoNotGrowWithTheNumberOfEntities) {
  for (int format : {0, 1, 2}) {
    SCOPED_TRACE(format);
    auto bytesOf = [&](int n) {
      return format == 0 ? ascii(drawing(n)) : binary(drawing(n), format);
    };
    std::string small = bytesOf(100), large = bytesOf(1000);
    long a = allocationsToRead(small, 400);
    long b = allocationsToRead(large, 4000);
    EXPECT_EQ(a, b) << "the reader allocates per entity or pair";
    EXPECT_LT(b, 60);
  }
}

// On several threads: the threads, the readers of each thread and the buffers of the pieces in
// flight allocate, once each.
TEST(Allocations, OnThreadsDoNotGrowWithTheNumberOfEntities) {
  for (int format : {0, 1, 2}) {
    SCOPED_TRACE(format);
    auto bytesOf = [&](int n) {
      return format == 0 ? ascii(drawing(n)) : binary(drawing(n), format);
    };
    const ReadOptions options{.jobs = 4, .pieceBytes = 4096};
    long a = allocationsToRead(bytesOf(1000), 4000, options);
    long b = allocationsToRead(bytesOf(4000), 16000, options);
    // Each thread's reader of entities fills its buffers once, on whichever pieces it happens to
    // read first, so the counts differ by a few buffers from run to run; allocating for each of
    // the 12,000 more entities would differ by thousands.
    EXPECT_LT(std::abs(b - a), 64) << "the reader allocates per entity or pair";
    EXPECT_LT(b, 300);
  }
}

}  // namespace
}  // namespace cad::test
