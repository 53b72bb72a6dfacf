// Hooks through which the program that uses the arrays can prepare large ON_ClassArray blocks
// ahead of their appends: the arrays call them, and know nothing of what they do. The host of
// Vantril installs its ready-ahead threads here (cadhost/runtime), so that the appending thread
// finds the pages of a large mesh list mapped.
//
// Kept in a small shared library (vantril_nurbs_hooks), one per process, so that every copy of the
// arrays' inline code, in any module, sees the hooks the host installed.
#pragma once

#include <cstddef>

// Blocks of at least this many bytes go to the hooks; smaller ones never call them.
inline constexpr std::size_t ON_kLargeBlockBytes = std::size_t{8} << 20;

struct ON_LargeBlockHooks {
  // A new block of `bytes` of which `used` bytes are in use. Returns the use in bytes at which to
  // call `report`, or 0 for never.
  std::size_t (*start)(const void* block, std::size_t bytes, std::size_t used) noexcept = nullptr;
  // `used` bytes of the block are in use or about to be written; returns the next use to report at
  // (0: never).
  std::size_t (*report)(const void* block, std::size_t used) noexcept = nullptr;
  // The block is about to be freed or moved.
  void (*stop)(const void* block) noexcept = nullptr;
};

// Installs `hooks` (all null: none, the default). Done once, before any large array exists: a
// block started under one set of hooks is stopped through the set in use when it is freed.
void ON_SetLargeBlockHooks(const ON_LargeBlockHooks& hooks) noexcept;
const ON_LargeBlockHooks& ON_LargeBlockHooksInUse() noexcept;
