// The shell's 3D view: where the camera stands for the open drawing (what VPOINT, -VIEW and ZOOM
// change) and the off-screen renderer PNGOUT draws with, made on first use.
#pragma once

#include "cadhost/runtime/runtime.h"
#include "cadhost/view/offscreen_view.h"

#include <functional>
#include <memory>

namespace cadshell {

struct ShellView {
  const cadrt::Database* drawing = nullptr;  // the session below belongs to it
  cadview::ViewSession session;
  std::unique_ptr<cadview::OffscreenView> offscreen;
  // Called after a command changed the session (a window's view redraws).
  std::function<void()> changed;

  void notify() const {
    if (changed) changed();
  }
};

}  // namespace cadshell
