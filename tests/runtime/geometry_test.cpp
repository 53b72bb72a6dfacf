// Point comparison within the global tolerance, and changing that tolerance.
#include "host/od_ge.h"

#include <gtest/gtest.h>

namespace {

TEST(Geometry, PointsEqualWithinTheGlobalTolerance) {
  EXPECT_EQ(OdGeContext::gTol.equalPoint(), 1e-10);
  const OdGePoint3d a(1, 2, 3);
  EXPECT_TRUE(a.isEqualTo(OdGePoint3d(1, 2, 3 + 0.5e-10)));
  EXPECT_FALSE(a.isEqualTo(OdGePoint3d(1, 2, 3 + 2e-10)));
  EXPECT_TRUE(a.isEqualTo(OdGePoint3d(1, 2, 3.1), OdGeTol(0.2)));

  // gTol is shared by the whole process and is read whenever isEqualTo gets no tolerance, so the
  // old value is kept here and put back below. Left at 1e-3, it would loosen the comparisons in
  // tests that run later.
  const OdGeTol saved = OdGeContext::gTol;
  OdGeContext::gTol.setEqualPoint(1e-3);
  EXPECT_TRUE(a.isEqualTo(OdGePoint3d(1, 2, 3.0005)));  // the default argument reads the new value
  OdGeContext::gTol = saved;
  EXPECT_FALSE(a.isEqualTo(OdGePoint3d(1, 2, 3.0005)));
}

TEST(Geometry, VectorOperations) {
  const OdGeVector3d x(1, 0, 0), y(0, 1, 0);
  const OdGeVector3d z = x.crossProduct(y);
  EXPECT_EQ(z.z, 1);
  EXPECT_EQ(OdGeVector3d(3, 0, 4).normal().x, 0.6);
  // A zero vector has no direction; normal() must return length 0 here, not NaN components.
  EXPECT_EQ(OdGeVector3d().normal().length(), 0);
  EXPECT_TRUE(x.isEqualTo(OdGeVector3d(1, 1e-11, 0)));
}

}  // namespace
