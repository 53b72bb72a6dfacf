// The shell's 3D view: where the camera stands for the open drawing (what VPOINT, -VIEW and ZOOM
// change) and the off-screen renderer PNGOUT draws with, made on first use.
#pragma once

#include "cadhost/runtime/runtime.h"
#include "cadhost/view/offscreen_view.h"

#include <memory>

namespace cadshell {

struct ShellView {
  const cadrt::Database* drawing = nullptr;  // the session below belongs to it
  cadview::ViewSession session;
  std::unique_ptr<cadview::OffscreenView> offscreen;
  // Counts the commands that changed the session, so that a window's view knows to follow.
  uint64_t changes = 0;

  void notify() { ++changes; }
};

}  // namespace cadshell
