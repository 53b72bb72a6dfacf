// The process's one set of large-block hooks.
#include "nurbs/on_block_hooks.h"

namespace {

ON_LargeBlockHooks g_hooks;

}  // namespace

void ON_SetLargeBlockHooks(const ON_LargeBlockHooks& hooks) noexcept { g_hooks = hooks; }

const ON_LargeBlockHooks& ON_LargeBlockHooksInUse() noexcept { return g_hooks; }
