// The host's ready-ahead threads for the mesh subset's large arrays: a module's mesh list of a
// large drawing finds its pages mapped, as the drawing's own storage does (growing_array.h).
#pragma once

namespace cadrt {

// Installs platform/threads' ready-ahead functions as the arrays' large-block hooks. The runtime
// does so when it loads, before any module; calling it again changes nothing.
void installArrayReadyAhead() noexcept;

}  // namespace cadrt
