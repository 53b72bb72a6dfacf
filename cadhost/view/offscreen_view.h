// The view drawn off the screen: a surfaceless context, the renderer and a framebuffer, made on
// first use and kept for the next picture. PNGOUT and the tests draw through it.
#pragma once

#include "cadhost/view/renderer.h"
#include "cadhost/view/view_state.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cadview {

// What the commands of a session change: the view, whether it is to fit the drawing when next
// drawn (after ZOOM E or VPOINT, and at first), and the views saved by name.
struct SavedView {
  ViewState state;
  bool fitPending = true;
  double zoomAfterFit = 1;  // a ZOOM 2X given while the fit is pending
};
struct ViewSession : SavedView {
  std::map<std::u16string, SavedView> saved;  // by name in upper case
};

// The session's view for a picture of that aspect, fitted to bounds when a fit is pending.
ViewState resolvedView(const ViewSession& session, const std::optional<cadrt::Extents>& bounds,
                       double aspect);

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;             // top row first
  ViewState view;                        // as drawn
  std::optional<cadrt::Extents> bounds;  // of what was drawn
};

class OffscreenView {
 public:
  OffscreenView();
  ~OffscreenView();
  OffscreenView(const OffscreenView&) = delete;
  OffscreenView& operator=(const OffscreenView&) = delete;

  // Draws db's model space as session says; throws GlError when there is no OpenGL to draw with.
  Picture draw(const cadrt::Database& db, const ViewSession& session, int width, int height,
               const DrawOptions& options = {});

 private:
  struct Parts;
  std::unique_ptr<Parts> m_parts;
};

}  // namespace cadview
