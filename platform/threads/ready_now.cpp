// Making a large block ready at once on several threads (ready_now.h).
#include "platform/threads/ready_now.h"

#include "platform/threads/worker_threads.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

void MakePagesReady(std::uintptr_t from, std::uintptr_t to) noexcept {
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

}  // namespace

void MakeReadyNow(const void* block, std::size_t bytes) noexcept {
  const int threads = GetWorkerThreadCount();
  if (block == nullptr || bytes < kReadyNowMinBytes || threads <= 1) return;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t begin = (start + page - 1) & ~(page - 1);
  const std::uintptr_t end = (start + bytes) & ~(page - 1);
  if (end <= begin) return;
  const std::uintptr_t pages = (end - begin) / page;
  const std::uintptr_t shares =
      std::min<std::uintptr_t>(static_cast<std::uintptr_t>(threads),
                               std::max<std::uintptr_t>(1, (end - begin) / kReadyNowMinShareBytes));
  // Shares of whole pages, the first ones a page larger where the pages do not divide evenly.
  const auto shareBegin = [&](std::uintptr_t k) {
    return begin + page * (k * (pages / shares) + std::min(k, pages % shares));
  };
  std::vector<std::thread> helpers;
  try {
    helpers.reserve(shares - 1);
    for (std::uintptr_t k = 1; k < shares; ++k)
      helpers.emplace_back(MakePagesReady, shareBegin(k), shareBegin(k + 1));
  } catch (const std::exception&) {
    // Fewer threads than asked for: the shares without one are left to the writes.
  }
  MakePagesReady(begin, shareBegin(1));
  for (std::thread& helper : helpers) helper.join();
}
