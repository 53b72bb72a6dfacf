// The process-wide worker thread count.
#include "platform/threads/worker_threads.h"

#include <atomic>
#include <cassert>
#include <charconv>
#include <cstdlib>

#include <sched.h>

namespace {

// 0: not set; the default is worked out on each call (cheap, and follows a changed environment).
std::atomic<int> g_count{0};

}  // namespace

bool ParseWorkerThreadCount(std::string_view text, int& count) {
  // Nine digits hold at most 999999999, which fits an int, so the from_chars below cannot overflow
  // and its result needs no check. The limit counts characters, so ten digits fail even when most
  // are leading zeros.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value < 1 || value > kMaxWorkerThreads) return false;
  count = value;
  return true;
}

int CountAvailableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count < 1 ? 1 : count;
}

int GetWorkerThreadCount() {
  // Relaxed order is enough: the count stands alone and publishes no other data.
  if (const int set = g_count.load(std::memory_order_relaxed); set > 0) return set;
  int count = 0;
  // Text that does not parse, such as "0" or "4x", is passed over without a message and the
  // processor count decides.
  if (const char* text = std::getenv(kJobsVariable);
      text != nullptr && ParseWorkerThreadCount(text, count))
    return count;
  const int processors = CountAvailableProcessors();
  return processors > kMaxWorkerThreads ? kMaxWorkerThreads : processors;
}

void SetWorkerThreadCount(int count) {
  assert(count >= 0 && count <= kMaxWorkerThreads && "thread count out of range");
  g_count.store(count, std::memory_order_relaxed);
}
