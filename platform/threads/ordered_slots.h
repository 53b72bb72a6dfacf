// A window of slots through which numbered items pass in order: threads claim the items one after
// another and produce each into its slot once the item before it in that slot has been taken;
// the items are taken in order. The DXF reader's pieces and ProduceInOrder's items go through it.
#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// `Data` is what a slot holds for the item in it (default-constructible; reused from one item to
// the next). No lock: each slot has a 32-bit atomic state that says whose turn it is, so that
// waiting and waking are futex calls on the slot's own word (the C library's waits on wider
// atomics share a few wait queues and wake every waiter of a queue). A thread sleeps only while
// the slot it needs is in use.
//
// Producers (worker threads, see StartWorkers) run Produce: Claim, AwaitFree, fill the slot,
// Publish. The consumer takes item after item in order with AwaitReady and Release. Stop ends
// every wait of a producer; the consumer must not wait once it stopped the work.
template <class Data>
class OrderedSlots {
 public:
  // Items an instance can count: the states hold twice an item's turn through its slot.
  static constexpr std::uint32_t kMaxItems = 0x40000000u;

  // `count` items (at most kMaxItems) through `slots` slots (at least 1).
  OrderedSlots(std::uint32_t count, std::uint32_t slots)
      : count_(count), slot_count_(slots), slots_(std::make_unique<Slot[]>(slots)) {
    assert(slots >= 1 && count <= kMaxItems && "OrderedSlots: at least one slot, kMaxItems");
  }
  ~OrderedSlots() { StopAndJoin(); }
  OrderedSlots(const OrderedSlots&) = delete;
  OrderedSlots& operator=(const OrderedSlots&) = delete;

  std::uint32_t Count() const { return count_; }
  std::uint32_t SlotCount() const { return slot_count_; }
  std::uint32_t SlotOf(std::uint32_t item) const { return item % slot_count_; }
  Data& SlotData(std::uint32_t slot) { return slots_[slot].data; }

  // Starts `workers` threads running body(); a thread that cannot be started is left out, so that
  // the threads there are (the consumer's among them) do the work.
  template <class Body>
  void StartWorkers(int workers, const Body& body) {
    workers_.reserve(workers_.size() + static_cast<std::size_t>(workers > 0 ? workers : 0));
    for (int i = 0; i < workers; ++i) {
      try {
        workers_.emplace_back(body);
      } catch (const std::system_error&) {
        break;
      }
    }
  }
  bool HasWorkers() const { return !workers_.empty(); }
  // Waits for the workers, once their bodies end by themselves (no item left, or the work stopped).
  void JoinWorkers() {
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
  }
  // Ends every producer's wait, then the workers.
  void StopAndJoin() {
    if (workers_.empty()) return;
    Stop();
    JoinWorkers();
  }

  // Producers: the next item no thread has claimed yet; false when none is left.
  bool Claim(std::uint32_t& item) {
    item = next_claim_.fetch_add(1, std::memory_order_relaxed);
    return item < count_;
  }
  // Waits until the item's slot is free for it (the item before it there was released); false
  // once the work stopped.
  bool AwaitFree(std::uint32_t item) { return AwaitState(SlotOf(item), FreeFor(item)); }
  // The item is in its slot: a consumer waiting for it wakes.
  void Publish(std::uint32_t item) {
    Slot& slot = slots_[SlotOf(item)];
    // Sequentially consistent, as every state a thread waits for: after a weaker store the C
    // library's notify may read its count of waiters before the store is seen, and a waiter that
    // has just counted itself in miss both the state and the wake-up.
    slot.state.store(ReadyWith(item));
    slot.state.notify_all();
  }
  // A producer's whole share: claims items and produces each, produce(item, data), into its slot
  // once free, then publishes it and calls after(item); returns when no item is left, when the
  // work stopped, or when produce returns false (the item then stays unpublished).
  template <class ProduceItem, class After>
  void Produce(ProduceItem&& produce, After&& after) {
    for (std::uint32_t item; Claim(item);) {
      if (!AwaitFree(item)) return;
      if (!produce(item, slots_[SlotOf(item)].data)) return;
      Publish(item);
      after(item);
    }
  }

  // The consumer: whether the item is in its slot.
  bool IsReady(std::uint32_t item) const {
    return slots_[SlotOf(item)].state.load() == ReadyWith(item);
  }
  // The item's slot, once the item is in it. Every item before it must have been released. While
  // it is not there, this thread produces, produce(item, data), the next item that no thread has
  // claimed (the one wanted, when no thread has got to it), rather than wait idle: its slot is
  // free, since every item before the wanted one was released.
  template <class ProduceItem>
  Data& AwaitReady(std::uint32_t item, ProduceItem&& produce) {
    Slot& slot = slots_[SlotOf(item)];
    for (;;) {
      const std::uint32_t state = slot.state.load();
      if (state == ReadyWith(item)) return slot.data;
      std::uint32_t next = next_claim_.load(std::memory_order_relaxed);
      if (next < count_ && next < item + slot_count_) {
        if (next_claim_.compare_exchange_weak(next, next + 1)) {
          Slot& taken = slots_[SlotOf(next)];
          produce(next, taken.data);
          taken.state.store(ReadyWith(next));  // no thread but this one waits for it
        }
        continue;
      }
      slot.state.wait(state);
    }
  }
  // Done with the item: its slot is free for the item `SlotCount()` later, whose producer alone
  // is woken.
  void Release(std::uint32_t item) {
    Slot& slot = slots_[SlotOf(item)];
    slot.state.store(FreeFor(item + slot_count_));
    slot.state.notify_all();
  }

  // Ends the work: every wait of a producer returns false, and no item is produced after those
  // that are running.
  void Stop() {
    stopped_.store(true);
    for (std::uint32_t s = 0; s < slot_count_; ++s) {
      slots_[s].state.fetch_or(kStopMark);
      slots_[s].state.notify_all();
    }
  }
  bool Stopped() const { return stopped_.load(); }

 private:
  // A slot's state counts the items that went through it: 2g while it waits for the produce of its
  // g-th item (item g * slots + slot), 2g + 1 while it holds that item. Stop sets kStopMark, so
  // that every wait ends.
  static constexpr std::uint32_t kStopMark = 0x80000000u;
  std::uint32_t FreeFor(std::uint32_t item) const { return (item / slot_count_ * 2) & ~kStopMark; }
  std::uint32_t ReadyWith(std::uint32_t item) const { return (FreeFor(item) + 1) & ~kStopMark; }

  bool AwaitState(std::uint32_t slot, std::uint32_t wanted) {
    for (;;) {
      const std::uint32_t state = slots_[slot].state.load();
      if (stopped_.load()) return false;
      if (state == wanted) return true;
      slots_[slot].state.wait(state);
    }
  }

  struct Slot {
    std::atomic<std::uint32_t> state{0};
    Data data;
  };

  const std::uint32_t count_;
  const std::uint32_t slot_count_;
  std::unique_ptr<Slot[]> slots_;
  std::atomic<std::uint32_t> next_claim_{0};
  std::atomic<bool> stopped_{false};
  std::vector<std::thread> workers_;
};
