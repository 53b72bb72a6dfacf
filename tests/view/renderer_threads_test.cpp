// The software renderer's threads: all the jobs without a memory limit, as many as the limit
// leaves room for beside the driver under one, and always one.
#include "cadhost/view/renderer_threads.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t kMiB = 1u << 20;

TEST(RendererThreads, AsManyAsTheAddressSpaceLimitLeavesRoomFor) {
  struct Case {
    int jobs;
    std::optional<uint64_t> limit;
    uint64_t inUse;
    int threads;
  };
  const Case cases[] = {
      {15, std::nullopt, 100 * kMiB, 15},
      {0, std::nullopt, 0, 1},
      // ulimit -v 1500000 (about 1465 MiB) with 15 processors: 15 threads took 2.5 GB and crashed.
      {15, 1500000 * 1024ull, 10 * kMiB, 5},
      {2, 1500000 * 1024ull, 10 * kMiB, 2},
      // A large drawing in memory leaves less room.
      {15, 1500000 * 1024ull, 700 * kMiB, 1},
      {15, 4096 * kMiB, 10 * kMiB, 15},
      // Too little for even one: one, and the renderer's own failure is reported.
      {15, 300 * kMiB, 10 * kMiB, 1},
      {15, 300 * kMiB, 400 * kMiB, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jobs);
    SCOPED_TRACE(c.limit ? std::to_string(*c.limit / kMiB) + " MiB" : "no limit");
    EXPECT_EQ(cadview::chooseRendererThreads(c.jobs, c.limit, c.inUse), c.threads);
  }
}

}  // namespace
