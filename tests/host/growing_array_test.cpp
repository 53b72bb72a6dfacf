// The drawing's flat storage array: contents survive every growth and shrink, from a few values to
// blocks the C library maps on their own (which realloc moves without copying).
#include "cadhost/runtime/growing_array.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace cadrt {
namespace {

bool holdsSequence(const GrowingArray<uint64_t>& a, size_t n) {
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (a[i] != i * 7 + 1) return false;
  return true;
}

TEST(GrowingArray, KeepsEveryValueWhileGrowingPastMappedBlockSizes) {
  for (size_t n : {size_t(1), size_t(65), size_t(100000), size_t(6000000)}) {
    GrowingArray<uint64_t> a;
    for (size_t i = 0; i < n; ++i) a.push_back(i * 7 + 1);
    EXPECT_TRUE(holdsSequence(a, n)) << n;
    EXPECT_GE(a.capacity(), n);
    a.shrink_to_fit();
    EXPECT_EQ(a.capacity(), n);
    EXPECT_TRUE(holdsSequence(a, n)) << n;
    a.push_back(n * 7 + 1);  // grows again after the shrink
    EXPECT_TRUE(holdsSequence(a, n + 1)) << n;
  }
}

TEST(GrowingArray, PushBackOfItsOwnValueWhileItMoves) {
  GrowingArray<double> a;
  a.push_back(2.5);
  for (int i = 0; i < 20; ++i) {
    a.shrink_to_fit();  // full: the next push_back moves the storage the value lives in
    a.push_back(a.back() + 1);
  }
  ASSERT_EQ(a.size(), 21u);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], 2.5 + double(i));
}

TEST(GrowingArray, AppendsListsAcrossGrowthAndReservesWithoutChangingContents) {
  GrowingArray<int16_t> a;
  a.reserve(3);
  EXPECT_EQ(a.capacity(), 3u);
  EXPECT_TRUE(a.empty());
  for (int i = 0; i < 1000; ++i)
    a.append({int16_t(i), int16_t(-i), int16_t(i % 7), int16_t(32767)});
  ASSERT_EQ(a.size(), 4000u);
  a.reserve(100000);
  EXPECT_EQ(a.capacity(), 100000u);
  a.reserve(10);  // never shrinks
  EXPECT_EQ(a.capacity(), 100000u);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(a[4 * i], i);
    EXPECT_EQ(a[4 * i + 1], -i);
    EXPECT_EQ(a[4 * i + 2], i % 7);
    EXPECT_EQ(a[4 * i + 3], 32767);
  }
}

TEST(GrowingArray, MovesHandOverTheStorage) {
  GrowingArray<uint64_t> a;
  for (size_t i = 0; i < 100; ++i) a.push_back(i * 7 + 1);
  GrowingArray<uint64_t> b(std::move(a));
  EXPECT_TRUE(holdsSequence(b, 100));
  EXPECT_EQ(a.size(), 0u);  // NOLINT(bugprone-use-after-move): moved-from is empty
  GrowingArray<uint64_t> c;
  c.push_back(5);
  c = std::move(b);
  EXPECT_TRUE(holdsSequence(c, 100));
  a.push_back(1);  // a moved-from array is usable
  EXPECT_EQ(a.size(), 1u);
  a.shrink_to_fit();
  GrowingArray<uint64_t> empty;
  empty.shrink_to_fit();
  EXPECT_EQ(empty.capacity(), 0u);
}

}  // namespace
}  // namespace cadrt
