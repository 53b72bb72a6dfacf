// The shell's 3D view: the owner of the view state (what VPOINT, -VIEW and ZOOM change and what a
// window's view shows), which a window may share with the session, and the off-screen renderer
// PNGOUT draws with, made on first use.
#pragma once

#include "cadhost/runtime/runtime.h"
#include "cadhost/view/offscreen_view.h"
#include "cadhost/view/view_owner.h"

#include <memory>
#include <string>

namespace cadshell {

struct ShellView {
  std::shared_ptr<cadview::ViewOwner> owner = std::make_shared<cadview::ViewOwner>();
  std::unique_ptr<cadview::OffscreenView> offscreen;
};

// PNGOUT's picture: `db` as the view state shows it, drawn off the screen into a `width` x
// `height` PNG file at `path`. False with `error` set when it cannot be drawn or written.
bool writeViewPicture(ShellView& view, const cadrt::Database& db, const std::string& path,
                      int width, int height, std::string& error);

}  // namespace cadshell
