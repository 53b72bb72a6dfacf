// The one-face path of the mesh builder allocates nothing beyond the target's own arrays.
#include "nurbs/on_mesh.h"
#include "tests/nurbs/one_face.h"
#include "testsupport/alloc_counter.h"

#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

namespace {

TEST(OneFacePath, AllocatesNothingWhenTheTargetHasRoom) {
  ON_Mesh target(3000, 12000, false, false);
  const ON_3dPoint quad[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const ON_3dPoint first_two_equal[4] = {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const ON_3dPoint removed[3] = {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}};
  {
    // The thread's first topology allocates its block once; every later face reuses it.
    ON_Mesh warm_up;
    AddOneFace(warm_up, quad, 4);
  }
  const auto before = CountedAllocations();
  int added = 0;
  for (int i = 0; i < 1000; ++i) {
    added += AddOneFace(target, quad, 4);
    added += AddOneFace(target, first_two_equal, 4);
    added += AddOneFace(target, removed, 3);
  }
  EXPECT_EQ(CountedAllocations() - before, 0);
  EXPECT_EQ(added, 2000);
  EXPECT_EQ(target.FaceCount(), 2000);
  EXPECT_EQ(target.VertexCount(), 7000);
}

TEST(OneFacePath, TargetGrowthIsAmortised) {
  ON_Mesh target;
  const ON_3dPoint quad[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const auto before = CountedAllocations();
  for (int i = 0; i < 100000; ++i) AddOneFace(target, quad, 4);
  EXPECT_LT(CountedAllocations() - before, 60)
      << "a few dozen regrowths of two arrays, not one per face";
}

}  // namespace
