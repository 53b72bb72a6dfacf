// The user break flag and the partial file to remove should the process end at once.
#include "platform/userbreak/user_break.h"

#include <atomic>
#include <cstring>

#include <unistd.h>

namespace {

std::atomic<bool> gBreak{false};
std::atomic<const char*> gCause{nullptr};
static_assert(std::atomic<bool>::is_always_lock_free, "the break is raised in a signal handler");

// The path is written only while the slot is Filling, read only while it is Set: a signal handler
// that sees Set reads a complete path, and one that interrupts the writer while it fills the slot
// sees Filling and leaves the file alone.
enum Slot : int { kEmpty, kFilling, kSet };
std::atomic<int> gSlot{kEmpty};
static_assert(std::atomic<int>::is_always_lock_free, "the slot is read in a signal handler");
char gPartialPath[kMaxPartialPathBytes + 1];

}  // namespace

void RaiseUserBreak() noexcept { gBreak.store(true, std::memory_order_relaxed); }

bool UserBreakRaised() noexcept { return gBreak.load(std::memory_order_relaxed); }

void ClearUserBreak() noexcept {
  gBreak.store(false, std::memory_order_relaxed);
  gCause.store(nullptr, std::memory_order_release);
}

void RaiseUserBreakFor(const char* cause) noexcept {
  gCause.store(cause, std::memory_order_release);
  gBreak.store(true, std::memory_order_relaxed);
}

const char* UserBreakCause() noexcept {
  return UserBreakRaised() ? gCause.load(std::memory_order_acquire) : nullptr;
}

bool RegisterPartialFile(const char* path) noexcept {
  const std::size_t length = std::strlen(path);
  if (length > kMaxPartialPathBytes) return false;
  int expected = kEmpty;
  if (!gSlot.compare_exchange_strong(expected, kFilling)) return false;
  std::memcpy(gPartialPath, path, length + 1);
  gSlot.store(kSet, std::memory_order_release);
  return true;
}

void ForgetPartialFile() noexcept { gSlot.store(kEmpty, std::memory_order_release); }

void RemovePartialFile() noexcept {
  int expected = kSet;
  // Taking the slot keeps a second caller from removing a file of the same name made later.
  if (gSlot.compare_exchange_strong(expected, kFilling, std::memory_order_acquire))
    ::unlink(gPartialPath);
}
