// ProduceInOrder: items claimed by the threads in order, each produced into its slot once the item
// before it in that slot is consumed, and consumed in order by whichever thread finds the next item
// ready while no other consumes. No lock: a slot's state says whose turn it is, and a thread waits
// (futex) only for the slot of the item it claimed.
#include "platform/threads/produce_in_order.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

class Window {
 public:
  Window(std::size_t count, std::size_t slots,
         const std::function<void(std::size_t, std::size_t)>& produce,
         const std::function<bool(std::size_t, std::size_t)>& consume)
      : m_count(count),
        m_slots(slots),
        m_produce(produce),
        m_consume(consume),
        m_state(std::make_unique<std::atomic<std::uint32_t>[]>(slots)) {
    for (std::size_t slot = 0; slot < slots; ++slot) m_state[slot].store(0);
  }

  // One thread's share, the calling thread's as a worker's: claims the next item, waits for its
  // slot, produces it, then consumes what is ready in order, unless another thread is at it.
  void Work() {
    for (;;) {
      const std::size_t item = m_next_claim.fetch_add(1);
      if (item >= m_count) return;
      const std::size_t slot = item % m_slots;
      if (!AwaitState(slot, FreeFor(item))) return;
      try {
        m_produce(item, slot);
      } catch (...) {
        Fail(std::current_exception());
        return;
      }
      m_state[slot].store(ReadyWith(item));
      ConsumeReady();
    }
  }

  // After the threads are joined: hands the first exception to the calling thread; false when a
  // consume returned false.
  bool Finish() const {
    if (m_failure) std::rethrow_exception(m_failure);
    return !m_stopped.load();
  }

 private:
  // A slot's state counts the items that went through it: 2g while it waits for the produce of its
  // g-th item (item g * slots + slot), 2g + 1 while it holds that item's result. The stop sets
  // kStopMark, so that every wait ends.
  static constexpr std::uint32_t kStopMark = 0x80000000u;
  std::uint32_t FreeFor(std::size_t item) const {
    return static_cast<std::uint32_t>(item / m_slots * 2) & ~kStopMark;
  }
  std::uint32_t ReadyWith(std::size_t item) const { return (FreeFor(item) + 1) & ~kStopMark; }

  // Waits until the slot's state is `wanted`; false when the work stopped.
  bool AwaitState(std::size_t slot, std::uint32_t wanted) {
    for (;;) {
      const std::uint32_t state = m_state[slot].load();
      if (m_stopped.load()) return false;
      if (state == wanted) return true;
      m_state[slot].wait(state);
    }
  }

  // Consumes items in order while they are ready. The thread that finds another one consuming
  // leaves it to that one, which looks again once it stopped consuming: of the store that made an
  // item ready and the release of consuming, one thread sees the other's (both sequentially
  // consistent), so every ready item is consumed by someone.
  void ConsumeReady() {
    for (;;) {
      if (m_consuming.exchange(true)) return;
      std::size_t item = m_next_consume.load();
      while (item < m_count && !m_stopped.load()) {
        const std::size_t slot = item % m_slots;
        if (m_state[slot].load() != ReadyWith(item)) break;
        bool go_on = false;
        try {
          go_on = m_consume(item, slot);
        } catch (...) {
          Fail(std::current_exception());
          break;
        }
        if (!go_on) Stop();
        m_next_consume.store(++item);
        // The slot is free for item + slots, whose thread may be waiting.
        m_state[slot].store(FreeFor(item - 1 + m_slots));
        m_state[slot].notify_all();
      }
      m_consuming.store(false);
      if (item >= m_count || m_stopped.load() || m_state[item % m_slots].load() != ReadyWith(item))
        return;
    }
  }

  void Fail(std::exception_ptr failure) {
    {
      std::lock_guard lock(m_failure_mutex);
      if (!m_failure) m_failure = failure;
    }
    Stop();
  }

  void Stop() {
    m_stopped.store(true);
    for (std::size_t slot = 0; slot < m_slots; ++slot) {
      m_state[slot].fetch_or(kStopMark);
      m_state[slot].notify_all();
    }
  }

  const std::size_t m_count;
  const std::size_t m_slots;
  const std::function<void(std::size_t, std::size_t)>& m_produce;
  const std::function<bool(std::size_t, std::size_t)>& m_consume;
  std::unique_ptr<std::atomic<std::uint32_t>[]> m_state;
  std::atomic<std::size_t> m_next_claim{0};
  std::atomic<std::size_t> m_next_consume{0};
  std::atomic<bool> m_consuming{false};
  std::atomic<bool> m_stopped{false};
  std::mutex m_failure_mutex;
  std::exception_ptr m_failure;
};

}  // namespace

bool ProduceInOrder(std::size_t count, int threads, std::size_t slots,
                    const std::function<void(std::size_t item, std::size_t slot)>& produce,
                    const std::function<bool(std::size_t item, std::size_t slot)>& consume) {
  assert(slots >= 1 && "ProduceInOrder needs at least one slot");
  if (threads <= 1 || count <= 1) {
    for (std::size_t item = 0; item < count; ++item) {
      produce(item, item % slots);
      if (!consume(item, item % slots)) return false;
    }
    return true;
  }

  Window window(count, slots, produce, consume);
  std::vector<std::thread> workers;
  const std::size_t worker_count =
      std::min<std::size_t>(static_cast<std::size_t>(threads), count) - 1;
  for (std::size_t i = 0; i < worker_count; ++i) {
    try {
      workers.emplace_back([&window] { window.Work(); });
    } catch (const std::system_error&) {
      break;  // the threads already started, and the calling thread, do the work
    }
  }
  window.Work();
  for (std::thread& worker : workers) worker.join();
  return window.Finish();
}
