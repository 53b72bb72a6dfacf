// The ready-ahead threads of large blocks (ready_ahead.h).
#include "platform/threads/ready_ahead.h"

#include "platform/threads/worker_threads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Pages are made ready this many bytes at a time, so that a stop waits for one step at most.
constexpr std::size_t kStepBytes = std::size_t{256} << 10;

std::uintptr_t PageSize() {
  static const std::uintptr_t size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// One block's thread. It makes ready the whole pages inside the block, from its start up to the
// end asked for, in order: the owners fill a block from its start.
class BlockReadier {
 public:
  BlockReadier(const void* block, std::size_t bytes) {
    const std::uintptr_t page = PageSize();
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    m_begin = (start + page - 1) & ~(page - 1);
    m_end = std::max(m_begin, (start + bytes) & ~(page - 1));
    m_asked = m_begin;
    m_done = m_begin;
    m_thread = std::thread([this] { Run(); });
  }
  ~BlockReadier() {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }
  BlockReadier(const BlockReadier&) = delete;
  BlockReadier& operator=(const BlockReadier&) = delete;

  // Asks for the pages up to `address` (clamped to the block).
  void AskUpTo(std::uintptr_t address) {
    address = std::min(address & ~(PageSize() - 1), m_end);
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      if (address <= m_asked) return;
      m_asked = address;
    }
    m_wake.notify_all();
  }

  void WaitUntilDone() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait(lock, [this] { return m_stop || m_failed || m_done >= m_asked; });
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
      m_wake.wait(lock, [this] { return m_stop || m_asked > m_done; });
      if (m_stop) return;
      const std::uintptr_t from = m_done;
      const std::uintptr_t to = std::min(m_asked, from + kStepBytes);
      lock.unlock();
      // Faults the pages in writable as a write would, without writing: the elements the
      // appending thread stores meanwhile are not touched. A kernel without it (before Linux 5.14)
      // or a refusal leaves the pages to the appends.
      const bool made = madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0;
      lock.lock();
      if (!made) {
        m_failed = true;
        m_wake.notify_all();
        m_wake.wait(lock, [this] { return m_stop; });
        return;
      }
      m_done = to;
      if (m_done >= m_asked) m_wake.notify_all();
    }
  }

  std::uintptr_t m_begin = 0;
  std::uintptr_t m_end = 0;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::uintptr_t m_asked = 0;  // guarded by m_mutex, as are the three below
  std::uintptr_t m_done = 0;
  bool m_failed = false;
  bool m_stop = false;
  std::thread m_thread;
};

struct Entry {
  const void* block;
  std::size_t bytes;
  std::unique_ptr<BlockReadier> readier;
};

std::mutex g_blocks_mutex;
std::vector<Entry>& Blocks() {
  static std::vector<Entry> blocks;
  return blocks;
}

// The next use at which to report: a report every kReadyAheadReportBytes until the lead reaches
// the block's end.
std::size_t NextReport(std::size_t bytes, std::size_t used) {
  if (used + kReadyAheadLeadBytes >= bytes) return 0;
  return used + kReadyAheadReportBytes;
}

BlockReadier* FindLocked(const void* block) {
  for (Entry& entry : Blocks())
    if (entry.block == block) return entry.readier.get();
  return nullptr;
}

}  // namespace

std::size_t StartReadyAhead(const void* block, std::size_t bytes, std::size_t used) noexcept {
  if (block == nullptr || bytes < kReadyAheadMinBytes || used + kReadyAheadReportBytes > bytes ||
      GetWorkerThreadCount() <= 1)
    return 0;
  try {
    auto readier = std::make_unique<BlockReadier>(block, bytes);
    readier->AskUpTo(reinterpret_cast<std::uintptr_t>(block) + used + kReadyAheadLeadBytes);
    const std::lock_guard<std::mutex> lock(g_blocks_mutex);
    Blocks().push_back(Entry{block, bytes, std::move(readier)});
  } catch (const std::exception&) {
    // No thread (or no memory for its record): the owner faults the pages in itself.
    return 0;
  }
  return NextReport(bytes, used);
}

std::size_t ReportReadyAheadUse(const void* block, std::size_t used) noexcept {
  const std::lock_guard<std::mutex> lock(g_blocks_mutex);
  for (Entry& entry : Blocks()) {
    if (entry.block != block) continue;
    entry.readier->AskUpTo(reinterpret_cast<std::uintptr_t>(block) + used + kReadyAheadLeadBytes);
    return NextReport(entry.bytes, used);
  }
  return 0;
}

void StopReadyAhead(const void* block) noexcept {
  std::unique_ptr<BlockReadier> readier;
  {
    const std::lock_guard<std::mutex> lock(g_blocks_mutex);
    std::vector<Entry>& blocks = Blocks();
    for (auto it = blocks.begin(); it != blocks.end(); ++it) {
      if (it->block != block) continue;
      readier = std::move(it->readier);
      blocks.erase(it);
      break;
    }
  }
  // Joined outside the lock: other blocks' reports do not wait for this one's last step.
  readier.reset();
}

void WaitForReadyAhead(const void* block) {
  BlockReadier* readier = nullptr;
  {
    const std::lock_guard<std::mutex> lock(g_blocks_mutex);
    readier = FindLocked(block);
  }
  // The block is not freed while its owner waits here, so the readier stays.
  if (readier != nullptr) readier->WaitUntilDone();
}
