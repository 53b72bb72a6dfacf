// Pictures of small drawings judged by what they must show: where faces land, their colours,
// their shading, block references placed by their transforms, hidden layers.
#include "picture_support.h"

#include <numbers>
#include <set>

#include <gtest/gtest.h>

namespace {

using cadrt::testing::DrawingBuilder;
using cadview::StandardView;
using namespace viewtest;

// The plain sum of the channels, 765 for white, good enough to compare shades of one colour but
// not to tell two colours apart.
int brightness(const Rgb& c) { return c.r + c.g + c.b; }

// The pixels of an axis-aligned model rectangle (seen from the top), inset or outset by margin
// pixels: all lit, or all background.
void expectRectangle(const Shot& shot, glm::dvec2 lo, glm::dvec2 hi, bool lit, int margin) {
  // The corners are taken at z 0, so the helper suits flat faces on that plane only.
  const glm::dvec2 a = shot.pixelOf({lo.x, lo.y, 0}), b = shot.pixelOf({hi.x, hi.y, 0});
  // Sorting matters in y: pixel rows grow downwards, so the lower model corner has the larger row.
  const int x0 = int(std::lround(std::min(a.x, b.x))), x1 = int(std::lround(std::max(a.x, b.x)));
  const int y0 = int(std::lround(std::min(a.y, b.y))), y1 = int(std::lround(std::max(a.y, b.y)));
  if (lit) {
    // The inset keeps clear of the boundary pixels, where rounding decides. A rectangle no wider
    // or higher than twice the margin would check nothing. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    for (int y = y0 + margin; y < y1 - margin; ++y)
      for (int x = x0 + margin; x < x1 - margin; ++x)
        ASSERT_FALSE(shot.background(x, y)) << "pixel " << x << "," << y << " inside";
  } else {
    // Only a frame one pixel wide is checked, margin pixels outside the rectangle, so other lit
    // things farther off do no harm. The frame must lie within the picture, because Shot::at does
    // not check its coordinates.
    for (int x = x0 - margin; x <= x1 + margin; ++x) {
      ASSERT_TRUE(shot.background(x, y0 - margin)) << "pixel " << x << " above";
      ASSERT_TRUE(shot.background(x, y1 + margin)) << "pixel " << x << " below";
    }
    for (int y = y0 - margin; y <= y1 + margin; ++y) {
      ASSERT_TRUE(shot.background(x0 - margin, y)) << "pixel left at " << y;
      ASSERT_TRUE(shot.background(x1 + margin, y)) << "pixel right at " << y;
    }
  }
}

TEST(ViewPicture, FaceFromTheTopCoversWhereItsCornersProject) {
  DrawingBuilder b;
  // The two points widen the drawing beyond the face, so that the fitted view leaves background
  // round it for the second expectRectangle call.
  b.addPoint({0, 0, 0});
  b.addPoint({40, 30, 0});
  b.addFace({10, 5, 0}, {30, 5, 0}, {30, 20, 0}, {10, 20, 0});
  auto db = b.finish();
  const Shot shot = shoot(*db, sessionLooking(StandardView::Top));
  // Independent of the renderer's matrices: a top view maps x and y linearly about the target.
  const double scale = shot.picture.height / shot.picture.view.height;
  const glm::dvec2 corner = shot.pixelOf({10, 20, 0});
  // 120 and 90 are half of shoot's default 240 by 180. Were the target (20, 15) and the scale 6
  // pixels a unit, the corner (10, 20) would land at 120 - 60 = 60 across and 90 - 30 = 60 down.
  EXPECT_NEAR(corner.x, 120 + (10 - shot.picture.view.target.x) * scale, 1e-6);
  EXPECT_NEAR(corner.y, 90 - (20 - shot.picture.view.target.y) * scale, 1e-6);
  expectRectangle(shot, {10, 5}, {30, 20}, true, 2);
  expectRectangle(shot, {10, 5}, {30, 20}, false, 2);
}

TEST(ViewPicture, ColoursFollowLayersTheIndexAndTheBlock) {
  DrawingBuilder b;
  b.database().addLayer(u"Reds", 1, false);
  b.database().addLayer(u"Blues", 5, false);
  b.beginBlock(u"Tile");
  // The face has no colour of its own: each reference to Tile below supplies one, so the same
  // block must come out blue once and yellow once.
  b.withColour(cadview::kByBlock).addFace({0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0});
  b.endBlock();
  b.onLayer(u"Reds").addFace({0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0});
  b.onLayer(u"Reds").withColour(3).addFace({6, 0, 0}, {10, 0, 0}, {10, 4, 0}, {6, 4, 0});
  b.onLayer(u"Blues").addInsert(u"Tile", {12, 0, 0});               // by block: the reference's
  b.onLayer(u"Reds").withColour(2).addInsert(u"Tile", {18, 0, 0});  // layer, then its own colour
  auto db = b.finish();
  const Shot shot = shoot(*db, sessionLooking(StandardView::Top));
  struct Case {
    double x;
    int r, g, b;  // which channels are lit
  };
  // Each x is the middle of a face 4 wide. From left to right: layer Reds gives red, the face's
  // own index 3 beats that layer with green, layer Blues reaches through the reference as blue,
  // and the reference's index 2 gives yellow.
  for (const Case& c : {Case{2, 1, 0, 0}, Case{8, 0, 1, 0}, Case{14, 0, 0, 1}, Case{20, 1, 1, 0}}) {
    const Rgb p = shot.atModel({c.x, 2, 0});
    SCOPED_TRACE("face at x " + std::to_string(c.x));
    EXPECT_EQ(p.r > 150, c.r == 1) << int(p.r);
    EXPECT_EQ(p.g > 150, c.g == 1) << int(p.g);
    EXPECT_EQ(p.b > 150, c.b == 1) << int(p.b);
    // Every case leaves at least one channel unlit. The limit also rules out the background, whose
    // smallest channel is about 33.
    EXPECT_LT(std::min({p.r, p.g, p.b}), 20);
  }
}

TEST(ViewPicture, IsometricCubeShowsThreeFacesOfDifferentBrightness) {
  DrawingBuilder b;
  const cadview::Rgb white = cadview::aciColour(7);
  ASSERT_EQ(white, (Rgb{255, 255, 255}));
  // A unit cube of six 3D faces.
  b.addFace({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
  // Opposite faces list their corners in the same order, so one of each pair is wound inwards. The
  // north-west view looks at two such faces, x = 0 and y = 1, which must be drawn and shaded all
  // the same.
  b.addFace({0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1});
  b.addFace({0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1});
  b.addFace({0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1});
  b.addFace({0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1});
  b.addFace({1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1});
  auto db = b.finish();
  for (const StandardView view : {StandardView::SeIso, StandardView::NwIso}) {
    SCOPED_TRACE(cadview::standardViewTitle(view));
    const Shot shot = shoot(*db, sessionLooking(view));
    // The signs of the eye's x and y pick the visible sides: from the south-east, x positive and y
    // negative, these are x = 1 and y = 0.
    const glm::dvec3 eye = cadview::viewPointOf(view);
    // The centres of the three faces turned towards the viewer.
    const glm::dvec3 centres[3] = {
        {0.5, 0.5, 1}, {eye.x > 0 ? 1.0 : 0.0, 0.5, 0.5}, {0.5, eye.y > 0 ? 1.0 : 0.0, 0.5}};
    std::set<int> levels;
    for (const glm::dvec3& c : centres) {
      const Rgb p = shot.atModel(c);
      EXPECT_FALSE(isBackground(p));
      // Shading may darken white but must scale the three channels alike.
      EXPECT_TRUE(p.r == p.g && p.g == p.b) << "white, shaded";
      levels.insert(brightness(p) / 30);  // different by more than rounding
    }
    // The set keeps equal levels once, so three entries mean that no two faces share a level.
    EXPECT_EQ(levels.size(), 3u);
  }
}

TEST(ViewPicture, BlockReferenceDrawsItsBlockWhereTheTransformPutsIt) {
  DrawingBuilder b;
  // The base point (1, 1) is what lands on a reference's insertion point, so the face at 1..2
  // counts as 0..1 before scaling and turning.
  b.beginBlock(u"Unit", {1, 1, 0});
  b.addFace({1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0});
  b.endBlock();
  b.beginBlock(u"Outer");
  b.addInsert(u"Unit", {0, 0, 0});
  b.endBlock();
  b.addPoint({0, 0, 0});
  b.addPoint({60, 40, 0});
  // Scaled by 5 the square is 0..5 both ways; a quarter turn takes (x, y) to (-y, x), giving x
  // -5..0 and y 0..5, and the insertion (20, 10) is added last.
  cad::Insert turned;
  turned.blockName = u"Unit";
  turned.insertion = {20, 10, 0};
  turned.scale = {5, 5, 1};
  turned.rotationDeg = 90;  // the unit square goes to x 15..20, y 10..15
  b.addInsert(turned);
  cad::Insert grid;  // a MINSERT of the nested block: 2 x 2 copies, 4 apart, scaled 2
  grid.blockName = u"Outer";
  grid.insertion = {30, 20, 0};
  grid.scale = {2, 2, 1};
  grid.columns = 2, grid.rows = 2;
  // The spacing is not multiplied by the scale: the second column starts at 30 + 6 = 36, not at
  // 42. Each copy is 2 wide, which leaves a gap of 4.
  grid.columnSpacing = 6, grid.rowSpacing = 6;
  b.addInsert(grid);
  auto db = b.finish();
  const size_t entities = db->modelSpaceCount();
  const Shot shot = shoot(*db, sessionLooking(StandardView::Top));
  expectRectangle(shot, {15, 10}, {20, 15}, true, 2);
  expectRectangle(shot, {15, 10}, {20, 15}, false, 2);
  for (const glm::dvec2 at : {glm::dvec2{30, 20}, {36, 20}, {30, 26}, {36, 26}}) {
    SCOPED_TRACE("copy at " + std::to_string(at.x) + "," + std::to_string(at.y));
    expectRectangle(shot, at, at + glm::dvec2{2, 2}, true, 2);
    expectRectangle(shot, at, at + glm::dvec2{2, 2}, false, 2);
  }
  EXPECT_EQ(db->modelSpaceCount(), entities) << "nothing exploded";
}

TEST(ViewPicture, HiddenLayersDrawNothing) {
  struct Case {
    const char* what;
    int layerColour;
    bool frozen;
  };
  for (const Case& c : {Case{"off", -3, false}, Case{"frozen", 3, true}}) {
    SCOPED_TRACE(c.what);
    DrawingBuilder b;
    // A negative colour number marks a layer as off, so -3 is green switched off; frozen is a flag
    // of its own.
    b.database().addLayer(u"Hidden", c.layerColour, c.frozen);
    b.beginBlock(u"Parts");
    b.addFace({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});  // layer 0: takes the reference's
    b.endBlock();
    b.onLayer(u"Hidden").addFace({0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0});
    b.onLayer(u"Hidden").addLine({0, 0, 0}, {5, 5, 0});
    b.onLayer(u"Hidden").addCircle({2, 2, 0}, 3);
    b.onLayer(u"Hidden").addInsert(u"Parts", {6, 6, 0});
    auto db = b.finish();
    const Shot shot = shoot(*db, sessionLooking(StandardView::Top));
    EXPECT_EQ(shot.litPixels(), 0u);
  }
}

TEST(ViewPicture, ReferenceOnAnOffLayerStillShowsItsPartsOnOtherLayers) {
  DrawingBuilder b;
  b.database().addLayer(u"Off", -1, false);
  b.database().addLayer(u"Frozen", 1, true);
  b.database().addLayer(u"Shown", 3, false);
  b.beginBlock(u"Parts");
  b.addFace({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
  b.onLayer(u"Shown").addFace({2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0});
  b.endBlock();
  // These points keep all the sampled places inside the picture, including those where nothing is
  // drawn.
  b.addPoint({-1, -1, 0});
  b.addPoint({4, 8, 0});
  b.onLayer(u"Off").addInsert(u"Parts", {0, 0, 0});
  b.onLayer(u"Frozen").addInsert(u"Parts", {0, 4, 0});
  auto db = b.finish();
  const Shot shot = shoot(*db, sessionLooking(StandardView::Top));
  EXPECT_TRUE(isBackground(shot.atModel({0.5, 0.5, 0}))) << "layer 0 part takes the off layer";
  EXPECT_FALSE(isBackground(shot.atModel({2.5, 0.5, 0}))) << "its own layer is on";
  // This is the Shown part again, 4 higher: the very part that the off reference still lets
  // through.
  EXPECT_TRUE(isBackground(shot.atModel({2.5, 4.5, 0}))) << "a frozen reference hides all";
}

TEST(ViewPicture, InvisibleEdgesAreNotDrawn) {
  DrawingBuilder b;
  // The last argument is a mask of invisible edges, one bit for each side: 0 draws all four, 15 (1
  // + 2 + 4 + 8) none.
  b.addFace({0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, 0);
  b.addFace({20, 0, 0}, {30, 0, 0}, {30, 10, 0}, {20, 10, 0}, 15);
  auto db = b.finish();
  const Shot shot = shoot(*db, sessionLooking(StandardView::Top), 400, 200);
  // Just inside the bottom edge and on the quad's inner diagonal, against the middle.
  for (const double x0 : {0.0, 20.0}) {
    const bool edges = x0 == 0;
    SCOPED_TRACE(edges ? "visible edges" : "invisible edges");
    const glm::dvec2 bottom = shot.pixelOf({x0 + 5, 0, 0});
    // The point (2, 6) lies on neither diagonal of the 10 by 10 face, whereas (5, 5), sampled
    // below, lies on both, so the check holds whichever way the quad is split.
    const Rgb middle = shot.atModel({x0 + 2, 6, 0});
    // One row up from the bottom edge is inside the face, since rows grow downwards.
    const Rgb edge = shot.at(int(bottom.x), int(std::lround(bottom.y)) - 1);
    // The comparison must equal the flag, so it tests both ways: with a middle of 600, a drawn
    // edge has to be below 450 and an invisible one must not be.
    EXPECT_EQ(brightness(edge) < brightness(middle) * 3 / 4, edges)
        << brightness(edge) << " vs " << brightness(middle);
    const Rgb diagonal = shot.atModel({x0 + 5, 5, 0});
    EXPECT_NEAR(brightness(diagonal), brightness(middle), 6) << "the split of a quad never shows";
  }
}

TEST(ViewPicture, WireframeHonoursElevationAndOcs) {
  DrawingBuilder b;
  b.addPoint({-20, -20, -20});
  b.addPoint({20, 20, 20});
  // A circle whose extrusion points down: its OCS mirrors X, so centre (10, 0) lands at x -10.
  cad::EntityCommon common;
  common.dxfType = "CIRCLE";
  b.database().addEntity(common, cad::Circle{{10, 0, 0}, 3, {0, 0, -1}});
  // A light-weight polyline at elevation 8, seen from the front.
  const cad::Point3 xyBulge[] = {{-15, 0, 0}, {15, 0, 0}};
  common.dxfType = "LWPOLYLINE";
  b.database().addEntity(common, cad::LwPolyline{0, 8, xyBulge, {0, 0, 1}});
  auto db = b.finish();
  const Shot top = shoot(*db, sessionLooking(StandardView::Top), 400, 400);
  // The circle's highest point. Y 3 is used because the polyline, seen from the top, runs along y
  // 0 through both possible centres and would light them anyway.
  const glm::dvec2 onCircle = top.pixelOf({-10, 3, 0});
  const glm::dvec2 mirrored = top.pixelOf({10, 3, 0});
  // Looks at a block of 3 by 3 pixels, since a thin line may fall one pixel beside the computed
  // place.
  auto litNear = [](const Shot& s, glm::dvec2 p) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (!s.background(int(p.x) + dx, int(p.y) + dy)) return true;
    return false;
  };
  EXPECT_TRUE(litNear(top, onCircle));
  EXPECT_FALSE(litNear(top, mirrored));
  const Shot front = shoot(*db, sessionLooking(StandardView::Front), 400, 400);
  EXPECT_TRUE(litNear(front, front.pixelOf({0, 0, 8})));
  // Without its elevation the polyline would pass here. The circle also lies at height 0 but
  // covers only x -13..-7, clear of this point.
  EXPECT_FALSE(litNear(front, front.pixelOf({0, 0, 0})));
}

TEST(ViewPicture, ExportPreviewDimsWhatTheExportPassesOverAndMarksHiddenMeshes) {
  DrawingBuilder b;
  b.beginBlock(u"Meshes");
  b.addFace({0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0});
  b.endBlock();
  b.addFace({0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0});   // taken
  // A trace lists its corners in zigzag order, the third above the first, unlike the faces, which
  // go round.
  b.addTrace({5, 0, 0}, {8, 0, 0}, {5, 3, 0}, {8, 3, 0});  // passed over
  b.addInsert(u"Meshes", {10, 0, 0});                      // marked
  auto db = b.finish();
  const cadview::ViewSession session = sessionLooking(StandardView::Top);
  const Shot plain = shoot(*db, session);
  cadview::DrawOptions preview;
  preview.exportPreview = true;
  const Shot dimmed = shoot(*db, session, 240, 180, preview);
  auto at = [](const Shot& s, double x) { return s.atModel({x, 1.5, 0}); };
  // The preview must leave what is exported exactly as it was, so the colours are compared without
  // tolerance.
  EXPECT_EQ(at(dimmed, 1.5), at(plain, 1.5));
  EXPECT_LT(brightness(at(dimmed, 6.5)), brightness(at(plain, 6.5)) / 2);
  const Rgb marked = at(dimmed, 11.5);
  // A mere dimming of white would keep red and blue equal and fail here.
  EXPECT_GT(marked.r, marked.b + 60) << "tinted orange";
}

}  // namespace

namespace {

TEST(ViewPicture, CurvesAreTessellatedToThePictureNotToTheDrawing) {
  DrawingBuilder b;
  b.addPoint({-2000, -2000, 0});
  b.addPoint({2000, 2000, 0});
  b.addCircle({0, 0, 0}, 1);  // a thousandth of the drawing: a few segments at its scale
  auto db = b.finish();
  cadview::ViewSession session = sessionLooking(StandardView::Top);
  session.zoomAfterFit = 1000;  // ZOOM E, then ZOOM 1000X
  const Shot shot = shoot(*db, session, 240, 180);
  // These angles are the middles of the sides of an octagon with a corner at 0 degrees. There its
  // chord lies about 0.076 of the radius inside the circle, some 3 pixels at a radius near 45,
  // beyond the one-pixel search below.
  for (const double degrees : {22.5, 67.5, 112.5, 202.5}) {
    const double a = degrees * std::numbers::pi / 180;
    const glm::dvec2 p = shot.pixelOf({std::cos(a), std::sin(a), 0});
    bool lit = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) lit |= !shot.background(int(p.x) + dx, int(p.y) + dy);
    EXPECT_TRUE(lit) << "the circle at " << degrees << " degrees";
  }
}

}  // namespace
