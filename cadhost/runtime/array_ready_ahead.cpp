// The mesh subset knows nothing of the host's threads: the host hands them to it as hooks.
#include "cadhost/runtime/array_ready_ahead.h"

#include "nurbs/on_block_hooks.h"
#include "platform/threads/ready_ahead.h"

namespace cadrt {

// A block the arrays pass to the hooks must be one the ready-ahead threads take, and the other way
// round, or a block's thread would be started and never stopped.
static_assert(ON_kLargeBlockBytes == kReadyAheadMinBytes);

void installArrayReadyAhead() noexcept {
  ON_LargeBlockHooks hooks;
  hooks.start = StartReadyAhead;
  hooks.report = ReportReadyAheadUse;
  hooks.stop = StopReadyAhead;
  ON_SetLargeBlockHooks(hooks);
}

namespace {

// Before any module loads: the runtime is a library every module and the shell need.
[[maybe_unused]] const bool kInstalled = (installArrayReadyAhead(), true);

}  // namespace

}  // namespace cadrt
