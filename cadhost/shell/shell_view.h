// The shell's 3D view: the owner of the view state (what VPOINT, -VIEW and ZOOM change and what a
// window's view shows), which a window may share with the session, and the off-screen renderer
// PNGOUT draws with, made on first use.
#pragma once

#include "cadhost/runtime/runtime.h"
#include "cadhost/view/offscreen_view.h"
#include "cadhost/view/view_owner.h"

#include <memory>

namespace cadshell {

struct ShellView {
  std::shared_ptr<cadview::ViewOwner> owner = std::make_shared<cadview::ViewOwner>();
  std::unique_ptr<cadview::OffscreenView> offscreen;
};

}  // namespace cadshell
