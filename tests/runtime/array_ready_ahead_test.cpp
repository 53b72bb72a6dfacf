// The host's ready-ahead threads behind the mesh subset's large-block hooks: large ON_ClassArray
// blocks are made ready ahead of their appends on a thread of their own, the elements are the same
// for every thread count and way of filling, the pages ahead of the appends are faulted in and no
// further than the lead, and each block's thread ends with its block.
#include "cadhost/runtime/array_ready_ahead.h"

#include "nurbs/on_array.h"
#include "platform/threads/ready_ahead.h"
#include "platform/threads/worker_threads.h"
#include "testsupport/thread_count.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Sixteen to a page, each constructed with a write to its first bytes.
struct Item {
  int value = 0;
  unsigned char rest[252];
};
static_assert(sizeof(Item) == 256);

constexpr std::size_t kMiB = std::size_t{1} << 20;
// Past glibc's largest mmap threshold, so that every block is a new mapping no page of which has
// been touched.
constexpr int kLargeCount = static_cast<int>(40 * kMiB / sizeof(Item));

class ReadyAhead : public ::testing::Test {
 protected:
  // The runtime installed them when it loaded; installing again changes nothing.
  void SetUp() override { cadrt::installArrayReadyAhead(); }
  void TearDown() override { SetWorkerThreadCount(0); }
};

void AppendNumbered(ON_ClassArray<Item>& array, int count) {
  for (int i = 0; i < count; ++i) {
    Item& item = array.AppendNew();
    item.value = array.Count() - 1;
  }
}

std::string CheckNumbered(const ON_ClassArray<Item>& array, int count) {
  if (array.Count() != count)
    return "count " + std::to_string(array.Count()) + ", expected " + std::to_string(count);
  for (int i = 0; i < count; ++i)
    if (array[i].value != i)
      return "element " + std::to_string(i) + " holds " + std::to_string(array[i].value);
  return "";
}

// Which pages of [begin, begin + bytes) are resident, one flag a page; `begin` is page-aligned.
std::vector<bool> ResidentPages(const void* begin, std::size_t bytes) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> flags((bytes + page - 1) / page);
  if (mincore(const_cast<void*>(begin), bytes, flags.data()) != 0) return {};
  std::vector<bool> resident;
  for (unsigned char flag : flags) resident.push_back((flag & 1) != 0);
  return resident;
}

struct FillCase {
  const char* name;
  int threads;
  void (*fill)(ON_ClassArray<Item>& array, int count);
};

TEST_F(ReadyAhead, ElementsAreTheSameForEveryThreadCountAndWayOfFilling) {
  const FillCase cases[] = {
      {"reserved, then appended", 1,
       [](ON_ClassArray<Item>& a, int n) {
         a.Reserve(n);
         AppendNumbered(a, n);
       }},
      {"reserved, then appended", 4,
       [](ON_ClassArray<Item>& a, int n) {
         a.Reserve(n);
         AppendNumbered(a, n);
       }},
      {"grown by doubling through several large blocks", 4, AppendNumbered},
      {"half appended, moved into another array, appended there", 4,
       [](ON_ClassArray<Item>& a, int n) {
         ON_ClassArray<Item> first;
         first.Reserve(n);
         AppendNumbered(first, n / 2);
         a = std::move(first);
         AppendNumbered(a, n - n / 2);
       }},
      {"filled, then copied, the copy kept", 4,
       [](ON_ClassArray<Item>& a, int n) {
         ON_ClassArray<Item> original;
         original.Reserve(n);
         AppendNumbered(original, n);
         a = original;
       }},
      {"set count, then numbered", 4,
       [](ON_ClassArray<Item>& a, int n) {
         a.SetCount(n);
         for (int i = 0; i < n; ++i) a[i].value = i;
       }},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.threads) + " threads");
    SetWorkerThreadCount(c.threads);
    ON_ClassArray<Item> array;
    c.fill(array, kLargeCount);
    EXPECT_EQ(CheckNumbered(array, kLargeCount), "");
  }
}

struct LifeCase {
  const char* name;
  int threads;
  int extra_while_alive;  // threads beside the test's own while the arrays live
  // Reads the count into `observed` as testsupport::awaitThreadCount(expected) does.
  void (*run)(std::vector<int>& observed, int expected);
};

TEST_F(ReadyAhead, EachLargeBlockHasOneThreadThatEndsWithIt) {
  const LifeCase cases[] = {
      {"one large block", 4, 1,
       [](std::vector<int>& observed, int expected) {
         ON_ClassArray<Item> a;
         a.Reserve(kLargeCount);
         observed.push_back(testsupport::awaitThreadCount(expected));
       }},
      {"one large block at one thread", 1, 0,
       [](std::vector<int>& observed, int expected) {
         ON_ClassArray<Item> a;
         a.Reserve(kLargeCount);
         AppendNumbered(a, kLargeCount);
         observed.push_back(testsupport::awaitThreadCount(expected));
       }},
      {"a small block", 4, 0,
       [](std::vector<int>& observed, int expected) {
         ON_ClassArray<Item> a;
         a.Reserve(static_cast<int>(kReadyAheadMinBytes / sizeof(Item)) - 1);
         observed.push_back(testsupport::awaitThreadCount(expected));
       }},
      {"regrown: the new block's thread replaces the old one's", 4, 1,
       [](std::vector<int>& observed, int expected) {
         ON_ClassArray<Item> a;
         a.Reserve(kLargeCount);
         observed.push_back(testsupport::awaitThreadCount(expected));
         AppendNumbered(a, kLargeCount + 1);
         observed.push_back(testsupport::awaitThreadCount(expected));
       }},
      {"moved: the thread goes with the block", 4, 1,
       [](std::vector<int>& observed, int expected) {
         ON_ClassArray<Item> a;
         a.Reserve(kLargeCount);
         ON_ClassArray<Item> b(std::move(a));
         observed.push_back(testsupport::awaitThreadCount(expected));
         a.Destroy();
         observed.push_back(testsupport::awaitThreadCount(expected));
       }},
      {"two large blocks", 4, 2,
       [](std::vector<int>& observed, int expected) {
         ON_ClassArray<Item> a, b;
         a.Reserve(kLargeCount);
         b.Reserve(kLargeCount);
         observed.push_back(testsupport::awaitThreadCount(expected));
       }},
  };
  for (const LifeCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.threads) + " threads");
    SetWorkerThreadCount(c.threads);
    const int before = testsupport::countThreads();
    std::vector<int> observed;
    c.run(observed, before + c.extra_while_alive);
    for (int count : observed) EXPECT_EQ(count, before + c.extra_while_alive);
    EXPECT_EQ(testsupport::awaitThreadCount(before), before) << "after the arrays are gone";
  }
}

struct ResidenceCase {
  int threads;
  std::size_t used_bytes;
};

TEST_F(ReadyAhead, PagesAheadOfTheAppendsAreReadyUpToTheLead) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  constexpr std::size_t lead = kReadyAheadLeadBytes;
  // At most the last report's distance behind the use, the block's thread was last told of it.
  constexpr std::size_t ready_at_least = lead - kReadyAheadReportBytes;
  // Where the kernel gives anonymous memory transparent huge pages unasked, a fault maps up to
  // 2 MiB around the address.
  constexpr std::size_t huge_page_slack = 2 * kMiB;
  const ResidenceCase cases[] = {
      {4, 0},         {4, 1},         {4, kMiB / 2}, {4, 3 * kMiB},  {4, 20 * kMiB + 4096},
      {4, 36 * kMiB}, {4, 40 * kMiB}, {1, 0},        {1, 20 * kMiB},
  };
  for (const ResidenceCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.threads) + " threads, " + std::to_string(c.used_bytes) +
                 " bytes used");
    SetWorkerThreadCount(c.threads);
    ON_ClassArray<Item> array;
    array.Reserve(kLargeCount);
    // Caught up with the first lead before the appends, the thread goes on from where it
    // stopped (block ends and leads need not fall on page boundaries).
    WaitForReadyAhead(array.Array());
    AppendNumbered(array, static_cast<int>((c.used_bytes + sizeof(Item) - 1) / sizeof(Item)));
    WaitForReadyAhead(array.Array());

    const auto start = reinterpret_cast<std::uintptr_t>(array.Array());
    const std::uintptr_t first_page = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + sizeof(Item) * kLargeCount) & ~(page - 1);
    const std::vector<bool> resident =
        ResidentPages(reinterpret_cast<void*>(first_page), end - first_page);
    ASSERT_EQ(resident.size(), (end - first_page) / page);
    const std::uintptr_t used_end = start + c.used_bytes;
    for (std::size_t i = 0; i < resident.size(); ++i) {
      const std::uintptr_t p = first_page + i * page;
      if (p + page <= used_end) {
        ASSERT_TRUE(resident[i]) << "page " << i << " holds elements";
      } else if (c.threads > 1 && p + page <= used_end + ready_at_least) {
        ASSERT_TRUE(resident[i]) << "page " << i << " lies within the lead";
      } else if (p >= used_end + (c.threads > 1 ? lead : 0) + huge_page_slack) {
        ASSERT_FALSE(resident[i]) << "page " << i << " lies beyond the lead";
      }
    }
    EXPECT_EQ(CheckNumbered(array, array.Count()), "");
  }
}

}  // namespace
