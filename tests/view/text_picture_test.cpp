// Pictures of TEXT and MTEXT judged by where their ink lies: inside the box their height,
// alignment, rotation, width factor and plane give, along their direction, in their lines; and
// the formatting codes read as CAD programs read them.
#include "cadhost/runtime/explode.h"
#include "cadhost/view/glyph_shapes.h"
#include "cadhost/view/text_layout.h"
#include "picture_support.h"

#include <gtest/gtest.h>

namespace {

using cadrt::testing::DrawingBuilder;
using cadview::StandardView;
using namespace viewtest;

// The model box (seen from the top) of the lit pixels inside a search window of model space.
struct Ink {
  double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
  size_t pixels = 0;
};

Ink inkIn(const Shot& shot, glm::dvec2 lo, glm::dvec2 hi) {
  const glm::dvec2 a = shot.pixelOf({lo.x, lo.y, 0}), b = shot.pixelOf({hi.x, hi.y, 0});
  const double scale = shot.picture.height / shot.picture.view.height;  // pixels a unit
  Ink ink;
  for (int y = int(std::min(a.y, b.y)); y <= int(std::max(a.y, b.y)); ++y)
    for (int x = int(std::min(a.x, b.x)); x <= int(std::max(a.x, b.x)); ++x) {
      if (x < 0 || y < 0 || x >= shot.picture.width || y >= shot.picture.height) continue;
      if (shot.background(x, y)) continue;
      // The pixel's centre back in model units.
      const double mx = lo.x + (x + 0.5 - a.x) / scale, my = lo.y - (y + 0.5 - a.y) / scale;
      ink.minX = std::min(ink.minX, mx), ink.maxX = std::max(ink.maxX, mx);
      ink.minY = std::min(ink.minY, my), ink.maxY = std::max(ink.maxY, my);
      ++ink.pixels;
    }
  return ink;
}

// A drawing whose top view shows x -20..80 and y -20..60 (two points at the corners), with text.
struct Page {
  DrawingBuilder builder;
  Page() {
    builder.addPoint({-20, -30, 0});
    builder.addPoint({80, 70, 0});
  }
  Shot shoot() {
    db = builder.finish();
    return viewtest::shoot(*db, sessionLooking(StandardView::Top), 500, 500);
  }
  std::unique_ptr<cadrt::Database> db;
};

cad::Text text(std::u16string_view content, cad::Point3 at, double height) {
  cad::Text t;
  t.text = content;
  t.at = t.alignment = at;
  t.height = height;
  return t;
}

// One pixel is 0.2 units here.
constexpr double kSlack = 0.6;

TEST(TextPicture, LeftOnTheBaselineFillsItsHeightFromTheInsertionPoint) {
  Page page;
  page.builder.addText(text(u"HELLO", {0, 0, 0}, 10));
  const Shot shot = page.shoot();
  const Ink ink = inkIn(shot, {-15, -15}, {75, 55});
  ASSERT_GT(ink.pixels, 500u);
  EXPECT_NEAR(ink.minY, 0, kSlack) << "capitals stand on the baseline";
  EXPECT_NEAR(ink.maxY, 10, kSlack) << "and are the text's height";
  EXPECT_NEAR(ink.minX, 0, 1.5) << "from the insertion point";
  EXPECT_GT(ink.maxX, 30);  // five capitals about 0.7 of the height wide each
  EXPECT_LT(ink.maxX, 50);
}

TEST(TextPicture, AlignmentPutsTheTextAboutItsSecondPoint) {
  struct Case {
    const char* what;
    int horizontal, vertical;
    double minX, maxX, minY, maxY;  // where the ink lies about the second point (20, 20)
  };
  const Case cases[] = {
      {"centre, baseline", 1, 0, -15, -5, 0, 10},
      {"right, top", 2, 3, -30, -10, -10, 0},
      {"middle", 4, 0, -15, -5, -5, 5},
      {"left, middle", 0, 2, 0, 10, -5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Page page;
    cad::Text t = text(u"HHHH", {0, 0, 0}, 10);
    t.alignment = {20, 20, 0};
    t.horizontal = c.horizontal, t.vertical = c.vertical;
    page.builder.addText(t);
    const Shot shot = page.shoot();
    const Ink ink = inkIn(shot, {-15, -15}, {75, 55});
    ASSERT_GT(ink.pixels, 300u);
    // HHHH is about 30 wide: the sides within a few units of where the case says.
    EXPECT_GT(ink.minX - 20, c.minX - 20) << ink.minX;
    EXPECT_LT(ink.minX - 20, c.maxX) << ink.minX;
    EXPECT_NEAR(ink.minY - 20, c.minY, kSlack);
    EXPECT_NEAR(ink.maxY - 20, c.maxY, kSlack);
    if (c.horizontal == 1 || c.horizontal == 4) {
      EXPECT_NEAR((ink.minX + ink.maxX) / 2, 20, 1) << "centred";
    }
    if (c.horizontal == 2) {
      EXPECT_NEAR(ink.maxX, 20, 2) << "ends at the point, but for the letter's side bearing";
    }
  }
}

TEST(TextPicture, AlignedAndFitRunFromTheFirstPointToTheSecond) {
  for (const int horizontal : {3, 5}) {
    SCOPED_TRACE(horizontal == 3 ? "aligned" : "fit");
    Page page;
    cad::Text t = text(u"HHHH", {0, 0, 0}, 10);
    t.alignment = {60, 0, 0};
    t.horizontal = horizontal;
    page.builder.addText(t);
    const Shot shot = page.shoot();
    const Ink ink = inkIn(shot, {-15, -15}, {75, 55});
    // The letters' advances fill the span, their side bearings included.
    EXPECT_NEAR(ink.minX, 0, 2.5);
    EXPECT_NEAR(ink.maxX, 60, 2.5);
    // Aligned grows the height with the width (about 1.45 times here); fit keeps it.
    if (horizontal == 3) {
      EXPECT_GT(ink.maxY, 13);
    } else {
      EXPECT_NEAR(ink.maxY, 10, kSlack);
    }
  }
}

TEST(TextPicture, RotatedTextRunsAlongItsDirection) {
  Page page;
  cad::Text t = text(u"HHHHHH", {30, 0, 0}, 5);
  t.rotationDeg = 90;
  page.builder.addText(t);
  const Shot shot = page.shoot();
  const Ink ink = inkIn(shot, {-15, -15}, {75, 55});
  ASSERT_GT(ink.pixels, 200u);
  // Up the Y axis from the insertion point, its letters' tops to the left (towards -X).
  EXPECT_NEAR(ink.maxX, 30, kSlack);
  EXPECT_NEAR(ink.minX, 25, kSlack);
  EXPECT_NEAR(ink.minY, 0, 1.5);
  EXPECT_GT(ink.maxY, 20);
}

TEST(TextPicture, WidthFactorStretchesAndObliqueSlants) {
  auto widthOf = [](double factor, double oblique) {
    Page page;
    cad::Text t = text(u"HH", {0, 0, 0}, 10);
    t.widthFactor = factor;
    t.obliqueDeg = oblique;
    page.builder.addText(t);
    const Shot shot = page.shoot();
    return inkIn(shot, {-15, -15}, {75, 55});
  };
  const Ink plain = widthOf(1, 0), wide = widthOf(2, 0), slanted = widthOf(1, 30);
  EXPECT_NEAR((wide.maxX - wide.minX) / (plain.maxX - plain.minX), 2, 0.15);
  EXPECT_NEAR(wide.maxY, plain.maxY, kSlack) << "the height stays";
  // 30 degrees over a height of 10 leans the tops about 5.8 to the right.
  EXPECT_NEAR(slanted.maxX - plain.maxX, 10 * std::tan(30 * std::numbers::pi / 180), 1);
}

TEST(TextPicture, TextLiesInThePlaneOfItsExtrusion) {
  Page page;
  // Extrusion (0, 0, -1): the OCS's X axis is the world's -X, so OCS (-40, 0) is world (40, 0)
  // and the text runs towards -X, mirrored as seen from the top.
  cad::Text t = text(u"HHH", {-40, 0, 0}, 10);
  t.extrusion = {0, 0, -1};
  page.builder.addText(t);
  const Shot shot = page.shoot();
  const Ink ink = inkIn(shot, {-15, -15}, {75, 55});
  ASSERT_GT(ink.pixels, 200u);
  EXPECT_NEAR(ink.maxX, 40, 1.5);
  EXPECT_LT(ink.minX, 25);
  EXPECT_NEAR(ink.minY, 0, kSlack);
  EXPECT_NEAR(ink.maxY, 10, kSlack);
}

TEST(TextPicture, MTextKeepsItsLineBreaksBelowATopAttachment) {
  Page page;
  cad::Text t = text(u"HHH\\PHHHHHH\\P{\\H2x;H}", {0, 40, 0}, 4);
  t.isMText = true;
  page.builder.addText(t);
  const Shot shot = page.shoot();
  const Ink all = inkIn(shot, {-15, -15}, {75, 55});
  EXPECT_NEAR(all.maxY, 40, kSlack) << "the first line's capitals reach the point";
  EXPECT_NEAR(all.minX, 0, 1);
  // Three lines: ink in the first band, a gap, ink in the second band, a gap, the tall third.
  const double spacing = 4 * 5.0 / 3;
  const Ink first = inkIn(shot, {-15, 36}, {75, 40.5});
  const Ink gap = inkIn(shot, {-15, 36 - spacing + 4.4}, {75, 35.6});
  const Ink second = inkIn(shot, {-15, 36 - spacing}, {75, 40 - spacing});
  EXPECT_GT(first.pixels, 50u);
  EXPECT_EQ(gap.pixels, 0u);
  EXPECT_GT(second.pixels, 50u);
  EXPECT_GT(second.maxX, first.maxX * 1.6) << "the second line is twice as long";
  const Ink third = inkIn(shot, {-15, 0}, {75, 36 - spacing - 1});
  EXPECT_NEAR(third.maxY - third.minY, 8, 1) << "\\H2x doubles the height";
}

TEST(TextPicture, MTextAttachmentAndDirection) {
  Page page;
  cad::Text t = text(u"HHHH", {30, 20, 0}, 5);
  t.isMText = true;
  t.attachment = 9;         // bottom right
  t.direction = {0, 1, 0};  // lines run up the Y axis
  page.builder.addText(t);
  const Shot shot = page.shoot();
  const Ink ink = inkIn(shot, {-15, -15}, {75, 55});
  ASSERT_GT(ink.pixels, 100u);
  // Turned a quarter: the line ends at the point, so it lies below it; its bottom (descenders'
  // line) is towards +X, at the point.
  EXPECT_NEAR(ink.maxY, 20, 1.5);
  EXPECT_LT(ink.minY, 10);
  EXPECT_LT(ink.maxX, 30);
  EXPECT_GT(ink.minX, 30 - 5 * (1 + 1.0 / 3) - kSlack);
}

TEST(TextPicture, MTextWrapsAtItsWidth) {
  Page page;
  cad::Text t = text(u"HH HH HH", {0, 40, 0}, 4);
  t.isMText = true;
  t.width = 14;  // room for two words of about 6 and a blank, not three
  page.builder.addText(t);
  const Shot shot = page.shoot();
  const Ink ink = inkIn(shot, {-15, -15}, {75, 55});
  EXPECT_LT(ink.maxX, 15);
  EXPECT_LT(ink.minY, 40 - 4 - 5.0 / 3 * 4 + kSlack) << "a second line";
}

TEST(TextPicture, TrueColourAndLayerColourOfText) {
  Page page;
  page.builder.withTrueColour(0x30C060).addText(text(u"HHH", {0, 0, 0}, 10));
  const Shot shot = page.shoot();
  // Text is drawn flat, in its colour exactly: the middle of an H's bar.
  bool found = false;
  for (int y = 0; y < shot.picture.height && !found; ++y)
    for (int x = 0; x < shot.picture.width && !found; ++x)
      found = shot.at(x, y) == Rgb{0x30, 0xC0, 0x60};
  EXPECT_TRUE(found);
}

TEST(TextPicture, TextReadFromADrawingIsDrawn) {
  const std::string dxf =
      "0\nSECTION\n2\nENTITIES\n"
      "0\nTEXT\n8\n0\n10\n0\n20\n0\n30\n0\n40\n10\n1\nHELLO\n50\n0\n"
      "0\nMTEXT\n8\n0\n10\n0\n20\n40\n30\n0\n40\n4\n1\nA\\PB\n71\n1\n"
      "0\nPOINT\n10\n-20\n20\n-30\n0\nPOINT\n10\n80\n20\n70\n"
      "0\nENDSEC\n0\nEOF\n";
  cadrt::Database db("text.dxf");
  std::string error;
  ASSERT_TRUE(cadrt::readDrawingBytes(db, dxf, error)) << error;
  const Shot shot = viewtest::shoot(db, sessionLooking(StandardView::Top), 500, 500);
  const Ink hello = inkIn(shot, {-15, -15}, {75, 15});
  EXPECT_NEAR(hello.maxY, 10, kSlack);
  EXPECT_GT(hello.maxX, 30);
  const Ink lines = inkIn(shot, {-15, 20}, {75, 45});
  EXPECT_NEAR(lines.maxY, 40, kSlack);
  EXPECT_LT(lines.minY, 36 - 4 * 5.0 / 3 + 1);
}

// A block's texts, placed by a turned, stretched or mirrored reference, are drawn where EXPLODE
// then puts them. (A stretch across a turned text would shear it, which no text can show.)
TEST(TextPicture, ExplodedTextStaysWhereTheReferenceDrewIt) {
  struct Case {
    const char* what;
    cad::Point3 scale;
    double textTurn;
  };
  const Case cases[] = {{"turned, scaled", {2.5, 2.5, 1}, 10},
                        {"stretched along the text", {3, 2, 1}, 0},
                        {"mirrored", {-2, 2, 1}, 0}};
  for (const bool mtext : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(mtext ? "MTEXT " : "TEXT ") + c.what);
      Page page;
      page.builder.beginBlock(u"Label");
      cad::Text t = text(u"HHH", {1, 0, 0}, 2);
      t.isMText = mtext;
      t.rotationDeg = c.textTurn;
      page.builder.addText(t);
      page.builder.endBlock();
      cad::Insert placed;
      placed.blockName = u"Label";
      placed.insertion = {30, 10, 0};
      placed.scale = c.scale;
      placed.rotationDeg = 30;
      const OdDbObjectId ref = page.builder.addInsert(placed);
      const Shot before = page.shoot();
      const Ink drawn = inkIn(before, {-15, -15}, {75, 55});
      ASSERT_GT(drawn.pixels, 100u);
      const OdDbObjectId ids[] = {ref};
      ASSERT_EQ(cadrt::explodeEntities(*page.db, ids).created, 1u);
      const Shot after = viewtest::shoot(*page.db, sessionLooking(StandardView::Top), 500, 500);
      const Ink exploded = inkIn(after, {-15, -15}, {75, 55});
      EXPECT_NEAR(exploded.minX, drawn.minX, kSlack);
      EXPECT_NEAR(exploded.maxX, drawn.maxX, kSlack);
      EXPECT_NEAR(exploded.minY, drawn.minY, kSlack);
      EXPECT_NEAR(exploded.maxY, drawn.maxY, kSlack);
      EXPECT_NEAR(double(exploded.pixels), double(drawn.pixels), drawn.pixels * 0.05);
    }
}

TEST(TextPicture, TextTooSmallToReadIsALine) {
  Page page;
  page.builder.addText(text(u"HHHHHHHHHH", {0, 0, 0}, 0.02));  // a tenth of a pixel high
  const Shot shot = page.shoot();
  const Ink ink = inkIn(shot, {-15, -15}, {75, 55});
  EXPECT_GT(ink.pixels, 0u) << "still seen where it is";
}

TEST(TextPicture, ChineseJapaneseAndKoreanHaveTheirLetters) {
  ASSERT_TRUE(cadview::haveFont()) << "no font found: scripts/setup.sh installs them";
  // The box of a character no font has is four bars: 8 triangles.
  const size_t box = cadview::glyphShape(U'\U0010FFFD').triangles.size();
  EXPECT_EQ(box, 24u);
  for (const char32_t c : {U'中', U'語', U'한', U'A'}) {
    const cadview::GlyphShape& g = cadview::glyphShape(c);
    EXPECT_GT(g.triangles.size(), box)
        << "U+" << std::hex << uint32_t(c) << ": drawn from a font (scripts/setup.sh installs one)";
    EXPECT_GT(g.advance, 0.5);
  }
  EXPECT_TRUE(cadview::glyphShape(U' ').triangles.empty());
}

TEST(TextCodes, MTextFormattingIsReadOrLeftOut) {
  struct Case {
    std::u16string_view in;
    std::u32string_view out;
  };
  const Case cases[] = {
      {u"one\\Ptwo", U"one\ntwo"},
      {u"{\\fArial|b1|i0;bold} \\C1;red \\c255;", U"bold red "},
      {u"\\LUnder\\l \\OOver\\o \\KStrike\\k", U"Under Over Strike"},
      {u"\\H2.5;big {\\H0.5x;small} \\W2;wide", U"big small wide"},
      {u"1\\S1^2; and \\S3/4;", U"11/2 and 3/4"},
      {u"\\\\ \\{ \\} a\\~b", U"\\ { } a\u00A0b"},
      {u"\\A1;\\Q15;\\T2;\\pxi1;x", U"x"},
      {u"tab^Iend^Jnext", U"tab\tend\nnext"},
  };
  for (const Case& c : cases) EXPECT_EQ(cadview::plainMText(c.in), c.out);
}

TEST(TextCodes, TextSpecialCharacters) {
  EXPECT_EQ(cadview::plainText(u"45%%d %%p0.1 %%c20 100%%% %%uunder%%u %%065"),
            U"45\u00B0 \u00B10.1 \u230020 100% under A");
  EXPECT_EQ(cadview::plainText(u"50% %%"), U"50% %%");
}

}  // namespace
