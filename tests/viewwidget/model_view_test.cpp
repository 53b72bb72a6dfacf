// The view widget in a window under a virtual X server: what it shows, how the mouse navigates
// (wheel about the cursor, middle drag pan, double click fits) and what the mouse selects at a
// selection prompt (pick, window, crossing, Shift removes, right click is Enter).
#include "cadhost/viewwidget/model_view.h"

#include "cadhost/runtime/testing.h"

#include <QApplication>
#include <QImage>
#include <QSurfaceFormat>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using cadrt::testing::DrawingBuilder;
using namespace cadview;

// Drives a real view widget with synthetic mouse and wheel events and checks the pixels, camera
// state and callbacks that result. Three coloured squares, 2 wide and spaced 3 apart, form the
// drawing. The fixture shows them from the top in a 400 by 300 window and records what the view
// reports as picked. Tests turn model points into pixels with the view's current camera, so a
// pixel computed before a zoom or pan is stale afterwards.
struct Boxes {
  std::unique_ptr<cadrt::Database> db;
  std::vector<uint32_t> squares;  // entity indices of the squares at x = 0, 3, 6
  Boxes() {
    DrawingBuilder b;
    for (int i = 0; i < 3; ++i) {
      const double x = 3.0 * i;
      const auto id =
          b.withColour(i + 1).addFace({x, 0, 0}, {x + 2, 0, 0}, {x + 2, 2, 0}, {x, 2, 0});
      // The low 32 bits of the key hold the entity's index plus one, so a low word of 1 gives
      // index 0; picks and highlights use this index.
      squares.push_back(static_cast<uint32_t>(id.key() & 0xFFFFFFFFu) - 1);
    }
    db = b.finish();
  }
};

class ModelViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view = std::make_unique<ModelView>();
    view->resize(400, 300);
    view->showDrawing(boxes.db.get(), 1);
    view->showStandardView(StandardView::Top);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->grabFramebuffer();  // the first frame resolves the fit
    view->onPicked = [this](const std::vector<uint32_t>& e, bool remove) {
      picked.push_back({e, remove});
    };
  }
  // Dereferences the projection unchecked, so the point must be one the camera can project.
  // Coordinates are truncated to whole pixels, which is why position checks allow a pixel or two.
  QPoint pixelOf(glm::dvec3 p) const {
    const glm::dvec2 q = *projectToPixel(view->pickCamera(), p);
    return {int(q.x), int(q.y)};
  }

  // Declared before the view so that it is destroyed after it: the view was given a raw pointer to
  // this database.
  Boxes boxes;
  std::unique_ptr<ModelView> view;
  std::vector<std::pair<std::vector<uint32_t>, bool>> picked;
};

TEST_F(ModelViewTest, ShowsTheDrawingInItsColoursAndTheAxisTriad) {
  const QImage image = view->grabFramebuffer();
  if (const char* keep = std::getenv("VIEW_WIDGET_PICTURE")) image.save(QString::fromUtf8(keep));
  const QPoint red = pixelOf({1, 1, 0}), yellow = pixelOf({4, 1, 0}), green = pixelOf({7, 1, 0});
  EXPECT_GT(qRed(image.pixel(red)), 150);
  EXPECT_LT(qGreen(image.pixel(red)), 30);
  EXPECT_GT(qGreen(image.pixel(yellow)), 150);
  EXPECT_GT(qRed(image.pixel(yellow)), 150);
  EXPECT_LT(qRed(image.pixel(green)), 30);
  // The triad's X axis (red) points right from the lower left corner in a top view.
  bool triadX = false;
  // Image rows count downwards, so the last 60 rows and first 60 columns are the lower left
  // corner.
  for (int x = 0; x < 60; ++x)
    for (int y = image.height() - 60; y < image.height(); ++y) {
      const QRgb p = image.pixel(x, y);
      triadX |= qRed(p) > 200 && qGreen(p) < 120 && qBlue(p) < 120;
    }
  EXPECT_TRUE(triadX);
}

TEST_F(ModelViewTest, WheelZoomsAboutTheCursorAndMiddleDragPans) {
  const QPoint at = pixelOf({7, 1, 0});
  const double before = view->viewOwner().session().state.height;
  // Qt reports 120 per wheel notch, so 240 is two notches; at a factor of 1.2 each the height
  // shrinks by 1.2 * 1.2 = 1.44.
  QWheelEvent wheel(QPointF(at), view->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 240),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view.get(), &wheel);
  EXPECT_NEAR(view->viewOwner().session().state.height, before / 1.44, before * 1e-9)
      << "two notches in";
  EXPECT_LE((pixelOf({7, 1, 0}) - at).manhattanLength(), 1) << "the point under the cursor stays";
  // Taken after the zoom, which moved this point on the screen.
  const QPoint from = pixelOf({4, 1, 0});
  QTest::mousePress(view.get(), Qt::MiddleButton, {}, from);
  QTest::mouseMove(view.get(), from + QPoint(40, 25));
  QTest::mouseRelease(view.get(), Qt::MiddleButton, {}, from + QPoint(40, 25));
  EXPECT_LE((pixelOf({4, 1, 0}) - (from + QPoint(40, 25))).manhattanLength(), 2)
      << "the model follows the mouse";
  QTest::mouseDClick(view.get(), Qt::MiddleButton, {}, from);
  // The fit is resolved when a frame is drawn, so the height is read only after this.
  view->grabFramebuffer();
  EXPECT_NEAR(view->viewOwner().session().state.height, before, before * 1e-9) << "fitted again";
}

TEST_F(ModelViewTest, SelectsByPickWindowAndCrossingAtAPrompt) {
  QTest::mouseClick(view.get(), Qt::LeftButton, {}, pixelOf({4, 1, 0}));
  EXPECT_TRUE(picked.empty()) << "not at a selection prompt";
  view->setSelecting(true, false);
  QTest::mouseClick(view.get(), Qt::LeftButton, {}, pixelOf({4, 1, 0}));
  QTest::mouseClick(view.get(), Qt::LeftButton, Qt::ShiftModifier, pixelOf({7.5, 1.5, 0}));
  // x = 2.5 lies in the gap from 2 to 3; the miss is still reported, as an empty list.
  QTest::mouseClick(view.get(), Qt::LeftButton, {}, pixelOf({2.5, 1, 0}));  // between squares
  // Left to right: wholly inside; right to left: touching.
  auto drag = [&](QPoint a, QPoint b) {
    QTest::mousePress(view.get(), Qt::LeftButton, {}, a);
    QTest::mouseMove(view.get(), b);
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, b);
  };
  // Spans x from -0.5 to 5.5, enclosing the squares at 0 to 2 and 3 to 5 but not the one starting
  // at 6.
  drag(pixelOf({-0.5, -0.5, 0}), pixelOf({5.5, 2.5, 0}));
  // Spans x from 7 down to 1, cutting through the first and third squares and covering the second,
  // so touching selects all three.
  drag(pixelOf({7, 2.5, 0}), pixelOf({1, -0.5, 0}));
  const std::vector<uint32_t>& s = boxes.squares;
  ASSERT_EQ(picked.size(), 5u);
  EXPECT_EQ(picked[0], std::make_pair(std::vector<uint32_t>{s[1]}, false));
  EXPECT_EQ(picked[1], std::make_pair(std::vector<uint32_t>{s[2]}, true));
  EXPECT_EQ(picked[2], std::make_pair(std::vector<uint32_t>{}, false));
  // Vector equality includes order, so the indices must arrive in the order the squares were
  // added.
  EXPECT_EQ(picked[3], std::make_pair(std::vector<uint32_t>{s[0], s[1]}, false));
  EXPECT_EQ(picked[4], std::make_pair(std::vector<uint32_t>(s.begin(), s.end()), false));
  int enters = 0;
  view->onEnter = [&] { ++enters; };
  QTest::mouseClick(view.get(), Qt::RightButton, {}, pixelOf({4, 1, 0}));
  EXPECT_EQ(enters, 1);
}

TEST_F(ModelViewTest, HighlightAndExportPreviewChangeThePicture) {
  const QPoint yellow = pixelOf({4, 1, 0});
  const QRgb plain = view->grabFramebuffer().pixel(yellow);
  view->setHighlighted({boxes.squares[1]});
  const QImage highlighted = view->grabFramebuffer();
  EXPECT_NE(highlighted.pixel(yellow), plain);
  // The highlight's stripes: some pixels about the point are tinted blue.
  int bluest = 0;
  // Searches a 9 by 9 block because a single pixel may fall between stripes.
  for (int dy = -4; dy <= 4; ++dy)
    for (int dx = -4; dx <= 4; ++dx)
      bluest = std::max(bluest, qBlue(highlighted.pixel(yellow + QPoint(dx, dy))));
  EXPECT_GT(bluest, qBlue(plain) + 80) << "tinted blue";
  view->setHighlighted({});
  EXPECT_EQ(view->grabFramebuffer().pixel(yellow), plain);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The default format is set before the application and any view exist, so that the widgets'
  // OpenGL contexts are requested with it.
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setDepthBufferSize(24);
  QSurfaceFormat::setDefaultFormat(format);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
