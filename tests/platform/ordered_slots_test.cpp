// Tests of OrderedSlots taken in order by one consumer: every item produced once, into its own
// slot, and taken in order whoever produced it; a stop ends the workers with items left.
#include "platform/threads/ordered_slots.h"

#include <atomic>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Item {
  std::int64_t number = -1;  // the item the slot holds
};

// Workers and the consumer produce; the consumer takes `take` items in order, then stops the rest.
void RunConsumer(std::uint32_t count, std::uint32_t slots, int workers, std::uint32_t take,
                 std::vector<std::atomic<int>>& produced, std::vector<std::int64_t>& taken) {
  OrderedSlots<Item> window(count, slots);
  const auto produce = [&](std::uint32_t item, Item& data) {
    ++produced[item];
    data.number = item;
  };
  window.StartWorkers(workers, [&] {
    window.Produce(
        [&](std::uint32_t item, Item& data) {
          produce(item, data);
          return true;
        },
        [](std::uint32_t) {});
  });
  for (std::uint32_t item = 0; item < take; ++item) {
    taken.push_back(window.AwaitReady(item, produce).number);
    window.Release(item);
  }
  window.StopAndJoin();
}

TEST(OrderedSlots, TakesEveryItemInOrderOnce) {
  struct Case {
    std::uint32_t count, slots;
    int workers;
  };
  const Case cases[] = {{0, 1, 0},   {1, 1, 0},   {9, 2, 0},    {9, 1, 3},
                        {100, 3, 2}, {500, 8, 3}, {500, 16, 7}, {64, 64, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.count << " items, " << c.slots << " slots, " << c.workers << " workers");
    std::vector<std::atomic<int>> produced(c.count);
    std::vector<std::int64_t> taken;
    RunConsumer(c.count, c.slots, c.workers, c.count, produced, taken);
    ASSERT_EQ(taken.size(), c.count);
    for (std::uint32_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(taken[i], i);
      EXPECT_EQ(produced[i], 1) << "item " << i;
    }
  }
}

TEST(OrderedSlots, StopEndsTheWorkersWithItemsLeft) {
  for (int workers : {1, 3, 8}) {
    std::vector<std::atomic<int>> produced(1000);
    std::vector<std::int64_t> taken;
    RunConsumer(1000, 4, workers, 10, produced, taken);
    ASSERT_EQ(taken.size(), 10u);
    int total = 0;
    for (std::uint32_t i = 0; i < 1000; ++i) {
      EXPECT_LE(produced[i], 1) << "item " << i;
      total += produced[i];
    }
    // Past the items taken, at most the slots' worth and one a worker were produced.
    EXPECT_LE(total, 10 + 4 + workers);
  }
}

}  // namespace
