// Pictures of small drawings for the view's tests: drawn off the screen through the surfaceless
// context (no display needed), with the pixel where a model point lands and the colour there.
#pragma once

#include "cadhost/runtime/testing.h"
#include "cadhost/view/aci_colours.h"
#include "cadhost/view/offscreen_view.h"
#include "cadhost/view/picking.h"

#include <cmath>
#include <string>

namespace viewtest {

using cadview::Rgb;

// The view's background (the renderer's clear colour, 0.13 0.14 0.16).
inline bool isBackground(const Rgb& c) {
  return std::abs(c.r - 33) <= 2 && std::abs(c.g - 36) <= 2 && std::abs(c.b - 41) <= 2;
}

struct Shot {
  cadview::Picture picture;
  cadview::PickCamera camera;

  Rgb at(int x, int y) const {
    const size_t i = (size_t(y) * picture.width + x) * 4;
    return {picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2]};
  }
  bool background(int x, int y) const { return isBackground(at(x, y)); }
  glm::dvec2 pixelOf(const glm::dvec3& p) const { return *cadview::projectToPixel(camera, p); }
  Rgb atModel(const glm::dvec3& p) const {
    const glm::dvec2 q = pixelOf(p);
    return at(static_cast<int>(q.x), static_cast<int>(q.y));
  }
  size_t litPixels() const {
    size_t n = 0;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) n += !background(x, y);
    return n;
  }
};

inline cadview::OffscreenView& offscreen() {
  static cadview::OffscreenView view;
  return view;
}

inline Shot shoot(const cadrt::Database& db, const cadview::ViewSession& session, int width = 240,
                  int height = 180, const cadview::DrawOptions& options = {}) {
  Shot shot;
  shot.picture = offscreen().draw(db, session, width, height, options);
  shot.camera.view = shot.picture.view;
  shot.camera.viewport = {width, height};
  shot.camera.depthBox = shot.picture.bounds.value_or(cadrt::Extents{{-1, -1, -1}, {1, 1, 1}});
  return shot;
}

inline cadview::ViewSession sessionLooking(cadview::StandardView view) {
  cadview::ViewSession session;
  cadview::setViewPoint(session.state, cadview::viewPointOf(view));
  return session;
}

}  // namespace viewtest
