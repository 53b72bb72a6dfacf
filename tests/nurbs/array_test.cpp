// ON_SimpleArray and ON_ClassArray: growth, inline storage, copies by operator=, moves on growth.
#include "nurbs/on_array.h"
#include "nurbs/on_mesh.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

// Counts how it is constructed, copied and moved.
struct Tracked {
  // The counters are shared by every Tracked in the program, so counts from set-up code and
  // earlier tests stay in them until Reset. A test calls Reset directly before the step it
  // measures.
  static inline int default_constructed = 0, copy_constructed = 0, copy_assigned = 0,
                    move_constructed = 0, move_assigned = 0, destroyed = 0;
  static void Reset() {
    default_constructed = copy_constructed = copy_assigned = move_constructed = move_assigned =
        destroyed = 0;
  }

  int value = 0;
  Tracked() { ++default_constructed; }
  // Not counted, so building test values from an int leaves default_constructed to the elements
  // the array creates for itself.
  explicit Tracked(int v) : value(v) {}
  Tracked(const Tracked& o) : value(o.value) { ++copy_constructed; }
  Tracked(Tracked&& o) noexcept : value(o.value) { ++move_constructed; }
  Tracked& operator=(const Tracked& o) {
    value = o.value;
    ++copy_assigned;
    return *this;
  }
  Tracked& operator=(Tracked&& o) noexcept {
    value = o.value;
    ++move_assigned;
    return *this;
  }
  ~Tracked() { ++destroyed; }
};

TEST(ClassArray, AppendStoresACopyMadeWithAssignment) {
  ON_ClassArray<Tracked> array;
  const Tracked seven(7);
  Tracked::Reset();
  array.Append(seven);
  // A new slot is first default constructed and then assigned, so an element type needs both a
  // default constructor and copy assignment.
  EXPECT_EQ(Tracked::default_constructed, 1);
  EXPECT_EQ(Tracked::copy_assigned, 1);
  EXPECT_EQ(Tracked::copy_constructed, 0);
  EXPECT_EQ(array[0].value, 7);
}

TEST(ClassArray, GrowthMovesNeverCopiesAndDoublesFromFour) {
  ON_ClassArray<Tracked> array;
  std::vector<int> capacities;
  Tracked::Reset();
  for (int i = 0; i < 17; ++i) {
    array.Append(Tracked(i));
    // Capacity is noted only when it differs from the last one noted, so the list holds one entry
    // per growth and not one per Append.
    if (capacities.empty() || capacities.back() != array.Capacity())
      capacities.push_back(array.Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<int>{4, 8, 16, 32}));
  EXPECT_EQ(Tracked::copy_constructed, 0);
  // Tracked(i) is a temporary, yet Append still copy-assigns it. The move counts below therefore
  // come from growth alone.
  EXPECT_EQ(Tracked::copy_assigned, 17) << "one per Append";
  // The 5th, 9th and 17th Append find the array full and move the 4, 8 and 16 elements held so
  // far, 28 in all.
  EXPECT_EQ(Tracked::move_constructed, 4 + 8 + 16);
  for (int i = 0; i < 17; ++i) EXPECT_EQ(array[i].value, i);
}

TEST(ClassArray, AppendingOwnElementWhileGrowing) {
  ON_ClassArray<Tracked> array;
  for (int i = 0; i < 4; ++i) array.Append(Tracked(i + 10));
  // The array must be full here, or the next Append would not grow and the case would go untested.
  ASSERT_EQ(array.Count(), array.Capacity());
  // The argument refers into the block that growth replaces, so its value, 12, has to be read or
  // kept before the old block goes away.
  array.Append(array[2]);
  ASSERT_EQ(array.Count(), 5);
  EXPECT_EQ(array[4].value, 12);
}

TEST(ClassArray, RemoveCopyMoveAndDestroy) {
  ON_ClassArray<Tracked> array;
  for (int i = 0; i < 5; ++i) array.Append(Tracked(i));
  array.Remove(1);
  // An index past the end is ignored: the count of 4 below comes from the removal at index 1
  // alone, which leaves 0, 2, 3, 4.
  array.Remove(99);
  ASSERT_EQ(array.Count(), 4);
  EXPECT_EQ(array[1].value, 2);
  EXPECT_EQ(array.At(4), nullptr);
  EXPECT_EQ(array.At(-1), nullptr);

  ON_ClassArray<Tracked> copy(array);
  copy[0].value = 100;
  EXPECT_EQ(array[0].value, 0);
  ON_ClassArray<Tracked> moved(std::move(copy));
  EXPECT_EQ(moved.Count(), 4);
  EXPECT_EQ(moved[0].value, 100);
  // Moving leaves the source empty but still usable for calls such as Count.
  EXPECT_EQ(copy.Count(), 0);

  Tracked::Reset();
  moved.Destroy();
  // Destroy runs the destructor once for each of the four live elements and gives up the storage.
  // SetCount must then be able to start again from capacity 0.
  EXPECT_EQ(Tracked::destroyed, 4);
  EXPECT_EQ(moved.Capacity(), 0);
  moved.SetCount(3);
  EXPECT_EQ(Tracked::default_constructed, 3);
}

TEST(ClassArray, MeshListHoldsIndependentCopies) {
  ON_ClassArray<ON_Mesh> meshes;
  ON_Mesh mesh;
  mesh.SetVertex(0, {1, 2, 3});
  // Nine appends pass the capacities 4 and 8, so stored meshes are also moved, while the source
  // mesh is changed between appends. An element sharing vertices with the source would show a
  // later x.
  for (int i = 0; i < 9; ++i) {
    mesh.SetVertex(0, {double(i), 0, 0});
    meshes.Append(mesh);
  }
  for (int i = 0; i < 9; ++i) EXPECT_EQ(meshes[i].m_V[0], ON_3fPoint(float(i), 0, 0));
}

TEST(SimpleArray, SmallArraysAreInlineAndGrowByDoubling) {
  ON_SimpleArray<ON_3fPoint> points;
  EXPECT_EQ(points.Capacity(), 4);
  // The address of the inline block is kept, because comparing it with Array() later is how the
  // test tells inline from heap storage.
  const ON_3fPoint* inline_storage = points.Array();
  for (int i = 0; i < 4; ++i) points.Append(ON_3fPoint(float(i), 0, 0));
  EXPECT_EQ(points.Array(), inline_storage) << "four points need no heap";
  points.Append(ON_3fPoint(4, 0, 0));
  EXPECT_EQ(points.Capacity(), 8);
  for (int i = 5; i < 9; ++i) points.Append(ON_3fPoint(float(i), 0, 0));
  EXPECT_EQ(points.Capacity(), 16);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(points[i].x, float(i));
  // Three points fit the inline capacity of four again. Shrink has to bring them back from the
  // heap block, which the last check proves with point 2.
  points.SetCount(3);
  points.Shrink();
  EXPECT_EQ(points.Array(), inline_storage) << "shrinking returns to inline storage";
  EXPECT_EQ(points[2].x, 2.0f);
}

TEST(SimpleArray, AppendingOwnElementWhileGrowing) {
  ON_SimpleArray<int> ints;
  // The loop fills the array exactly to its inline capacity, so the Append after it must grow
  // while reading ints[1], which is 11.
  for (int i = 0; i < ints.Capacity(); ++i) ints.Append(i + 10);
  ints.Append(ints[1]);
  EXPECT_EQ(ints[ints.Count() - 1], 11);
}

// Appends of up to four elements copy them one by one, longer ones in one block: every count onto
// every small start, across the step from inline to heap storage.
TEST(SimpleArray, AppendOfEveryCountKeepsEveryElement) {
  const int source[9] = {10, 11, 12, 13, 14, 15, 16, 17, 18};
  // The existing elements are checked as well as the new ones, since growth during the block
  // append must carry them over. With start 3 and count 5, a[2] stays 2 and a[7] is 14.
  for (int start = 0; start <= 5; ++start) {
    for (int count = 0; count <= 9; ++count) {
      ON_SimpleArray<int> a;
      for (int i = 0; i < start; ++i) a.Append(i);
      a.Append(count, source);
      ASSERT_EQ(a.Count(), start + count) << start << " + " << count;
      for (int i = 0; i < start; ++i) EXPECT_EQ(a[i], i) << start << " + " << count;
      for (int i = 0; i < count; ++i) EXPECT_EQ(a[start + i], source[i]) << start << " + " << count;
    }
  }
}

// A copy of an inline array takes its whole inline block, also into heap storage; a heap array
// of few elements is copied element for element.
TEST(SimpleArray, CopyBetweenInlineAndHeapStorage) {
  ON_SimpleArray<ON_3fPoint> small, large;
  for (int i = 0; i < 3; ++i) small.Append(ON_3fPoint(float(i), 1, 2));
  for (int i = 0; i < 20; ++i) large.Append(ON_3fPoint(float(-i), 0, 0));
  // Copying 20 points allocates room for exactly 20, while `large` itself grew by doubling. The
  // capacity of 20 after the next assignment thus identifies this block.
  ON_SimpleArray<ON_3fPoint> target(large);
  target = small;
  ASSERT_EQ(target.Count(), 3);
  EXPECT_EQ(target.Capacity(), 20) << "the heap block is kept";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(target[i], ON_3fPoint(float(i), 1, 2));
  // Lowering the count does not return `large` to inline storage, so the assignment below reads
  // two elements from a heap block.
  large.SetCount(2);
  ON_SimpleArray<ON_3fPoint> inline_target(small);
  inline_target = large;
  ASSERT_EQ(inline_target.Count(), 2);
  EXPECT_EQ(inline_target.Capacity(), ON_SimpleArray<ON_3fPoint>::kInlineCapacity);
  EXPECT_EQ(inline_target[1], ON_3fPoint(-1, 0, 0));
  ON_SimpleArray<ON_3fPoint> moved(std::move(target));
  EXPECT_EQ(moved.Count(), 3);
  // Inline elements live inside the object, so there is no block to hand over and the move must
  // transfer the elements themselves.
  ON_SimpleArray<ON_3fPoint> moved_inline(std::move(inline_target));
  ASSERT_EQ(moved_inline.Count(), 2);
  EXPECT_EQ(moved_inline[0], ON_3fPoint(0, 0, 0));
}

TEST(SimpleArray, CopyMoveRemoveSetCount) {
  for (int n : {3, 40}) {  // inline and heap storage
    ON_SimpleArray<int> a;
    for (int i = 0; i < n; ++i) a.Append(i);
    ON_SimpleArray<int> copy(a);
    copy[0] = -1;
    EXPECT_EQ(a[0], 0);
    ON_SimpleArray<int> moved(std::move(copy));
    EXPECT_EQ(moved.Count(), n);
    EXPECT_EQ(moved[0], -1);
    EXPECT_EQ(copy.Count(), 0);
    ON_SimpleArray<int> assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned[n - 1], n - 1);
    assigned.Remove(0);
    EXPECT_EQ(assigned.Count(), n - 1);
    EXPECT_EQ(assigned[0], 1);
    // After the removal the count is n - 1, so this adds the indices n - 1 to n + 1, and n + 2 is
    // the first one At refuses.
    assigned.SetCount(n + 2);
    EXPECT_EQ(assigned[n], 0) << "new elements are zero";
    EXPECT_EQ(assigned.At(n + 2), nullptr);
    int sum = 0;
    for (int v : a) sum += v;
    // The sum of 0 to n - 1, 3 for n = 3 and 780 for n = 40, shows that writing -1 into the copy
    // left `a` alone.
    EXPECT_EQ(sum, n * (n - 1) / 2);
    assigned.Destroy();
    EXPECT_EQ(assigned.Count(), 0);
    // Unlike ON_ClassArray, whose capacity drops to 0, a destroyed ON_SimpleArray falls back to
    // its inline block.
    EXPECT_EQ(assigned.Capacity(), ON_SimpleArray<int>::kInlineCapacity);
  }
}

}  // namespace
