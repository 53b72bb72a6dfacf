// The one owner of the view state, shared by the session's thread and a window's.
#include "cadhost/view/view_owner.h"

namespace cadview {

ViewSession ViewOwner::session() const {
  std::lock_guard lock(mutex_);
  return session_;
}

uint64_t ViewOwner::drawing() const {
  std::lock_guard lock(mutex_);
  return drawing_;
}

// State and number change under one lock, so no reader pairs the new view with the old drawing's
// number.
void ViewOwner::startAfresh(ViewSession start) {
  std::lock_guard lock(mutex_);
  session_ = std::move(start);
  ++drawing_;
}

// The edit runs with the non-recursive mutex held, so it must not call back into this object.
void ViewOwner::change(const std::function<void(ViewSession&)>& edit) {
  std::lock_guard lock(mutex_);
  edit(session_);
}

// Comparing and editing share one lock; calling drawing() and then change() would let startAfresh
// slip in between.
bool ViewOwner::changeFor(uint64_t drawing, const std::function<void(ViewSession&)>& edit) {
  std::lock_guard lock(mutex_);
  if (drawing != drawing_) return false;
  edit(session_);
  return true;
}

ViewState ViewOwner::settledFor(uint64_t drawing, const std::optional<cadrt::Extents>& bounds,
                                double aspect) {
  std::lock_guard lock(mutex_);
  if (drawing != drawing_) return resolvedView(session_, bounds, aspect);
  settleFit(session_, bounds, aspect);
  return session_.state;
}

// Without bounds the fit stays pending for a later call. The flag is cleared only after
// resolvedView has read the session.
void settleFit(ViewSession& session, const std::optional<cadrt::Extents>& bounds, double aspect) {
  if (!session.fitPending || !bounds) return;
  session.state = resolvedView(session, bounds, aspect);
  session.fitPending = false;
  session.zoomAfterFit = 1;
}

}  // namespace cadview
