// ProduceInOrder: a bounded window of items, claimed by worker threads in order and consumed in
// order by the calling thread, which also produces while its next item is not ready.
#include "platform/threads/produce_in_order.h"

#include <algorithm>
#include <cassert>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

class Window {
 public:
  Window(std::size_t count, std::size_t slots,
         const std::function<void(std::size_t, std::size_t)>& produce)
      : m_count(count), m_slots(slots), m_produce(produce), m_ready(slots, false) {}

  // A worker: produces items until there are none left or the work stops.
  void Work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
      m_may_claim.wait(lock, [&] { return m_stopped || !Unclaimed() || Claimable(); });
      if (m_stopped || !Unclaimed()) return;
      ProduceNext(lock);
    }
  }

  // The calling thread: waits until `item` (the next to consume) is produced, producing items of
  // its own meanwhile when the window lets it. False when the work stopped because a produce threw.
  bool AwaitReady(std::size_t item) {
    std::unique_lock lock(m_mutex);
    while (!m_ready[item % m_slots]) {
      if (m_stopped) return false;
      if (Unclaimed() && Claimable())
        ProduceNext(lock);
      else
        m_is_ready.wait(lock);
    }
    return true;
  }

  // The calling thread consumed `item`: its slot is free for item + slots, the one item that
  // became claimable, so one worker is woken.
  void Release(std::size_t item) {
    {
      std::lock_guard lock(m_mutex);
      m_ready[item % m_slots] = false;
      ++m_consumed;
    }
    m_may_claim.notify_one();
  }

  void Stop() {
    {
      std::lock_guard lock(m_mutex);
      m_stopped = true;
    }
    m_may_claim.notify_all();
  }

  // After the workers are joined: hands the first produce's exception to the calling thread.
  void RethrowFailure() const {
    if (m_failure) std::rethrow_exception(m_failure);
  }

 private:
  bool Unclaimed() const { return m_claimed < m_count; }
  bool Claimable() const { return m_claimed < m_consumed + m_slots; }

  // Claims the next item and produces it with the lock released. Should produce throw, the work
  // stops and the first exception is kept for the calling thread.
  void ProduceNext(std::unique_lock<std::mutex>& lock) {
    const std::size_t item = m_claimed++;
    lock.unlock();
    std::exception_ptr failure;
    try {
      m_produce(item, item % m_slots);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    if (failure) {
      if (!m_failure) m_failure = failure;
      m_stopped = true;
      m_may_claim.notify_all();
      m_is_ready.notify_one();
      return;
    }
    m_ready[item % m_slots] = true;
    // Only the calling thread waits on this, and only for the next item to consume.
    if (item == m_consumed) m_is_ready.notify_one();
  }

  const std::size_t m_count;
  const std::size_t m_slots;
  const std::function<void(std::size_t, std::size_t)>& m_produce;
  std::mutex m_mutex;
  std::condition_variable m_may_claim;
  std::condition_variable m_is_ready;
  std::vector<bool> m_ready;
  std::size_t m_claimed = 0;
  std::size_t m_consumed = 0;
  bool m_stopped = false;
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

  Window window(count, slots, produce);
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
  auto stop_and_join = [&] {
    window.Stop();
    for (std::thread& worker : workers) worker.join();
  };
  bool finished = true;
  try {
    for (std::size_t item = 0; item < count; ++item) {
      if (!window.AwaitReady(item)) break;  // a produce threw
      if (!consume(item, item % slots)) {
        finished = false;
        break;
      }
      window.Release(item);
    }
  } catch (...) {
    stop_and_join();
    throw;
  }
  stop_and_join();
  window.RethrowFailure();
  return finished;
}
