// The camera: standard views look from where the table says with the right screen up, VPOINT
// takes any vector, zooming to a box shows all of it, navigation keeps the point under the cursor.
#include "cadhost/view/view_state.h"

#include "cadhost/view/picking.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using namespace cadview;

TEST(ViewState, StandardViewsByNameLookFromTheirPoints) {
  struct Case {
    const char16_t* name;
    glm::dvec3 point;
    glm::dvec3 up;
  };
  const double s = 1 / std::sqrt(6.0);
  for (const Case& c :
       {Case{u"top", {0, 0, 1}, {0, 1, 0}}, Case{u"BOTTOM", {0, 0, -1}, {0, 1, 0}},
        Case{u"Front", {0, -1, 0}, {0, 0, 1}}, Case{u"back", {0, 1, 0}, {0, 0, 1}},
        Case{u"left", {-1, 0, 0}, {0, 0, 1}}, Case{u"right", {1, 0, 0}, {0, 0, 1}},
        Case{u"swiso", {-1, -1, 1}, {s, s, 2 * s}}, Case{u"SEiso", {1, -1, 1}, {-s, s, 2 * s}},
        Case{u"neiso", {1, 1, 1}, {-s, -s, 2 * s}}, Case{u"nwiso", {-1, 1, 1}, {s, -s, 2 * s}}}) {
    const auto view = standardViewNamed(c.name);
    ASSERT_TRUE(view);
    EXPECT_EQ(viewPointOf(*view), c.point);
    const glm::dvec3 up = upOf(viewPointOf(*view));
    EXPECT_NEAR(glm::length(up - c.up), 0, 1e-12);
  }
  EXPECT_FALSE(standardViewNamed(u"sideways"));
}

PickCamera cameraFor(const ViewState& view, int w, int h) {
  PickCamera camera;
  camera.view = view;
  camera.viewport = {w, h};
  camera.depthBox = {{-10, -10, -10}, {10, 10, 10}};
  return camera;
}

TEST(ViewState, ZoomToBoxShowsEveryCornerFromAnyDirection) {
  const cadrt::Extents box{{-3, 1, 0}, {7, 4, 2}};
  for (const bool perspective : {false, true})
    for (const glm::dvec3 vp : {glm::dvec3{0, 0, 1}, {1, -1, 1}, {-2, 0.5, -1}, {0, -1, 0}}) {
      ViewState view;
      view.perspective = perspective;
      setViewPoint(view, vp);
      zoomToBox(view, box, 4.0 / 3);
      const PickCamera camera = cameraFor(view, 400, 300);
      double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
      for (int i = 0; i < 8; ++i) {
        const glm::dvec3 c{i & 1 ? 7 : -3, i & 2 ? 4 : 1, i & 4 ? 2 : 0};
        const auto p = projectToPixel(camera, c);
        ASSERT_TRUE(p);
        minX = std::min(minX, p->x), maxX = std::max(maxX, p->x);
        minY = std::min(minY, p->y), maxY = std::max(maxY, p->y);
      }
      SCOPED_TRACE(testing::Message()
                   << vp.x << "," << vp.y << "," << vp.z << " perspective " << perspective);
      EXPECT_GE(minX, 0);
      EXPECT_LE(maxX, 400);
      EXPECT_GE(minY, 0);
      EXPECT_LE(maxY, 300);
      if (!perspective) {  // and fills the view in one direction, less the margin
        EXPECT_GT(std::max((maxX - minX) / 400, (maxY - minY) / 300), 0.9);
      }
    }
}

TEST(ViewState, ZoomAboutKeepsThePointUnderTheCursor) {
  ViewState view;
  setViewPoint(view, {1, -1, 1});
  view.height = 10;
  const PickCamera before = cameraFor(view, 400, 300);
  // A point on the target's plane under pixel (300, 100).
  const glm::dvec3 d = glm::normalize(view.direction), up = upOf(d);
  const glm::dvec3 right = glm::normalize(glm::cross(up, d));
  const double x = 300.0 / 400 * 2 - 1, y = 1 - 100.0 / 300 * 2;
  const glm::dvec3 p = view.target + right * (x * 5 * 4 / 3) + up * (y * 5);
  ASSERT_NEAR(glm::length(*projectToPixel(before, p) - glm::dvec2{300, 100}), 0, 1e-6);
  zoomAbout(view, 4.0 / 3, x, y, 2.5);
  EXPECT_NEAR(view.height, 4, 1e-12);
  EXPECT_NEAR(glm::length(*projectToPixel(cameraFor(view, 400, 300), p) - glm::dvec2{300, 100}), 0,
              1e-6);
}

TEST(ViewState, PanMovesTheModelWithTheMouseAndOrbitKeepsZUp) {
  ViewState view;
  view.height = 10;
  const glm::dvec3 p{1, 1, 0};
  const glm::dvec2 at = *projectToPixel(cameraFor(view, 400, 400), p);
  pan(view, 1, 0.5, 0);  // a quarter of the width to the right
  EXPECT_NEAR(projectToPixel(cameraFor(view, 400, 400), p)->x - at.x, 100, 1e-6);
  setViewPoint(view, {1, 0, 0});
  orbit(view, std::numbers::pi / 2, 0);
  EXPECT_NEAR(glm::length(view.direction - glm::dvec3{0, 1, 0}), 0, 1e-12);
  orbit(view, 0, 10);  // tilting stops short of looking straight down
  EXPECT_GT(view.direction.z, 0.99);
  EXPECT_LT(glm::length(glm::dvec2(view.direction)), 0.01);
  // Seen from just short of straight above, on the +Y side, the screen's up is the far side, -Y,
  // tilted a little towards +Z: the view is not rolled over (turned 180 degrees, up would be +Y).
  const double elevation = std::asin(view.direction.z);
  EXPECT_NEAR(
      glm::length(upOf(view.direction) - glm::dvec3{0, -std::sin(elevation), std::cos(elevation)}),
      0, 1e-9);
  const auto farSide = projectToPixel(cameraFor(view, 400, 400), {1, -1, 0});
  const auto nearSide = projectToPixel(cameraFor(view, 400, 400), {1, 3, 0});
  ASSERT_TRUE(farSide && nearSide);
  EXPECT_LT(farSide->y, nearSide->y) << "the far side is at the top of the picture";
}

}  // namespace
