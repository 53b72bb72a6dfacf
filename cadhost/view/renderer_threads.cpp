// The thread count of Mesa's software renderer, within the process's address-space limit.
#include "cadhost/view/renderer_threads.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace cadview {
namespace {

constexpr uint64_t kMiB = 1u << 20;
// What the driver takes before its threads (its libraries, the compiler, the first thread),
// measured at about 320 MB, with room for the picture and the scene.
constexpr uint64_t kDriverBytes = 512 * kMiB;
// What each renderer thread adds, measured at about 147 MB (two threads, each with a stack and a
// malloc arena).
constexpr uint64_t kThreadBytes = 160 * kMiB;

std::optional<uint64_t> addressSpaceLimit() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<uint64_t>(limit.rlim_cur);
}

uint64_t addressSpaceInUse() {
  unsigned long long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%llu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

int chooseRendererThreads(int jobs, std::optional<uint64_t> limit, uint64_t inUse) {
  const int wanted = std::max(jobs, 1);
  if (!limit) return wanted;
  const uint64_t taken = inUse + kDriverBytes;
  const uint64_t room = *limit > taken ? *limit - taken : 0;
  return static_cast<int>(std::clamp<uint64_t>(room / kThreadBytes, 1, wanted));
}

void limitRendererThreads(int jobs) {
  const int threads = chooseRendererThreads(jobs, addressSpaceLimit(), addressSpaceInUse());
  setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
}

}  // namespace cadview
