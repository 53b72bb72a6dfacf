// The view's camera: standard views, fitting a box, the matrices, and the moves of navigation.
#include "cadhost/view/view_state.h"

#include "platform/text/ascii_text.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

namespace cadview {
namespace {

struct Named {
  const char16_t* name;
  const char* title;
  StandardView view;
  glm::dvec3 point;
};
constexpr Named kViews[] = {
    {u"TOP", "Top", StandardView::Top, {0, 0, 1}},
    {u"BOTTOM", "Bottom", StandardView::Bottom, {0, 0, -1}},
    {u"FRONT", "Front", StandardView::Front, {0, -1, 0}},
    {u"BACK", "Back", StandardView::Back, {0, 1, 0}},
    {u"LEFT", "Left", StandardView::Left, {-1, 0, 0}},
    {u"RIGHT", "Right", StandardView::Right, {1, 0, 0}},
    {u"SWISO", "SW Isometric", StandardView::SwIso, {-1, -1, 1}},
    {u"SEISO", "SE Isometric", StandardView::SeIso, {1, -1, 1}},
    {u"NEISO", "NE Isometric", StandardView::NeIso, {1, 1, 1}},
    {u"NWISO", "NW Isometric", StandardView::NwIso, {-1, 1, 1}},
};

// Looking closer to Z than this (the sine of the angle) counts as looking along Z.
constexpr double kAlongZ = 1e-9;

glm::dvec3 toGlm(const cad::Point3& p) { return {p.x, p.y, p.z}; }

}  // namespace

glm::dvec3 viewPointOf(StandardView view) {
  for (const Named& n : kViews)
    if (n.view == view) return n.point;
  return {0, 0, 1};
}

std::optional<StandardView> standardViewNamed(std::u16string_view name) {
  const std::u16string upper = ToUpperAscii(name);
  for (const Named& n : kViews)
    if (upper == n.name) return n.view;
  return std::nullopt;
}

const char* standardViewTitle(StandardView view) {
  for (const Named& n : kViews)
    if (n.view == view) return n.title;
  return "";
}

const char16_t* standardViewName(StandardView view) {
  for (const Named& n : kViews)
    if (n.view == view) return n.name;
  return u"TOP";
}

glm::dvec3 upOf(const glm::dvec3& direction) {
  const glm::dvec3 d = glm::normalize(direction);
  const glm::dvec3 z{0, 0, 1};
  const glm::dvec3 up = z - d * glm::dot(z, d);
  if (glm::length(up) < kAlongZ) return {0, 1, 0};
  return glm::normalize(up);
}

void setViewPoint(ViewState& view, const glm::dvec3& vector) {
  const double len = glm::length(vector);
  if (!(len > 0) || !std::isfinite(len)) return;
  view.direction = vector / len;
}

void zoomToBox(ViewState& view, const cadrt::Extents& box, double aspect) {
  const glm::dvec3 lo = toGlm(box.min), hi = toGlm(box.max);
  const glm::dvec3 d = view.direction;
  const glm::dvec3 up = upOf(d);
  const glm::dvec3 right = glm::normalize(glm::cross(up, d));
  double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
  double minZ = HUGE_VAL, maxZ = -HUGE_VAL;
  for (int i = 0; i < 8; ++i) {
    const glm::dvec3 c{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
    const double x = glm::dot(c, right), y = glm::dot(c, up), z = glm::dot(c, d);
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
    minZ = std::min(minZ, z), maxZ = std::max(maxZ, z);
  }
  const glm::dvec3 centre = (lo + hi) * 0.5;
  // The box's centre along the line of sight, its outline's centre across it.
  view.target = centre - right * glm::dot(centre, right) - up * glm::dot(centre, up) +
                right * ((minX + maxX) / 2) + up * ((minY + maxY) / 2);
  const double w = maxX - minX, h = maxY - minY;
  // A margin so that edges on the outline stay visible; a point (no size) still gets a view.
  double height = std::max(h, w / std::max(aspect, 1e-6)) * 1.06;
  if (!(height > 0)) height = std::max(1.0, glm::length(centre) * 1e-3);
  if (view.perspective) {
    // The box's near half stands closer than the target and looks larger: a height h at the
    // target's distance h / (2 tan) shows an outline of w at depth a nearer when h >= w + 2 tan a.
    const double halfFov = glm::radians(std::clamp(view.fieldOfViewDeg, 1.0, 150.0)) / 2;
    height += 2 * std::tan(halfFov) * (maxZ - minZ) / 2 * 1.06;
  }
  view.height = height;
}

Projection projectionOf(const ViewState& view, double aspect, const cadrt::Extents& depthBox,
                        const glm::dvec3& origin) {
  const glm::dvec3 d = glm::normalize(view.direction);
  const glm::dvec3 up = upOf(d);
  const glm::dvec3 lo = toGlm(depthBox.min), hi = toGlm(depthBox.max);
  const double radius = std::max(glm::length(hi - lo) / 2, view.height);
  const glm::dvec3 centre = (lo + hi) * 0.5;
  const double halfFov = glm::radians(std::clamp(view.fieldOfViewDeg, 1.0, 150.0)) / 2;
  // Parallel: stand outside everything; perspective: at the distance that shows height.
  const double distance = view.perspective
                              ? (view.height / 2) / std::tan(halfFov)
                              : glm::length(centre - view.target) + radius * 2 + view.height;
  const glm::dvec3 eye = view.target + d * distance;
  Projection p;
  p.view = glm::lookAt(eye - origin, view.target - origin, up);
  // Depth from the eye to the far side of the box's sphere, with room to spare.
  const double centreDepth = glm::dot(eye - centre, d);
  const double farPlane = std::max(centreDepth + radius * 1.5, distance * 2);
  const double halfH = view.height / 2, halfW = halfH * aspect;
  if (view.perspective) {
    const double nearPlane = std::max(farPlane * 1e-5, centreDepth - radius * 1.5);
    p.projection = glm::perspective(halfFov * 2, aspect, std::max(nearPlane, 1e-9), farPlane);
  } else {
    const double nearPlane = std::max(0.0, centreDepth - radius * 1.5);
    p.projection = glm::ortho(-halfW, halfW, -halfH, halfH, nearPlane, farPlane);
  }
  return p;
}

void zoomAbout(ViewState& view, double aspect, double x, double y, double factor) {
  if (!(factor > 0)) return;
  const glm::dvec3 d = glm::normalize(view.direction);
  const glm::dvec3 up = upOf(d);
  const glm::dvec3 right = glm::normalize(glm::cross(up, d));
  // The model point under (x, y) on the target's plane stays there as the height changes.
  const glm::dvec3 under =
      view.target + right * (x * view.height / 2 * aspect) + up * (y * view.height / 2);
  view.height /= factor;
  view.target = under - right * (x * view.height / 2 * aspect) - up * (y * view.height / 2);
}

void pan(ViewState& view, double aspect, double dx, double dy) {
  const glm::dvec3 d = glm::normalize(view.direction);
  const glm::dvec3 up = upOf(d);
  const glm::dvec3 right = glm::normalize(glm::cross(up, d));
  view.target -= right * (dx * view.height / 2 * aspect) + up * (dy * view.height / 2);
}

void orbit(ViewState& view, double turn, double tilt) {
  glm::dvec3 d = glm::normalize(view.direction);
  // Turn about world Z.
  const double c = std::cos(turn), s = std::sin(turn);
  d = {c * d.x - s * d.y, s * d.x + c * d.y, d.z};
  // Tilt: change the elevation, kept just short of the poles.
  const double horizontal = std::hypot(d.x, d.y);
  double elevation = std::atan2(d.z, horizontal);
  double azimuth = horizontal > 0 ? std::atan2(d.y, d.x) : -std::numbers::pi / 2;
  constexpr double kLimit = std::numbers::pi / 2 - 1e-3;
  elevation = std::clamp(elevation + tilt, -kLimit, kLimit);
  view.direction = {std::cos(elevation) * std::cos(azimuth),
                    std::cos(elevation) * std::sin(azimuth), std::sin(elevation)};
}

}  // namespace cadview
