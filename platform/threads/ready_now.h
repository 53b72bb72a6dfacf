// Making a large block of fresh memory ready at once, on several threads, just before one thread
// fills it.
//
// Where a block is filled faster than a thread can fault its pages in (a table of a million ids,
// written 16 bytes at a time), a ready-ahead thread (ready_ahead.h) cannot keep ahead, and the
// filling thread takes the faults itself, about 3 us every 4 KiB on a virtual machine. Here the
// page faults are shared out: the block is cut into one share a worker thread
// (GetWorkerThreadCount), each faulted in (MADV_POPULATE_WRITE) by a thread of its own, the
// caller's share by the caller, and the call returns when all are done. Nothing in the block is
// read or written, so what it holds already stays.
#pragma once

#include "platform/threads/ready_ahead.h"

#include <cstddef>

// Smaller blocks, and shares smaller than this, are not worth a thread.
inline constexpr std::size_t kReadyNowMinBytes = std::size_t{4} << 20;
inline constexpr std::size_t kReadyNowMinShareBytes = std::size_t{1} << 20;

// Makes the whole pages of the `bytes` at `block` ready for writing, on up to
// GetWorkerThreadCount() threads, when the block is at least kReadyNowMinBytes. Never throws:
// pages left unready (no thread to be had, a kernel before Linux 5.14) are faulted in by the
// writes as ever.
VANTRIL_ACCESS_NONE_1 void MakeReadyNow(const void* block, std::size_t bytes) noexcept;
