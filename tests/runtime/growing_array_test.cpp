// The drawing's flat storage array: contents survive every growth and shrink, from a few values to
// blocks the C library maps on their own (which realloc moves without copying); a large block's
// pages are made ready ahead of the appends, no further than the lead.
#include "cadhost/runtime/growing_array.h"

#include "platform/threads/worker_threads.h"
#include "testsupport/thread_count.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace cadrt {
namespace {

bool holdsSequence(const GrowingArray<uint64_t>& a, size_t n) {
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (a[i] != i * 7 + 1) return false;
  return true;
}

TEST(GrowingArray, KeepsEveryValueWhileGrowingPastMappedBlockSizes) {
  for (size_t n : {size_t(1), size_t(65), size_t(100000), size_t(6000000)}) {
    GrowingArray<uint64_t> a;
    for (size_t i = 0; i < n; ++i) a.push_back(i * 7 + 1);
    EXPECT_TRUE(holdsSequence(a, n)) << n;
    EXPECT_GE(a.capacity(), n);
    a.shrink_to_fit();
    EXPECT_EQ(a.capacity(), n);
    EXPECT_TRUE(holdsSequence(a, n)) << n;
    a.push_back(n * 7 + 1);  // grows again after the shrink
    EXPECT_TRUE(holdsSequence(a, n + 1)) << n;
  }
}

TEST(GrowingArray, PushBackOfItsOwnValueWhileItMoves) {
  GrowingArray<double> a;
  a.push_back(2.5);
  for (int i = 0; i < 20; ++i) {
    a.shrink_to_fit();  // full: the next push_back moves the storage the value lives in
    a.push_back(a.back() + 1);
  }
  ASSERT_EQ(a.size(), 21u);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], 2.5 + double(i));
}

TEST(GrowingArray, AppendsListsAcrossGrowthAndReservesWithoutChangingContents) {
  GrowingArray<int16_t> a;
  a.reserve(3);
  EXPECT_EQ(a.capacity(), 3u);
  EXPECT_TRUE(a.empty());
  for (int i = 0; i < 1000; ++i)
    a.append({int16_t(i), int16_t(-i), int16_t(i % 7), int16_t(32767)});
  ASSERT_EQ(a.size(), 4000u);
  a.reserve(100000);
  EXPECT_EQ(a.capacity(), 100000u);
  a.reserve(10);  // never shrinks
  EXPECT_EQ(a.capacity(), 100000u);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(a[4 * i], i);
    EXPECT_EQ(a[4 * i + 1], -i);
    EXPECT_EQ(a[4 * i + 2], i % 7);
    EXPECT_EQ(a[4 * i + 3], 32767);
  }
}

TEST(GrowingArray, MovesHandOverTheStorage) {
  GrowingArray<uint64_t> a;
  for (size_t i = 0; i < 100; ++i) a.push_back(i * 7 + 1);
  GrowingArray<uint64_t> b(std::move(a));
  EXPECT_TRUE(holdsSequence(b, 100));
  EXPECT_EQ(a.size(), 0u);  // NOLINT(bugprone-use-after-move): moved-from is empty
  GrowingArray<uint64_t> c;
  c.push_back(5);
  c = std::move(b);
  EXPECT_TRUE(holdsSequence(c, 100));
  a.push_back(1);  // a moved-from array is usable
  EXPECT_EQ(a.size(), 1u);
  a.shrink_to_fit();
  GrowingArray<uint64_t> empty;
  empty.shrink_to_fit();
  EXPECT_EQ(empty.capacity(), 0u);
}

// The first page in [from, to) that is resident (`resident` true) or not (false), or nullptr.
const void* findPage(uintptr_t from, uintptr_t to, bool resident) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  from = (from + page - 1) & ~(page - 1);
  to &= ~(page - 1);
  if (from >= to) return nullptr;
  std::vector<unsigned char> flags((to - from) / page);
  if (mincore(reinterpret_cast<void*>(from), to - from, flags.data()) != 0)
    return reinterpret_cast<const void*>(from);
  for (size_t i = 0; i < flags.size(); ++i)
    if (((flags[i] & 1) != 0) == resident) return reinterpret_cast<const void*>(from + i * page);
  return nullptr;
}

struct ReadyCase {
  int threads;
  bool batches;  // appended in batches from elsewhere, as parts of a drawing read on threads
};

TEST(GrowingArray, LargeBlocksAreReadyAheadOfTheAppendsAndNoFurther) {
  constexpr size_t n = 5'000'000;  // 40 MB of 64 reserved by doubling
  // Where the kernel gives anonymous memory transparent huge pages unasked, a fault maps up to
  // 2 MiB around the address.
  constexpr size_t hugePageSlack = size_t{2} << 20;
  for (const ReadyCase c : {ReadyCase{1, false}, ReadyCase{4, false}, ReadyCase{4, true}}) {
    SCOPED_TRACE(std::to_string(c.threads) + " threads" + (c.batches ? ", batches" : ""));
    SetWorkerThreadCount(c.threads);
    const int before = testsupport::countThreads();
    {
      GrowingArray<uint64_t> a;
      if (c.batches) {
        std::vector<uint64_t> batch(1000);
        for (size_t i = 0; i < n; i += batch.size()) {
          for (size_t k = 0; k < batch.size(); ++k) batch[k] = (i + k) * 7 + 1;
          a.append(batch.data(), batch.size());
        }
      } else {
        for (size_t i = 0; i < n; ++i) a.push_back(i * 7 + 1);
      }
      ASSERT_TRUE(holdsSequence(a, n));
      WaitForReadyAhead(a.begin());
      EXPECT_EQ(testsupport::awaitThreadCount(before + (c.threads > 1 ? 1 : 0)),
                before + (c.threads > 1 ? 1 : 0))
          << "one thread for the block";

      const auto end = reinterpret_cast<uintptr_t>(a.end());
      const auto capacityEnd = reinterpret_cast<uintptr_t>(a.begin() + a.capacity());
      if (c.threads > 1) {
        EXPECT_EQ(findPage(end, end + kReadyAheadLeadBytes - kReadyAheadReportBytes, false),
                  nullptr)
            << "a page within the lead is not ready";
      }
      const uintptr_t ready = end + (c.threads > 1 ? kReadyAheadLeadBytes : 0) + hugePageSlack;
      EXPECT_EQ(findPage(ready, capacityEnd, true), nullptr) << "a page beyond the lead is ready";

      a.shrink_to_fit();  // a full block has nothing to make ready
      EXPECT_EQ(testsupport::awaitThreadCount(before), before);
      EXPECT_TRUE(holdsSequence(a, n));
      a.push_back(n * 7 + 1);
      EXPECT_TRUE(holdsSequence(a, n + 1));
    }
    EXPECT_EQ(testsupport::awaitThreadCount(before), before) << "after the array is gone";
  }
  SetWorkerThreadCount(0);
}

}  // namespace
}  // namespace cadrt
