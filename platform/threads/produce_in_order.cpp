// ProduceInOrder: the ordered slots of ordered_slots.h, consumed by any thread: whichever thread
// finds the next item ready while no other consumes takes it, and the ones after it that are ready.
#include "platform/threads/produce_in_order.h"

#include "platform/threads/ordered_slots.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <exception>
#include <mutex>

namespace {

// The slots hold nothing: the caller keeps the results, by slot.
struct NoData {};

class Window {
 public:
  Window(std::size_t count, std::size_t slots,
         const std::function<void(std::size_t, std::size_t)>& produce,
         const std::function<bool(std::size_t, std::size_t)>& consume)
      : m_produce(produce),
        m_consume(consume),
        m_slots(static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(slots)) {}

  void StartWorkers(int workers) {
    m_slots.StartWorkers(workers, [this] { Work(); });
  }

  // One thread's share, the calling thread's as a worker's: claims the next item, waits for its
  // slot, produces it, then consumes what is ready in order, unless another thread is at it.
  void Work() {
    m_slots.Produce(
        [this](std::uint32_t item, NoData&) {
          try {
            m_produce(item, m_slots.SlotOf(item));
            return true;
          } catch (...) {
            Fail(std::current_exception());
            return false;
          }
        },
        [this](std::uint32_t) { ConsumeReady(); });
  }

  // After the threads are joined: hands the first exception to the calling thread; false when a
  // consume returned false.
  bool Finish() {
    m_slots.JoinWorkers();
    if (m_failure) std::rethrow_exception(m_failure);
    return !m_slots.Stopped();
  }

 private:
  // Consumes items in order while they are ready. The thread that finds another one consuming
  // leaves it to that one, which looks again once it stopped consuming: of the store that made an
  // item ready and the release of consuming, one thread sees the other's (both sequentially
  // consistent), so every ready item is consumed by someone.
  void ConsumeReady() {
    const std::uint32_t count = m_slots.Count();
    for (;;) {
      if (m_consuming.exchange(true)) return;
      std::uint32_t item = m_next_consume.load();
      while (item < count && !m_slots.Stopped() && m_slots.IsReady(item)) {
        bool go_on = false;
        try {
          go_on = m_consume(item, m_slots.SlotOf(item));
        } catch (...) {
          Fail(std::current_exception());
          break;
        }
        if (!go_on) m_slots.Stop();
        m_next_consume.store(item + 1);
        // The slot is free for the item that follows it there, whose thread may be waiting.
        m_slots.Release(item);
        ++item;
      }
      m_consuming.store(false);
      if (item >= count || m_slots.Stopped() || !m_slots.IsReady(item)) return;
    }
  }

  void Fail(std::exception_ptr failure) {
    {
      std::lock_guard lock(m_failure_mutex);
      if (!m_failure) m_failure = failure;
    }
    m_slots.Stop();
  }

  const std::function<void(std::size_t, std::size_t)>& m_produce;
  const std::function<bool(std::size_t, std::size_t)>& m_consume;
  OrderedSlots<NoData> m_slots;
  std::atomic<std::uint32_t> m_next_consume{0};
  std::atomic<bool> m_consuming{false};
  std::mutex m_failure_mutex;
  std::exception_ptr m_failure;
};

}  // namespace

bool ProduceInOrder(std::size_t count, int threads, std::size_t slots,
                    const std::function<void(std::size_t item, std::size_t slot)>& produce,
                    const std::function<bool(std::size_t item, std::size_t slot)>& consume) {
  assert(slots >= 1 && "ProduceInOrder needs at least one slot");
  assert(count <= OrderedSlots<NoData>::kMaxItems && "ProduceInOrder: too many items");
  if (threads <= 1 || count <= 1) {
    for (std::size_t item = 0; item < count; ++item) {
      produce(item, item % slots);
      if (!consume(item, item % slots)) return false;
    }
    return true;
  }

  Window window(count, slots, produce, consume);
  window.StartWorkers(
      static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), count)) - 1);
  window.Work();
  return window.Finish();
}
