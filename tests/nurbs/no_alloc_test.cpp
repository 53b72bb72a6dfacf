// The one-face path of the mesh builder allocates nothing beyond the target's own arrays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "nurbs/on_mesh.h"
#include "tests/nurbs/one_face.h"

namespace {
int g_allocations = 0;
}

void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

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
  const int before = g_allocations;
  int added = 0;
  for (int i = 0; i < 1000; ++i) {
    added += AddOneFace(target, quad, 4);
    added += AddOneFace(target, first_two_equal, 4);
    added += AddOneFace(target, removed, 3);
  }
  EXPECT_EQ(g_allocations - before, 0);
  EXPECT_EQ(added, 2000);
  EXPECT_EQ(target.FaceCount(), 2000);
  EXPECT_EQ(target.VertexCount(), 7000);
}

TEST(OneFacePath, TargetGrowthIsAmortised) {
  ON_Mesh target;
  const ON_3dPoint quad[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const int before = g_allocations;
  for (int i = 0; i < 100000; ++i) AddOneFace(target, quad, 4);
  EXPECT_LT(g_allocations - before, 60) << "a few dozen regrowths of two arrays, not one per face";
}

}  // namespace
