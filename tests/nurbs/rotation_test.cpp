// ON_Geometry::Rotate on meshes: the exact quarter turn about the X axis, and general rotations.
#include "nurbs/on_mesh.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace {

// Turns small meshes and compares the stored single-precision vertices: quarter and half turns by
// exact equality, a general angle within a tolerance. Further cases cover normals and a transform
// built from a zero axis. This constant is the double nearest to pi/2; its cosine computes to
// about 6e-17, not 0, so exact results do not come by themselves.
constexpr double kQuarterTurn = 1.5707963267948966;

TEST(Rotate, QuarterTurnAboutXIsExact) {
  // 16777215 is 2^24 - 1 and fills the whole float significand; 1e-45f becomes the smallest
  // subnormal float, so a result flushed to zero would show.
  const ON_3fPoint points[] = {
      {1, 2, 3},
      {0.1f, -0.7f, 123456.78f},
      {-1e30f, 3e-38f, 1e-45f},
      {16777215.0f, -16777215.0f, 0.3333333f},
  };
  ON_Mesh mesh;
  for (const ON_3fPoint& p : points) mesh.m_V.Append(p);
  ASSERT_TRUE(mesh.Rotate(kQuarterTurn, ON_3dVector::XAxis, ON_3dPoint::Origin));
  for (int i = 0; i < mesh.VertexCount(); ++i) {
    const ON_3fPoint& p = points[i];
    EXPECT_EQ(mesh.m_V[i].x, p.x) << i;
    EXPECT_EQ(mesh.m_V[i].y, -p.z) << i;
    EXPECT_EQ(mesh.m_V[i].z, p.y) << i;
  }
}

TEST(Rotate, QuarterTurnKeepsTheSignsOfZeros) {
  ON_Mesh mesh;
  mesh.SetVertex(0, {1, 2, 0});
  ASSERT_TRUE(mesh.Rotate(kQuarterTurn, ON_3dVector::XAxis, ON_3dPoint::Origin));
  EXPECT_EQ(mesh.m_V[0].y, 0.0f);
  // Equality treats -0 and +0 alike, so the sign needs its own check. A matrix product would miss
  // it even with a cosine of exactly 0: 2 * 0 + 0 * -1 sums to +0.
  EXPECT_TRUE(std::signbit(mesh.m_V[0].y)) << "-z of +0 is -0";
  EXPECT_EQ(mesh.m_V[0].z, 2.0f);
}

TEST(Rotate, QuarterTurnAboutAnotherCenter) {
  ON_Mesh mesh;
  mesh.SetVertex(0, {1, 2, 1});
  // Relative to the center the vertex is (0, 1, 0); the turn takes it to (0, 0, 1), and adding the
  // center back gives (1, 1, 2).
  ASSERT_TRUE(mesh.Rotate(kQuarterTurn, ON_3dVector::XAxis, ON_3dPoint(1, 1, 1)));
  EXPECT_EQ(mesh.m_V[0], ON_3fPoint(1, 1, 2));
}

TEST(Rotate, HalfTurnAboutZIsExact) {
  ON_Mesh mesh;
  mesh.SetVertex(0, {0.1, 0.2, 0.3});
  ASSERT_TRUE(mesh.Rotate(3.141592653589793, ON_3dVector::ZAxis, ON_3dPoint::Origin));
  EXPECT_EQ(mesh.m_V[0], ON_3fPoint(-0.1f, -0.2f, 0.3f));
}

TEST(Rotate, GeneralAngleAboutATiltedAxis) {
  // A third of a turn about (1, 1, 1) permutes the axes: (1, 0, 0) -> (0, 1, 0).
  ON_Mesh mesh;
  mesh.SetVertex(0, {1, 0, 0});
  // The same turn takes z to x, so this vertex goes to (2, 0, 0); a turn the other way would send
  // it to (0, 2, 0). The axis has length sqrt(3), which must not affect the result.
  mesh.SetVertex(1, {0, 0, 2});
  ASSERT_TRUE(mesh.Rotate(2.0 * std::numbers::pi / 3.0, ON_3dVector(1, 1, 1), ON_3dPoint::Origin));
  EXPECT_NEAR(mesh.m_V[0].x, 0.0f, 1e-6);
  EXPECT_NEAR(mesh.m_V[0].y, 1.0f, 1e-6);
  EXPECT_NEAR(mesh.m_V[0].z, 0.0f, 1e-6);
  EXPECT_NEAR(mesh.m_V[1].x, 2.0f, 1e-6);
  EXPECT_NEAR(mesh.m_V[1].y, 0.0f, 1e-6);
  EXPECT_NEAR(mesh.m_V[1].z, 0.0f, 1e-6);
}

TEST(Rotate, NormalsTurnWithTheMesh) {
  ON_Mesh mesh(1, 1, true, false);
  mesh.SetVertex(0, {0, 0, 0});
  mesh.m_N.Append(ON_3fVector(0, 0, 1));
  ASSERT_TRUE(mesh.Rotate(kQuarterTurn, ON_3dVector::XAxis, ON_3dPoint::Origin));
  EXPECT_EQ(mesh.m_N[0], ON_3fVector(0, -1, 0));
}

TEST(Xform, ZeroAxisGivesTheIdentity) {
  ON_Xform xform;
  // A zero axis has no direction to turn about, so the angle and the center must have no effect
  // either.
  xform.Rotation(1.0, ON_3dVector(0, 0, 0), ON_3dPoint(1, 2, 3));
  EXPECT_TRUE(xform == ON_Xform::IdentityTransformation);
}

}  // namespace
