// Tests of ProduceInOrder: every item produced once, consumed in order after its produce, one
// consume at a time, no two live items in one slot, and a stop that leaves nothing running.
#include "platform/threads/produce_in_order.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// What the callbacks saw, checked after the run.
struct Trace {
  // The atomics are built in place at their final number. They can be neither copied nor moved, so
  // the vector must not be resized later.
  explicit Trace(std::size_t count, std::size_t slots)
      : produced(count), slot_owner(std::make_unique<std::atomic<long long>[]>(slots)) {
    for (std::size_t s = 0; s < slots; ++s) slot_owner[s] = -1;
  }
  std::vector<std::atomic<int>> produced;
  std::unique_ptr<std::atomic<long long>[]> slot_owner;  // the live item in each slot, or -1
  // Worker threads count what goes wrong here, and the test checks the total once the run is over.
  std::atomic<int> faults{0};
  std::atomic<int> produce_calls{0};
  std::atomic<int> consuming{0};      // consume calls running at the moment
  std::vector<std::size_t> consumed;  // consumes never overlap: one thread at a time appends
};

// The default for stop_after is the largest size_t, which no item reaches, so consume then returns
// true throughout.
bool RunTraced(Trace& trace, std::size_t count, int threads, std::size_t slots,
               std::size_t stop_after = static_cast<std::size_t>(-1)) {
  return ProduceInOrder(
      count, threads, slots,
      [&](std::size_t item, std::size_t slot) {
        ++trace.produce_calls;
        // Must be set afresh in each call, because a failed compare_exchange_strong overwrites it
        // with the current owner. The exchange succeeds only when the slot is free, so checking
        // and claiming are one atomic step.
        long long free_slot = -1;
        if (slot != item % slots || !trace.slot_owner[slot].compare_exchange_strong(
                                        free_slot, static_cast<long long>(item)))
          ++trace.faults;
        // Last step of the callback, so a count of 1 seen by consume means that the produce of
        // that item has done its work.
        ++trace.produced[item];
      },
      [&](std::size_t item, std::size_t slot) {
        // The increment yields the new value, so anything other than 1 means another consume is
        // still running.
        if (++trace.consuming != 1) ++trace.faults;
        if (slot != item % slots || trace.produced[item] != 1 ||
            trace.slot_owner[slot] != static_cast<long long>(item))
          ++trace.faults;
        // Freed before the callback returns, because a later item may claim the slot right after
        // that. With 3 slots, item 7 reuses slot 1 once item 4 has been consumed.
        trace.slot_owner[slot] = -1;
        trace.consumed.push_back(item);
        --trace.consuming;
        return item != stop_after;
      });
}

TEST(ProduceInOrder, ProducesEachItemOnceAndConsumesInOrder) {
  struct Case {
    std::size_t count;
    int threads;
    std::size_t slots;
  };
  // Covers the edges: no items, one item, fewer items than threads, and many threads sharing one
  // slot, which forces strict alternation of produce and consume.
  const Case cases[] = {
      {0, 4, 8},    {1, 4, 8},   {5, 1, 1},    {7, 1, 3},      {100, 4, 8},
      {100, 16, 1}, {3, 16, 32}, {1000, 8, 3}, {2000, 16, 32}, {500, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.count << " items, " << c.threads << " threads, " << c.slots << " slots");
    Trace trace(c.count, c.slots);
    EXPECT_TRUE(RunTraced(trace, c.count, c.threads, c.slots));
    EXPECT_EQ(trace.faults, 0);
    // An ASSERT, because the loop below indexes consumed up to count.
    ASSERT_EQ(trace.consumed.size(), c.count);
    for (std::size_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(trace.consumed[i], i);
      EXPECT_EQ(trace.produced[i], 1) << "item " << i;
    }
  }
}

TEST(ProduceInOrder, FalseFromConsumeStopsEverything) {
  for (int threads : {1, 2, 8, 16}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    const std::size_t slots = 2 * static_cast<std::size_t>(threads);
    Trace trace(1000, slots);
    EXPECT_FALSE(RunTraced(trace, 1000, threads, slots, 10));
    EXPECT_EQ(trace.faults, 0);
    // Items 0 to 10 are consumed, the last one being the one whose consume returned false.
    ASSERT_EQ(trace.consumed.size(), 11u);
    for (std::size_t i = 0; i <= 10; ++i) EXPECT_EQ(trace.consumed[i], i);
    // Nothing beyond the window was produced.
    EXPECT_LE(trace.produce_calls, static_cast<int>(11 + slots));
  }
}

TEST(ProduceInOrder, OneThreadRunsEverythingOnTheCaller) {
  const std::thread::id caller = std::this_thread::get_id();
  // Plain integers are enough here, as a single thread is expected to make the calls.
  int elsewhere = 0;
  std::size_t consumed = 0;
  EXPECT_TRUE(ProduceInOrder(
      50, 1, 4,
      [&](std::size_t, std::size_t) {
        if (std::this_thread::get_id() != caller) ++elsewhere;
      },
      [&](std::size_t, std::size_t) {
        ++consumed;
        return true;
      }));
  EXPECT_EQ(elsewhere, 0);
  EXPECT_EQ(consumed, 50u);
}

TEST(ProduceInOrder, AnExceptionStopsTheWorkAndReachesTheCaller) {
  for (int threads : {1, 2, 4, 16}) {
    for (bool in_consume : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << threads << " threads, thrown in " << (in_consume ? "consume" : "produce"));
      std::atomic<int> running{0};
      std::vector<std::size_t> consumed;
      try {
        ProduceInOrder(
            400, threads, 8,
            [&](std::size_t item, std::size_t) {
              ++running;
              if (!in_consume && item == 37) {
                // The throw skips the decrement at the end of the lambda, so it is done here;
                // otherwise running would stay at 1 and look like a thread left behind.
                --running;
                throw std::runtime_error("item 37");
              }
              --running;
            },
            [&](std::size_t item, std::size_t) {
              // Recorded before the throw, so the failing item itself counts: items 0 to 37 make
              // exactly 38 entries.
              consumed.push_back(item);
              if (in_consume && item == 37) throw std::runtime_error("item 37");
              return true;
            });
        // Reached only if ProduceInOrder returns normally, which would mean the exception was
        // swallowed.
        ADD_FAILURE() << "no exception";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "item 37");
      }
      // Every thread has ended: nothing runs any more. What was consumed is a prefix, in order,
      // that stops at the item that threw.
      EXPECT_EQ(running, 0);
      ASSERT_LE(consumed.size(), 38u);
      if (in_consume) {
        EXPECT_EQ(consumed.size(), 38u);
      }
      for (std::size_t i = 0; i < consumed.size(); ++i) EXPECT_EQ(consumed[i], i);
      // When item 37 fails in produce it is never consumed. The stop may also overtake earlier
      // items that are still waiting, so the list can be shorter than 37 or even empty.
      if (!in_consume && !consumed.empty()) {
        EXPECT_LT(consumed.back(), 37u);
      }
    }
  }
}

}  // namespace
