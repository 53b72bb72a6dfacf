// The large-block hooks: what an ON_ClassArray tells them of its blocks, and that small blocks
// and arrays without hooks never call them.
#include "nurbs/on_array.h"
#include "nurbs/on_block_hooks.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One item fills 256 bytes, so counts turn into whole block sizes: 4096 items make the 1 MiB
// report step.
struct Item {
  int value = 0;
  unsigned char rest[252];
};
static_assert(sizeof(Item) == 256);

// The fewest items whose block counts as large; one fewer stays below the limit.
constexpr int kLargeCount = static_cast<int>(ON_kLargeBlockBytes / sizeof(Item));
// The hooks below ask to hear of the use every this many bytes.
constexpr std::size_t kReportEvery = std::size_t{1} << 20;

struct Call {
  char what;  // 's' start, 'r' report, 'x' stop
  const void* block;
  std::size_t bytes;  // start: the block's size; else 0
  std::size_t used;   // start and report: the use; else 0
  bool operator==(const Call&) const = default;
};
std::vector<Call> calls;

// Gives the next multiple strictly above `used`: 0 gives 1 MiB, and exactly 1 MiB gives 2 MiB, so
// a mark just reported is not asked for again.
std::size_t NextReport(std::size_t used) { return (used / kReportEvery + 1) * kReportEvery; }

// Start, report and stop, in that order. The first two return the use at which the next report is
// wanted; a stop asks for nothing more.
const ON_LargeBlockHooks kRecordingHooks = {
    [](const void* block, std::size_t bytes, std::size_t used) noexcept {
      calls.push_back({'s', block, bytes, used});
      return NextReport(used);
    },
    [](const void* block, std::size_t used) noexcept {
      calls.push_back({'r', block, 0, used});
      return NextReport(used);
    },
    [](const void* block) noexcept {
      calls.push_back({'x', block, 0, 0});
    },
};

class BlockHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    ON_SetLargeBlockHooks(kRecordingHooks);
  }
  // Empty hooks go back in, so arrays of later tests are not recorded.
  void TearDown() override { ON_SetLargeBlockHooks({}); }
};

void AppendNumbered(ON_ClassArray<Item>& array, int count) {
  for (int i = 0; i < count; ++i) {
    Item& item = array.AppendNew();
    // Count() already includes the new item, so numbering goes on correctly in an array that held
    // items before.
    item.value = array.Count() - 1;
  }
}

bool Numbered(const ON_ClassArray<Item>& array) {
  for (int i = 0; i < array.Count(); ++i)
    if (array[i].value != i) return false;
  return true;
}

}  // namespace

TEST_F(BlockHooks, ALargeBlockIsStartedReportedAtTheUseAskedForAndStopped) {
  // Declared outside the scope because the stop comes from the array's destructor; afterwards the
  // address is only compared, never read through.
  const void* block = nullptr;
  {
    ON_ClassArray<Item> array;
    array.Reserve(kLargeCount);
    block = array.Array();
    // 12288 items. The last append starts with 12287 in use, just below 3 MiB, so only the marks
    // at 1 and 2 MiB are reported.
    AppendNumbered(array, static_cast<int>(3 * kReportEvery / sizeof(Item)));
    EXPECT_TRUE(Numbered(array));
  }
  // A report comes as the append that reaches the use asked for is about to be made.
  const std::vector<Call> expected = {
      {'s', block, ON_kLargeBlockBytes, 0},
      {'r', block, 0, kReportEvery},
      {'r', block, 0, 2 * kReportEvery},
      {'x', block, 0, 0},
  };
  EXPECT_EQ(calls, expected);
}

TEST_F(BlockHooks, RegrowingStopsTheOldBlockAndStartsTheNewOneWithItsUse) {
  ON_ClassArray<Item> array;
  array.Reserve(kLargeCount);
  const void* first = array.Array();
  // One item more than the block holds forces the regrowth.
  AppendNumbered(array, kLargeCount + 1);
  const void* second = array.Array();
  EXPECT_TRUE(Numbered(array));
  // Reports are left out, as their number depends on the size of a large block.
  std::vector<Call> ends;
  for (const Call& c : calls)
    if (c.what != 'r') ends.push_back(c);
  const std::vector<Call> expected = {
      {'s', first, ON_kLargeBlockBytes, 0},
      {'x', first, 0, 0},
      {'s', second, 2 * ON_kLargeBlockBytes, ON_kLargeBlockBytes},
  };
  EXPECT_EQ(ends, expected);
}

TEST_F(BlockHooks, SmallBlocksAndMovesCallNothing) {
  {
    ON_ClassArray<Item> small;
    small.Reserve(kLargeCount - 1);
    AppendNumbered(small, kLargeCount - 1);
    ON_ClassArray<Item> moved(std::move(small));
    EXPECT_TRUE(Numbered(moved));
  }
  EXPECT_TRUE(calls.empty());
  {
    ON_ClassArray<Item> large;
    large.Reserve(kLargeCount);
    ON_ClassArray<Item> moved(std::move(large));
    ASSERT_EQ(calls.size(), 1u) << "a move keeps the block: no stop, no new start";
  }
  // Both arrays are gone by now, yet only one stop was added: the moved-from array had no block to
  // stop.
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls.back().what, 'x');
}

TEST(BlockHooksNone, WithoutHooksLargeBlocksWorkAlike) {
  ON_SetLargeBlockHooks({});
  ON_ClassArray<Item> array;
  // Without a Reserve the array grows from nothing past the large size, so it passes through small
  // and large blocks.
  AppendNumbered(array, kLargeCount + 1);
  EXPECT_TRUE(Numbered(array));
  EXPECT_EQ(array.Count(), kLargeCount + 1);
}
