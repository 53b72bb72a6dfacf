// Making a large block of memory ready ahead of the code that fills it, on a thread of its own.
//
// Writing into fresh memory faults in every page on first touch: for a block of a hundred MB
// filled from its start on one thread (the mesh list of a large drawing, the drawing's own
// storage), that costs the filling thread about 1.5 us every 4 KiB. A block of at least
// kReadyAheadMinBytes gets a thread, when the process may use more than one
// (GetWorkerThreadCount), that faults its pages in (MADV_POPULATE_WRITE) up to
// kReadyAheadLeadBytes beyond what its owner reports in use, so that the filling thread finds them
// mapped. Nothing in the block is read or written by that thread, and a block never filled is made
// ready no further than the lead, so memory in use stays what the contents need.
#pragma once

#include <cstddef>

inline constexpr std::size_t kReadyAheadMinBytes = std::size_t{8} << 20;
inline constexpr std::size_t kReadyAheadLeadBytes = std::size_t{2} << 20;
// How far the use moves between two reports to the block's thread.
inline constexpr std::size_t kReadyAheadReportBytes = std::size_t{1} << 19;

// The functions never read or write the block through the pointer they are given (`access(none)`
// says so to GCC, which otherwise takes them for readers of a block just allocated; clang knows
// no such attribute and does not warn there).
#if defined(__clang__)
#define VANTRIL_ACCESS_NONE_1
#else
#define VANTRIL_ACCESS_NONE_1 [[gnu::access(none, 1)]]
#endif

// For a new block of `bytes` whose first `used` bytes are in use: starts its thread when the
// block is large enough, has room beyond `used` and threads may be used. Returns the use in bytes
// at which to call ReportReadyAheadUse, or 0 for never. Never throws: without a thread, the owner
// faults the pages in itself.
VANTRIL_ACCESS_NONE_1 std::size_t StartReadyAhead(const void* block, std::size_t bytes,
                                                  std::size_t used) noexcept;
// `used` bytes of the block are in use, or about to be written; returns the use at which to call
// again (0: never).
VANTRIL_ACCESS_NONE_1 std::size_t ReportReadyAheadUse(const void* block, std::size_t used) noexcept;
// Ends the block's thread, if it has one; called before the block is freed or moved.
VANTRIL_ACCESS_NONE_1 void StopReadyAhead(const void* block) noexcept;
// For tests: returns once the block's thread has made ready everything asked of it so far.
VANTRIL_ACCESS_NONE_1 void WaitForReadyAhead(const void* block);
