// Picking and window / crossing selection on a table of boxes seen from the top and from an
// isometric view: the entity under the pick box, what a window holds wholly, what a crossing
// window touches, nothing on hidden layers, and the same answers on one thread or eight.
#include "cadhost/view/picking.h"

#include "cadhost/runtime/testing.h"
#include "cadhost/view/scene.h"

#include <map>

#include <gtest/gtest.h>

namespace {

using cadrt::testing::DrawingBuilder;
using namespace cadview;

// Unit boxes (six 3D faces each, one entity a face: the polyface is one entity) in a row at x = 0,
// 3, 6, 9 as polyface meshes, a line above them, a circle, and a box on a frozen layer.
struct Table {
  std::unique_ptr<cadrt::Database> db;
  std::map<std::string, uint32_t> entity;  // by name

  Table() {
    DrawingBuilder b;
    b.database().addLayer(u"Frozen", 2, true);
    auto add = [&](const std::string& name, OdDbObjectId id) {
      entity[name] = static_cast<uint32_t>(id.key() & 0xFFFFFFFFu) - 1;
    };
    for (int i = 0; i < 4; ++i) add("box" + std::to_string(i), box(b, i * 3.0, 0));
    b.onLayer(u"Frozen");
    add("frozen", box(b, 0, 6));
    add("line", b.addLine({0, 3, 0}, {10, 3, 0}));
    add("circle", b.addCircle({14, 0.5, 0.5}, 1));
    db = b.finish();
  }
  static OdDbObjectId box(DrawingBuilder& b, double x, double y) {
    using cadrt::testing::faceRecord;
    using cadrt::testing::vertex;
    std::vector<cadrt::testing::PolyFaceEntry> entries;
    for (int k = 0; k < 8; ++k)
      entries.push_back(vertex(x + (k & 1), y + (k >> 1 & 1), k >> 2 & 1));
    for (const auto& f : {faceRecord(1, 2, 4, 3), faceRecord(5, 6, 8, 7), faceRecord(1, 2, 6, 5),
                          faceRecord(3, 4, 8, 7), faceRecord(1, 3, 7, 5), faceRecord(2, 4, 8, 6)})
      entries.push_back(f);
    return b.addPolyFaceMesh(entries);
  }
  std::vector<uint32_t> ids(std::initializer_list<const char*> names) {
    std::vector<uint32_t> out;
    for (const char* n : names) out.push_back(entity.at(n));
    std::sort(out.begin(), out.end());
    return out;
  }
};

PickCamera cameraOf(const Table& table, StandardView standard) {
  PickCamera camera;
  camera.viewport = {600, 400};
  setViewPoint(camera.view, viewPointOf(standard));
  camera.depthBox = *table.db->extents();
  zoomToBox(camera.view, camera.depthBox, camera.viewport.aspect());
  return camera;
}

glm::dvec2 px(const PickCamera& c, glm::dvec3 p) { return *projectToPixel(c, p); }

TEST(ViewPicking, PickBoxFindsTheEntityUnderIt) {
  Table t;
  DrawingWalker walker(*t.db, defaultChordTolerance(*t.db));
  for (const StandardView view : {StandardView::Top, StandardView::SwIso}) {
    SCOPED_TRACE(standardViewTitle(view));
    const PickCamera c = cameraOf(t, view);
    struct Case {
      glm::dvec3 at;
      const char* expected;  // null: nothing there
    };
    for (const Case& k :
         {Case{{0.5, 0.5, 1}, "box0"}, Case{{3.5, 0.5, 1}, "box1"}, Case{{9.5, 0.5, 1}, "box3"},
          Case{{5, 3, 0}, "line"}, Case{{15, 0.5, 0.5}, "circle"}, Case{{0.5, 6.5, 1}, nullptr},
          Case{{2, 0.5, 1}, nullptr}}) {
      const glm::dvec2 p = px(c, k.at);
      const auto hit = pickEntity(walker, c, p.x, p.y, 3);
      SCOPED_TRACE(testing::Message() << "at " << k.at.x << "," << k.at.y);
      if (!k.expected) {
        EXPECT_FALSE(hit) << "got " << *hit;
        continue;
      }
      ASSERT_TRUE(hit);
      EXPECT_EQ(*hit, t.entity.at(k.expected));
    }
  }
}

TEST(ViewPicking, PickPrefersTheNearestThenTheFront) {
  DrawingBuilder b;
  const auto below = b.addFace({0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0});
  const auto above = b.addFace({0, 0, 2}, {4, 0, 2}, {4, 4, 2}, {0, 4, 2});
  const auto line = b.addLine({0, 2.2, 2}, {4, 2.2, 2});
  b.addLine({0, 1.2, 0}, {4, 1.2, 0});
  auto db = b.finish();
  DrawingWalker walker(*db, 1e-3);
  PickCamera c;
  c.viewport = {400, 400};
  c.depthBox = *db->extents();
  zoomToBox(c.view, c.depthBox, 1);
  auto index = [](OdDbObjectId id) { return static_cast<uint32_t>(id.key() & 0xFFFFFFFFu) - 1; };
  const glm::dvec2 centre = px(c, {1, 1, 0});
  EXPECT_EQ(pickEntity(walker, c, centre.x, centre.y, 3), index(above)) << "the face in front";
  setViewPoint(c.view, {0, 0, -1});
  EXPECT_EQ(pickEntity(walker, c, centre.x, 400 - centre.y, 3), index(below)) << "from below";
  setViewPoint(c.view, {0, 0, 1});
  const glm::dvec2 onLine = px(c, {2, 2.2, 2});
  EXPECT_EQ(pickEntity(walker, c, onLine.x, onLine.y, 3), index(line))
      << "a line lying on a face is drawn over it, and picked over it";
  const glm::dvec2 underLine = px(c, {2, 1.2, 0});
  EXPECT_EQ(pickEntity(walker, c, underLine.x, underLine.y, 3), index(above))
      << "a line hidden under a face is not what the user points at";
}

TEST(ViewPicking, WindowHoldsWhatLiesWhollyInsideCrossingWhatItTouches) {
  Table t;
  DrawingWalker walker(*t.db, defaultChordTolerance(*t.db));
  const PickCamera c = cameraOf(t, StandardView::Top);
  struct Case {
    glm::dvec2 from, to;  // model corners of the box, seen from the top
    std::vector<const char*> window, crossing;
  };
  const Case cases[] = {
      {{-0.5, -0.5}, {4.5, 1.5}, {"box0", "box1"}, {"box0", "box1"}},
      {{-0.5, -0.5}, {3.5, 1.5}, {"box0"}, {"box0", "box1"}},
      {{-0.5, -0.5},
       {10.5, 3.5},
       {"box0", "box1", "box2", "box3", "line"},
       {"box0", "box1", "box2", "box3", "line"}},
      {{2, -1}, {2.5, 4}, {}, {"line"}},       // between boxes, across the line
      {{6.2, 0.2}, {6.8, 0.8}, {}, {"box2"}},  // wholly inside one box
      {{-1, 5}, {2, 8}, {}, {}},               // the frozen box only
      {{12.5, -1}, {15.5, 2}, {"circle"}, {"circle"}},
      {{14.5, -1}, {15.5, 2}, {}, {"circle"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message()
                 << k.from.x << "," << k.from.y << " to " << k.to.x << "," << k.to.y);
    const glm::dvec2 a = px(c, {k.from, 0}), b = px(c, {k.to, 0});
    for (const bool crossing : {false, true}) {
      std::vector<uint32_t> expected;
      for (const char* n : crossing ? k.crossing : k.window) expected.push_back(t.entity.at(n));
      std::sort(expected.begin(), expected.end());
      // Corners in either order give the same box.
      EXPECT_EQ(selectInBox(walker, c, {a.x, a.y, b.x, b.y}, crossing), expected)
          << (crossing ? "crossing" : "window");
      EXPECT_EQ(selectInBox(walker, c, {b.x, a.y, a.x, b.y}, crossing), expected);
    }
  }
}

TEST(ViewPicking, ThreadsGiveTheAnswersOfOne) {
  DrawingBuilder b;
  for (int i = 0; i < 30000; ++i) {
    const double x = i % 200, y = i / 200;
    b.addFace({x, y, 0}, {x + 0.8, y, 0}, {x + 0.8, y + 0.8, 0}, {x, y + 0.8, 0});
  }
  auto db = b.finish();
  DrawingWalker walker(*db, 1e-3);
  PickCamera c;
  c.viewport = {800, 600};
  c.depthBox = *db->extents();
  zoomToBox(c.view, c.depthBox, c.viewport.aspect());
  for (const glm::dvec2 at : {glm::dvec2{100.4, 70.4}, {3.3, 149.2}, {199.5, 0.1}}) {
    const glm::dvec2 p = px(c, {at, 0});
    EXPECT_EQ(pickEntity(walker, c, p.x, p.y, 1, 1), pickEntity(walker, c, p.x, p.y, 1, 8));
  }
  const glm::dvec2 a = px(c, {20.1, 30.1, 0}), z = px(c, {60.9, 90.9, 0});
  const auto one = selectInBox(walker, c, {a.x, a.y, z.x, z.y}, true, 1);
  EXPECT_EQ(one, selectInBox(walker, c, {a.x, a.y, z.x, z.y}, true, 8));
  EXPECT_EQ(one.size(), 41u * 61u);
  EXPECT_EQ(selectInBox(walker, c, {a.x, a.y, z.x, z.y}, false, 8).size(), 40u * 60u);
}

// Text is picked by its letters, and the threads that walk it share the letters' shapes: the
// first to need one makes it, the others wait for it.
TEST(ViewPicking, TextIsPickedByItsLettersOnEveryThread) {
  DrawingBuilder b;
  std::vector<std::u16string> texts;
  texts.reserve(21000);
  for (int i = 0; i < 21000; ++i) {
    // Latin capitals and Chinese characters, so that the threads meet many they do not have yet.
    texts.push_back({char16_t(u'A' + i % 26), char16_t(0x4E00 + i % 300)});
    cad::Text t;
    t.at = {double(i % 150) * 3, double(i / 150) * 2, 0};
    t.height = 1;
    t.text = texts.back();
    b.addText(t);
  }
  auto db = b.finish();
  DrawingWalker walker(*db, 1e-3);
  PickCamera c;
  c.viewport = {1600, 1200};
  c.depthBox = {{0, 0, 0}, {450, 281, 0}};
  zoomToBox(c.view, c.depthBox, c.viewport.aspect());
  c.view.height /= 8;  // a few pixels a letter's stroke
  c.view.target = {45, 20, 0};
  // Texts start every 3 units along X and 2 along Y and are about 2.4 long, 1 high (their
  // Chinese letters reach a little below the baseline and above the capitals).
  const glm::dvec2 a = px(c, {24, 13.7, 0}), z = px(c, {36.5, 26.5, 0});
  const auto crossing = selectInBox(walker, c, {a.x, a.y, z.x, z.y}, true, 8);
  EXPECT_EQ(crossing, selectInBox(walker, c, {a.x, a.y, z.x, z.y}, true, 1));
  EXPECT_EQ(crossing.size(), 5u * 7u) << "those inside and those across the top and right";
  EXPECT_EQ(selectInBox(walker, c, {a.x, a.y, z.x, z.y}, false, 8).size(), 4u * 6u);
  // Text 1073 is "H..." at (69, 14): its left stem is ink, between its stems below the bar not.
  const uint32_t h = 7 * 150 + 23;
  ASSERT_EQ(texts[h][0], u'H');
  const glm::dvec2 stem = px(c, {69.2, 14.5, 0}), inside = px(c, {69.5, 14.2, 0});
  EXPECT_EQ(pickEntity(walker, c, stem.x, stem.y, 0.5, 8), std::optional<uint32_t>(h));
  EXPECT_EQ(pickEntity(walker, c, stem.x, stem.y, 0.5, 1), std::optional<uint32_t>(h));
  EXPECT_EQ(pickEntity(walker, c, inside.x, inside.y, 0.5, 8), std::nullopt);
}

}  // namespace
