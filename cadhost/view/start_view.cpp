// The start view: the active viewport checked against the drawing's extents, for writers that
// leave a default viewport far from what they draw.
#include "cadhost/view/start_view.h"

#include "cadhost/runtime/explode.h"

#include <algorithm>
#include <cmath>

namespace cadview {
namespace {

// Of the view's rectangle (centre c, half sizes hw, hh in the view plane's right and up), the
// share that the drawing's projected box covers; 1 when the box has no area but lies inside.
double shareShown(const cadrt::Extents& box, const glm::dvec3& right, const glm::dvec3& up,
                  const glm::dvec2& c, double hw, double hh) {
  double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
  for (int i = 0; i < 8; ++i) {
    const glm::dvec3 p{i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y,
                       i & 4 ? box.max.z : box.min.z};
    const double x = glm::dot(p, right), y = glm::dot(p, up);
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  const double w = std::min(maxX, c.x + hw) - std::max(minX, c.x - hw);
  const double h = std::min(maxY, c.y + hh) - std::max(minY, c.y - hh);
  if (w < 0 || h < 0) return 0;
  if ((maxX - minX) * (maxY - minY) <= 0) return 1;
  return (w * h) / (4 * hw * hh);
}

bool finite(const cad::Point3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

ViewSession startViewOf(const cadrt::Database& db) {
  ViewSession fitted;
  const std::optional<cad::Viewport>& viewport = db.activeViewport();
  if (!viewport) return fitted;
  const cad::Viewport& v = *viewport;
  const glm::dvec3 d{v.direction.x, v.direction.y, v.direction.z};
  const double length = glm::length(d);
  if (!(length > 0) || !std::isfinite(length) || !finite(v.target) || !(v.height > 0) ||
      !std::isfinite(v.height) || !std::isfinite(v.centreX) || !std::isfinite(v.centreY))
    return fitted;
  const std::optional<cadrt::Extents> drawn = cadrt::findDrawnExtents(db);
  if (!drawn) return fitted;
  ViewSession session;
  session.fitPending = false;
  session.state.direction = d / length;
  const glm::dvec3 up = upOf(session.state.direction);
  const glm::dvec3 right = glm::normalize(glm::cross(up, session.state.direction));
  // The centre is given on the screen, about the target.
  const glm::dvec3 target{v.target.x, v.target.y, v.target.z};
  session.state.target = target + right * v.centreX + up * v.centreY;
  session.state.height = v.height;
  const double aspect = v.aspect > 0 && std::isfinite(v.aspect) ? v.aspect : 1;
  const glm::dvec2 centre{glm::dot(session.state.target, right),
                          glm::dot(session.state.target, up)};
  constexpr double kEnough = 0.05;
  if (shareShown(*drawn, right, up, centre, v.height * aspect / 2, v.height / 2) < kEnough)
    return fitted;
  return session;
}

}  // namespace cadview
