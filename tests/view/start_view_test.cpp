// The view a drawing opens in: its active viewport where that shows the drawing, else a fit.
#include "cadhost/view/start_view.h"

#include "picture_support.h"

#include <gtest/gtest.h>

namespace {

using namespace viewtest;

// A face from (0, 0) to (100, 50), and the VPORT table given.
std::unique_ptr<cadrt::Database> drawingWith(const std::string& vport) {
  std::string dxf = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nVPORT\n" + vport +
                    "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                    "0\n3DFACE\n10\n0\n20\n0\n30\n0\n11\n100\n21\n0\n31\n0\n12\n100\n22\n50\n32\n"
                    "0\n13\n0\n23\n50\n33\n0\n0\nENDSEC\n0\nEOF\n";
  auto db = std::make_unique<cadrt::Database>("viewport.dxf");
  std::string error;
  EXPECT_TRUE(cadrt::readDrawingBytes(*db, dxf, error)) << error;
  return db;
}

TEST(StartView, TheActiveViewportShowsWhatItShowed) {
  // Zoomed in on the face's right end: centre (80, 25), 20 high.
  auto db = drawingWith("0\nVPORT\n2\n*ACTIVE\n12\n80\n22\n25\n40\n20\n41\n1.5\n");
  const cadview::ViewSession session = cadview::startViewOf(*db);
  EXPECT_FALSE(session.fitPending);
  EXPECT_EQ(session.state.target, glm::dvec3(80, 25, 0));
  EXPECT_EQ(session.state.height, 20);
  EXPECT_EQ(session.state.direction, glm::dvec3(0, 0, 1));
  const Shot shot = shoot(*db, session, 300, 200);
  const glm::dvec2 centre = shot.pixelOf({80, 25, 0});
  EXPECT_NEAR(centre.x, 150, 0.5);
  EXPECT_NEAR(centre.y, 100, 0.5);
  EXPECT_NEAR(shot.pixelOf({80, 35, 0}).y, 0, 0.5) << "20 units fill the height";
  EXPECT_FALSE(shot.background(150, 100));
}

TEST(StartView, DirectionAndTargetOfA3dViewport) {
  auto db =
      drawingWith("0\nVPORT\n2\n*Active\n16\n1\n26\n-1\n36\n1\n17\n50\n27\n25\n37\n0\n40\n120\n");
  const cadview::ViewSession session = cadview::startViewOf(*db);
  EXPECT_FALSE(session.fitPending);
  EXPECT_NEAR(glm::length(session.state.direction - glm::normalize(glm::dvec3(1, -1, 1))), 0,
              1e-12);
  EXPECT_NEAR(glm::length(session.state.target - glm::dvec3(50, 25, 0)), 0, 1e-9);
}

// Writers leave a default viewport that shows nothing of what they draw: the drawing is fitted.
TEST(StartView, AViewportThatShowsLittleOrNothingGivesAFit) {
  const char* cases[] = {
      "0\nVPORT\n2\n*ACTIVE\n12\n5000\n22\n5000\n40\n10\n",   // far away
      "0\nVPORT\n2\n*ACTIVE\n12\n50\n22\n25\n40\n100000\n",   // the face a speck in it
      "0\nVPORT\n2\n*ACTIVE\n16\n0\n26\n0\n36\n0\n40\n10\n",  // no direction
      "0\nVPORT\n2\n*ACTIVE\n40\n0\n",                        // no height
      "0\nVPORT\n2\n*ACTIVE\n70\n0\n",                        // an entry of no view
      "0\nVPORT\n2\nOTHER\n12\n50\n22\n25\n40\n60\n",         // not the active one
      "",
  };
  for (const char* vport : cases) {
    SCOPED_TRACE(vport);
    EXPECT_TRUE(cadview::startViewOf(*drawingWith(vport)).fitPending);
  }
}

}  // namespace
