// The one owner of a session's view state: where the camera stands, whether it is to fit the
// drawing, the views saved by name. VPOINT, -VIEW, ZOOM and PNGOUT on the session's thread and a
// window's view (the mouse, its picture) on the window's thread all reach this one object; each
// reads a copy to draw with and changes it in one step under its lock.
#pragma once

#include "cadhost/view/offscreen_view.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace cadview {

class ViewOwner {
 public:
  // A copy of the view state as it is now.
  ViewSession session() const;
  // Counts the drawings the state has served: each drawing opened starts it afresh. A view that
  // shows drawing `drawing` changes the state only while it still serves that one.
  uint64_t drawing() const;

  // A drawing was opened (or closed): the view starts as `start` (by default fitted to the
  // drawing, from above).
  void startAfresh(ViewSession start = {});
  // Changes the state in one step.
  void change(const std::function<void(ViewSession&)>& edit);
  // The same, for a view that shows `drawing`; false (and nothing changed) once another drawing
  // was opened.
  bool changeFor(uint64_t drawing, const std::function<void(ViewSession&)>& edit);
  // The camera for a picture of that aspect showing `bounds` of drawing `drawing`: a pending fit
  // is resolved and kept, so that picking and the next move start from what was drawn. For
  // another drawing than the state serves the fit is resolved for this picture only.
  ViewState settledFor(uint64_t drawing, const std::optional<cadrt::Extents>& bounds,
                       double aspect);

 private:
  mutable std::mutex mutex_;
  ViewSession session_;
  uint64_t drawing_ = 0;
};

// Resolves a pending fit against bounds (nothing happens without bounds).
void settleFit(ViewSession& session, const std::optional<cadrt::Extents>& bounds, double aspect);

}  // namespace cadview
