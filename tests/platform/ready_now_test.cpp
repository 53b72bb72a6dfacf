// MakeReadyNow: every whole page of a large block is ready when it returns, on any thread count
// above one, and what the block held stays; small blocks and one thread are left alone.
#include "platform/threads/ready_now.h"

#include "platform/threads/worker_threads.h"
#include "testsupport/thread_count.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// A fresh anonymous mapping: no page of it is resident before it is written.
class FreshBlock {
 public:
  explicit FreshBlock(std::size_t bytes) : bytes_(bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    data_ = p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
    // No huge pages: a fault would then make up to 2 MiB ready around one address.
    if (data_ != nullptr) madvise(data_, bytes, MADV_NOHUGEPAGE);
  }
  ~FreshBlock() {
    if (data_ != nullptr) munmap(data_, bytes_);
  }
  FreshBlock(const FreshBlock&) = delete;
  FreshBlock& operator=(const FreshBlock&) = delete;
  unsigned char* data() const { return data_; }

  // How many of the pages in [from, from + bytes) are resident; `from` page-aligned.
  std::size_t residentPages(std::size_t from, std::size_t bytes) const {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> flags((bytes + page - 1) / page);
    if (mincore(data_ + from, bytes, flags.data()) != 0) return SIZE_MAX;
    std::size_t resident = 0;
    for (unsigned char flag : flags) resident += flag & 1;
    return resident;
  }

 private:
  std::size_t bytes_;
  unsigned char* data_ = nullptr;
};

struct ReadyCase {
  int threads;
  std::size_t offset;  // where the block starts in the mapping (not page-aligned: partial pages)
  std::size_t bytes;
  bool ready;  // whether the block's whole pages are all ready afterwards
};

TEST(MakeReadyNow, MakesLargeBlocksReadyOnTheWorkerThreadsAndLeavesTheRest) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const ReadyCase cases[] = {
      {2, 0, 16 * kMiB, true},
      {8, 0, 16 * kMiB, true},
      {8, 100, 16 * kMiB - 300, true},    // partial pages at both ends
      {16, 0, kReadyNowMinBytes, true},   // fewer shares than threads (4 of 1 MiB)
      {3, 0, 5 * kMiB + 3 * page, true},  // pages that do not divide evenly
      {8, 0, kReadyNowMinBytes - 1, false},
      {1, 0, 16 * kMiB, false},
  };
  // ThreadSanitizer's runtime starts a thread of its own at the first thread a process starts:
  // one started and joined first, so that the counts below are of this code's threads alone.
  std::thread([] {}).join();
  for (const ReadyCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.threads) + " threads, " + std::to_string(c.bytes) + " bytes at " +
                 std::to_string(c.offset));
    SetWorkerThreadCount(c.threads);
    const int before = testsupport::countThreads();
    FreshBlock mapping(c.offset + c.bytes + page);
    ASSERT_NE(mapping.data(), nullptr);
    // Something already written in the block, on its first and its last partial page.
    mapping.data()[c.offset] = 0x5A;
    mapping.data()[c.offset + c.bytes - 1] = 0xA5;

    MakeReadyNow(mapping.data() + c.offset, c.bytes);

    EXPECT_EQ(mapping.data()[c.offset], 0x5A);
    EXPECT_EQ(mapping.data()[c.offset + c.bytes - 1], 0xA5);
    const std::size_t first = (c.offset + page - 1) / page * page;
    const std::size_t end = (c.offset + c.bytes) / page * page;
    const std::size_t inside = (end - first) / page;
    const std::size_t resident = mapping.residentPages(first, end - first);
    if (c.ready) {
      EXPECT_EQ(resident, inside);
    } else {
      // Only the pages the test itself wrote.
      EXPECT_LE(resident, std::size_t{2});
    }
    EXPECT_EQ(testsupport::awaitThreadCount(before), before) << "every helper thread has ended";
  }
  SetWorkerThreadCount(0);
}

TEST(MakeReadyNow, TakesNoBlockAtAll) {
  SetWorkerThreadCount(4);
  MakeReadyNow(nullptr, 64 * kMiB);
  SetWorkerThreadCount(0);
}

}  // namespace
