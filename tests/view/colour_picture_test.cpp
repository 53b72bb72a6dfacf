// Pictures judged by their colours and shapes: true colours before the colour index, SOLIDs with
// three distinct corners, the selection's highlight on every colour, dense meshes.
#include "cadhost/view/entity_colour.h"
#include "picture_support.h"

#include <gtest/gtest.h>

namespace {

using cadrt::testing::DrawingBuilder;
using cadview::StandardView;
using namespace viewtest;

// Sums the three channels' differences, so it runs from 0 to 765: red against black gives 255. The
// tests use it where an exact colour can't be expected.
int distance(const Rgb& a, const Rgb& b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Looks for an exact match anywhere in the picture; a pixel that shading or blending moved by even
// 1 doesn't count. It therefore suits colours drawn unshaded, as the lines here are.
bool present(const Shot& shot, const Rgb& colour) {
  for (int y = 0; y < shot.picture.height; ++y)
    for (int x = 0; x < shot.picture.width; ++x)
      if (shot.at(x, y) == colour) return true;
  return false;
}

TEST(ColourPicture, TrueColourGoesBeforeTheColourIndex) {
  DrawingBuilder b;
  // Index 1 is red, so any line that wrongly falls back to the layer shows up as red in the check
  // below.
  b.database().addLayer(u"Reds", 1, false);
  b.beginBlock(u"Mark");
  b.withColour(cadview::kByBlock).addLine({0, 0, 0}, {0, 4, 0});
  b.endBlock();
  b.onLayer(u"Reds").withColour(3).withTrueColour(0x12ABCD).addLine({0, 0, 0}, {10, 0, 0});
  b.onLayer(u"Reds").withTrueColour(0xC08040).addLine({0, 2, 0}, {10, 2, 0});  // over by layer
  b.onLayer(u"Reds").withTrueColour(0x7F10E0).addInsert(u"Mark", {5, -3, 0});  // by block
  b.onLayer(u"Reds").withTrueColour(0x000000).addLine({0, 4, 0}, {10, 4, 0});  // black is one
  auto db = b.finish();
  const Shot shot = shoot(*db, sessionLooking(StandardView::Top), 300, 200);
  EXPECT_TRUE(present(shot, {0x12, 0xAB, 0xCD}));
  EXPECT_TRUE(present(shot, {0xC0, 0x80, 0x40}));
  EXPECT_TRUE(present(shot, {0x7F, 0x10, 0xE0})) << "the block's by-block line";
  EXPECT_FALSE(present(shot, cadview::aciColour(3))) << "index 3 is not shown";
  EXPECT_FALSE(present(shot, cadview::aciColour(1))) << "nor the layer's red";
  // Zero must count as a real true colour and not as "none set". The middle of the line has to be
  // within 12 of black; the layer's red would be 255 away.
  const Rgb onBlack = shot.atModel({5, 4, 0});
  EXPECT_LT(distance(onBlack, {0, 0, 0}), 12) << int(onBlack.r) << " " << int(onBlack.g);
}

// With the test above this fixes the order: the entity's true colour, its own index, then for
// by-layer entities the layer's true colour, and last the layer's index.
TEST(ColourPicture, ALayersTrueColourGoesBeforeItsColourIndex) {
  DrawingBuilder b;
  b.database().addLayer(u"Tinted", 1, false);
  b.database().setLayerTrueColour(u"Tinted", 0x4080C0);
  b.onLayer(u"Tinted").addLine({0, 0, 0}, {10, 0, 0});                // by layer
  b.onLayer(u"Tinted").withColour(3).addLine({0, 2, 0}, {10, 2, 0});  // its own index
  auto db = b.finish();
  const Shot shot = shoot(*db, sessionLooking(StandardView::Top), 300, 200);
  EXPECT_TRUE(present(shot, {0x40, 0x80, 0xC0}));
  EXPECT_TRUE(present(shot, cadview::aciColour(3)));
  EXPECT_FALSE(present(shot, cadview::aciColour(1)));
  // Entity 0 is the first line added, the one coloured by its layer.
  const cadview::DrawnColour drawn = cadview::EntityColours(db->store()).of(0);
  EXPECT_TRUE(drawn.trueColour);
  EXPECT_EQ(drawn.rgb, (Rgb{0x40, 0x80, 0xC0})) << "the export's materials take it too";
}

TEST(ColourPicture, FaceInATrueColourKeepsItsHue) {
  DrawingBuilder b;
  b.withTrueColour(0x2050F0).addFace({0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0});
  auto db = b.finish();
  const Shot shot = shoot(*db, sessionLooking(StandardView::Top));
  // Shading scales all channels alike, so the ratios to blue survive it: 32/240 is about 0.13 for
  // red and 80/240 about 0.33 for green.
  const Rgb p = shot.atModel({2, 2, 0});
  // Shaded, so darker, but in the same proportions.
  EXPECT_NEAR(double(p.r) / p.b, 0x20 / double(0xF0), 0.03);
  EXPECT_NEAR(double(p.g) / p.b, 0x50 / double(0xF0), 0.03);
}

// Writers store triangles as SOLIDs with two equal corners, not always the last two.
TEST(ColourPicture, SolidWithThreeDistinctCornersIsAFilledTriangle) {
  // The long side runs along x + y = 8. Of the points probed below, (3,3) adds up to 6 and lies
  // inside, while (7,3) adds up to 10 and lies outside.
  const cad::Point3 a{0, 0, 0}, b{8, 0, 0}, c{0, 8, 0};
  struct Case {
    const char* what;
    cad::Point3 corners[4];
  };
  const Case cases[] = {
      {"third and fourth equal", {a, b, c, c}}, {"first and second equal", {a, a, b, c}},
      {"first and fourth equal", {a, b, c, a}}, {"second and third equal", {a, b, b, c}},
      {"first and third equal", {a, b, a, c}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DrawingBuilder builder;
    builder.addSolid(k.corners[0], k.corners[1], k.corners[2], k.corners[3]);
    // The two points stretch the drawing's extents to -1..9 both ways, beyond the triangle's own
    // 0..8.
    builder.addPoint({-1, -1, 0});
    builder.addPoint({9, 9, 0});
    auto db = builder.finish();
    const Shot shot = shoot(*db, sessionLooking(StandardView::Top));
    // Inside the triangle, all over: lit; across its long side: background.
    for (const glm::dvec3 p : {glm::dvec3{1, 1, 0}, {6, 1, 0}, {1, 6, 0}, {3, 3, 0}})
      EXPECT_FALSE(shot.background(int(shot.pixelOf(p).x), int(shot.pixelOf(p).y)))
          << p.x << "," << p.y;
    for (const glm::dvec3 p : {glm::dvec3{6, 6, 0}, {7, 3, 0}, {3, 7, 0}})
      EXPECT_TRUE(shot.background(int(shot.pixelOf(p).x), int(shot.pixelOf(p).y)))
          << p.x << "," << p.y;
  }
}

TEST(ColourPicture, SolidWithTwoDistinctCornersIsALine) {
  DrawingBuilder b;
  b.addSolid({0, 0, 0}, {0, 0, 0}, {8, 0, 0}, {8, 0, 0});
  // The collapsed SOLID has no height of its own; the points give the drawing extents of 8 by 8
  // with the line across the middle.
  b.addPoint({0, -4, 0});
  b.addPoint({8, 4, 0});
  auto db = b.finish();
  const Shot shot = shoot(*db, sessionLooking(StandardView::Top));
  EXPECT_FALSE(isBackground(shot.atModel({4, 0, 0})));
}

// Two stripes of colours far apart: on whatever colour, a good share of the selection's pixels
// changes a lot.
TEST(ColourPicture, HighlightStandsOutOnEveryColour) {
  for (const int colour : {1, 2, 3, 4, 5, 6, 7, 8, 150, 250}) {
    SCOPED_TRACE("colour " + std::to_string(colour));
    DrawingBuilder b;
    const OdDbObjectId face =
        b.withColour(colour).addFace({0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0});
    const OdDbObjectId line = b.withColour(colour).addLine({0, 12, 0}, {10, 12, 0});
    auto db = b.finish();
    const Shot plain = shoot(*db, sessionLooking(StandardView::Top));
    // The selection takes entity indices counted from 0, which here are the object's key less one.
    const uint32_t selected[] = {uint32_t(face.key() - 1), uint32_t(line.key() - 1)};
    cadview::DrawOptions options;
    options.selected = selected;
    // Pixels located in the plain picture are read from both, so this size must equal the one the
    // plain shot gets by default.
    const Shot lit = shoot(*db, sessionLooking(StandardView::Top), 240, 180, options);
    // The grid has 34 steps each way, 1156 samples, and more than 462 of them must move by over
    // 150. Samples stay a unit inside the face's left and lower edges, so the count is about its
    // fill.
    int inside = 0, changed = 0;
    for (double x = 1; x < 9.5; x += 0.25)
      for (double y = 1; y < 9.5; y += 0.25) {
        const glm::dvec2 q = plain.pixelOf({x, y, 0});
        ++inside;
        changed += distance(plain.at(int(q.x), int(q.y)), lit.at(int(q.x), int(q.y))) > 150;
      }
    EXPECT_GT(changed, inside * 2 / 5) << changed << " of " << inside;
    // Only 34 samples lie along the line, and the gaps between dashes may leave some unchanged, so
    // more than 8 is enough.
    int lineChanged = 0;
    for (double x = 1; x < 9.5; x += 0.25) {
      const glm::dvec2 q = plain.pixelOf({x, 12, 0});
      lineChanged += distance(plain.at(int(q.x), int(q.y)), lit.at(int(q.x), int(q.y))) > 150;
    }
    EXPECT_GT(lineChanged, 8) << "the line's dashes";
  }
}

// A mesh of faces a few pixels across reads as the surface, as bright as one big face there, not
// as a net of edge colour; a mesh of big faces still shows its edges.
TEST(ColourPicture, DenseMeshKeepsItsShading) {
  // Averages r + g + b, from 0 to 765, over the square's inside. Starting at 1 and stopping before
  // 9 leaves out the outer border, so only edges between the mesh's own faces can change the
  // result.
  auto meanBrightness = [](const Shot& shot) {
    long sum = 0, n = 0;
    for (double x = 1; x < 9; x += 0.1)
      for (double y = 1; y < 9; y += 0.1) {
        const Rgb p = shot.atModel({x, y, 0});
        sum += p.r + p.g + p.b, ++n;
      }
    return double(sum) / double(n);
  };
  // Splits the same flat 10 by 10 square into cells by cells faces, which need cells + 1 vertices
  // each way: 12 cells take 169 vertices for 144 faces. Shape and colour stay the same, so
  // brightness differs only through the edges.
  auto meshOf = [](int cells) {
    DrawingBuilder b;
    std::vector<cad::Point3> vertices;
    for (int i = 0; i <= cells; ++i)
      for (int j = 0; j <= cells; ++j) vertices.push_back({10.0 * i / cells, 10.0 * j / cells, 0});
    b.withColour(4).addPolygonMesh(cells + 1, cells + 1, false, false, vertices);
    return b.finish();
  };
  // One face has no inner edges, so its mean is the plain shading the other two are measured
  // against.
  auto single = meshOf(1);
  auto dense = meshOf(12);  // faces of about 12 pixels
  auto coarse = meshOf(4);  // faces of about 40 pixels
  const double flat = meanBrightness(shoot(*single, sessionLooking(StandardView::Top)));
  const double fine = meanBrightness(shoot(*dense, sessionLooking(StandardView::Top)));
  const double big = meanBrightness(shoot(*coarse, sessionLooking(StandardView::Top)));
  // Both limits are needed: the first fails if edges darken the dense mesh, the second if edges
  // vanish from every mesh, since the coarse one would then be as bright as the single face.
  EXPECT_GT(fine, flat * 0.95) << "dense: " << fine << ", one face: " << flat;
  EXPECT_LT(big, flat * 0.99) << "edges of big faces show";
}

}  // namespace
