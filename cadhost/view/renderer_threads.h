// How many threads Mesa's software renderer (llvmpipe, what draws without a GPU) may start. It
// starts one for every processor by default, each with stacks and malloc arenas of its own, about
// 150 MB of address space a thread: under a memory limit (ulimit -v) on a machine of many
// processors that is more than the limit, and the renderer then crashes instead of failing.
#pragma once

#include <cstdint>
#include <optional>

namespace cadview {

// `jobs`, or fewer when the address-space limit (nullopt: none) less what is in use leaves room
// for fewer beside the driver itself; at least one.
int chooseRendererThreads(int jobs, std::optional<uint64_t> addressSpaceLimit,
                          uint64_t addressSpaceInUse);

// Sets LP_NUM_THREADS to chooseRendererThreads for this process's limit, unless the environment
// sets it already. Called at the start of a program that draws, before it starts threads.
void limitRendererThreads(int jobs);

}  // namespace cadview
