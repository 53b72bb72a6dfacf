// The running command's progress report.
#include "platform/userbreak/progress.h"

#include <atomic>

namespace {

// Holds the latest progress report in three separate atomics, which ReportProgress overwrites and
// CurrentProgress reads back; relaxed order is enough because no other data is published through
// them, and clearing is just a report of None with zero counts.
std::atomic<unsigned> gKind{0};
std::atomic<uint64_t> gDone{0};
std::atomic<uint64_t> gTotal{0};

}  // namespace

void ReportProgress(ProgressKind kind, uint64_t done, uint64_t total) noexcept {
  gTotal.store(total, std::memory_order_relaxed);
  gDone.store(done, std::memory_order_relaxed);
  gKind.store(static_cast<unsigned>(kind), std::memory_order_relaxed);
}

Progress CurrentProgress() noexcept {
  return {static_cast<ProgressKind>(gKind.load(std::memory_order_relaxed)),
          gDone.load(std::memory_order_relaxed), gTotal.load(std::memory_order_relaxed)};
}

void ClearProgress() noexcept { ReportProgress(ProgressKind::None, 0, 0); }
