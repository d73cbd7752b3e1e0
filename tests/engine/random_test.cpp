/*
 * Pins down a seeded random generator: its exact output for given seeds, the bounds and evenness
 * of its ranges, and its shuffle. Integer ranges exclude the upper end, while float ranges may
 * return either end. Apart from the check on system seeds, the tests use fixed seeds, so the
 * statistical ones give the same counts on every run and their tolerances cannot fail by chance.
 */
#include "engine/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <map>
#include <numeric>
#include <vector>

namespace {

using engine::Random;

// Pinned outputs: every peer must draw these, so a change of algorithm or of a
// range reduction must show up here.
TEST(RandomTest, GoldenSequences) {
  // Seed 0 must give a normal stream and not a run of zeros.
  Random zero(0);
  EXPECT_EQ(zero.NextUInt64(), 0x99ec5f36cb75f2b4ull);
  EXPECT_EQ(zero.NextUInt64(), 0xbf6e1f784956452aull);
  EXPECT_EQ(zero.NextUInt64(), 0x1a5f849d4933e6e0ull);
  EXPECT_EQ(zero.NextUInt64(), 0x6aa594f1262d2d2cull);

  // One generator serves all the draws down to the float ranges, so each expected value depends on
  // the calls before it. Adding, removing or reordering a draw shifts everything after it.
  Random r(12345);
  EXPECT_EQ(r.NextUInt32(), 0xbe6a3637u);
  EXPECT_EQ(r.NextUInt32(), 0x214aaa06u);
  EXPECT_EQ(r.NextUInt32(), 0xf69d16deu);
  // Floats are compared by their bits, so a rounding difference between peers shows up. The next
  // value, 0x3f0e2077, is about 0.555.
  EXPECT_EQ(std::bit_cast<uint32_t>(r.Value()), 0x3d460041u);
  EXPECT_EQ(std::bit_cast<uint32_t>(r.Value()), 0x3f0e2077u);
  EXPECT_EQ(std::bit_cast<uint32_t>(r.Value()), 0x3c2ef301u);
  std::vector<int> ints;
  for (int i = 0; i < 10; ++i) ints.push_back(r.Range(0, 100));
  EXPECT_EQ(ints, (std::vector<int>{15, 29, 38, 91, 78, 53, 83, 94, 13, 86}));
  ints.clear();
  for (int i = 0; i < 5; ++i) ints.push_back(r.Range(100, 1000));
  EXPECT_EQ(ints, (std::vector<int>{512, 872, 586, 488, 182}));
  EXPECT_EQ(std::bit_cast<uint32_t>(r.Range(1.0f, 2.0f)), 0x3faa6508u);
  EXPECT_EQ(std::bit_cast<uint32_t>(r.Range(1.0f, 2.0f)), 0x3f90cc23u);
  EXPECT_EQ(std::bit_cast<uint32_t>(r.Range(1.0f, 2.0f)), 0x3fa60955u);

  Random s(42);
  std::vector<int> order(10);
  std::iota(order.begin(), order.end(), 0);
  s.Shuffle(order);
  EXPECT_EQ(order, (std::vector<int>{9, 1, 4, 2, 8, 7, 6, 5, 3, 0}));

  Random wide(7);
  ints.clear();
  // The span is 2^32 - 1, which does not fit in an int, so the width has to be computed in a wider
  // or unsigned type.
  for (int i = 0; i < 5; ++i) ints.push_back(wide.Range(INT_MIN, INT_MAX));
  EXPECT_EQ(ints, (std::vector<int>{861469430, -950256235, 1458688840, 2066298994, 2108228843}));
}

TEST(RandomTest, SameSeedSameSequenceAndSetSeedRestarts) {
  Random a(987654321), b(987654321), c(987654322);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    uint64_t x = a.NextUInt64();
    EXPECT_EQ(x, b.NextUInt64());
    differs |= x != c.NextUInt64();
  }
  EXPECT_TRUE(differs);

  Random d(5);
  std::array<int, 8> first{};
  for (int& v : first) v = d.Range(0, 1000);
  // Moves the stream on, so the loop below passes only if SetSeed truly goes back to the start.
  d.NextUInt64();
  d.SetSeed(5);
  for (int v : first) EXPECT_EQ(d.Range(0, 1000), v);

  // A copy continues the same stream, apart from the original.
  Random e(11);
  e.NextUInt64();
  Random copy = e;
  // If the two shared state, one of these draws would come second and return the next number.
  EXPECT_EQ(e.NextUInt64(), copy.NextUInt64());
}

TEST(RandomTest, IntRangeStaysInBoundsAndReachesBothEnds) {
  struct Case {
    int min, max;
  };
  const Case cases[] = {{0, 2},
                        {100, 1000},
                        {0, 999},
                        {0, 33},
                        {-5, 5},
                        {INT_MIN, INT_MIN + 3},
                        {INT_MAX - 3, INT_MAX},
                        {INT_MIN, INT_MAX},
                        {-1, 0}};
  Random r(2024);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
    // The limits start reversed so that the first draw sets both.
    int lo = INT_MAX, hi = INT_MIN;
    for (int i = 0; i < 20000; ++i) {
      int v = r.Range(c.min, c.max);
      ASSERT_GE(v, c.min);
      ASSERT_LT(v, c.max);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    // The subtraction is done in 64 bits because INT_MAX - INT_MIN overflows an int. Both ends are
    // expected only for spans up to 1000, where 20000 draws average at least 20 per value; the
    // full int range could not be covered.
    if (static_cast<int64_t>(c.max) - c.min <= 1000) {
      EXPECT_EQ(lo, c.min);
      EXPECT_EQ(hi, c.max - 1);
    }
  }
}

TEST(RandomTest, IntRangeIsNotBiased) {
  // Span 3 * 2^30: a plain modulo of 32 random bits would draw the first third twice as
  // often as each of the others.
  Random r(99);
  // INT_MIN + 3 * 2^30 is 2^30, or 1073741824, which still fits in an int.
  const int max = static_cast<int>(static_cast<int64_t>(INT_MIN) + (3ll << 30));
  int thirds[3] = {};
  for (int i = 0; i < 30000; ++i) {
    // Offsets run up to 3 * 2^30 - 1, past INT_MAX, hence the 64-bit arithmetic. Shifting right by
    // 30 then gives the third: 0, 1 or 2.
    int64_t offset = static_cast<int64_t>(r.Range(INT_MIN, max)) - INT_MIN;
    thirds[offset >> 30]++;
  }
  // The modulo described above would give about 15000, 7500 and 7500, far outside the tolerance of
  // 500.
  for (int c : thirds) EXPECT_NEAR(c, 10000, 500);

  int dice[6] = {};
  for (int i = 0; i < 60000; ++i) dice[r.Range(1, 7) - 1]++;
  for (int c : dice) EXPECT_NEAR(c, 10000, 500);
}

// An empty or reversed integer range returns min, and so does a float range with equal ends or a
// NaN. None of these may consume a draw, or peers that skip such a call would fall out of step;
// the final comparison with an untouched generator proves it.
TEST(RandomTest, DegenerateRangesGiveMinWithoutDrawing) {
  Random r(3), fresh(3);
  EXPECT_EQ(r.Range(5, 5), 5);
  EXPECT_EQ(r.Range(5, 3), 5);
  EXPECT_EQ(r.Range(INT_MAX, INT_MIN), INT_MAX);
  EXPECT_EQ(r.Range(2.5f, 2.5f), 2.5f);
  EXPECT_TRUE(std::isnan(r.Range(NAN, 1.0f)));
  EXPECT_EQ(r.Range(1.0f, NAN), 1.0f);
  EXPECT_EQ(r.NextUInt64(), fresh.NextUInt64());
}

TEST(RandomTest, FloatsStayWithinInclusiveBounds) {
  Random r(77);
  float lo = 2, hi = -1;
  for (int i = 0; i < 20000; ++i) {
    float v = r.Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_LT(lo, 0.001f);
  EXPECT_GT(hi, 0.999f);

  struct Case {
    float min, max;
  };
  // {2, 1} is reversed, which float ranges accept, unlike integer ones. For {-3.4e38, 3.4e38} the
  // width is 6.8e38, which overflows a float, so min + t * (max - min) in plain floats would give
  // infinity.
  const Case cases[] = {{0.8f, 1.2f}, {1.0f, 2.0f},        {0.1f, 0.3f},    {-3.0f, -1.0f},
                        {2.0f, 1.0f}, {-3.4e38f, 3.4e38f}, {1e-30f, 2e-30f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
    float a = std::min(c.min, c.max), b = std::max(c.min, c.max);
    for (int i = 0; i < 5000; ++i) {
      float v = r.Range(c.min, c.max);
      ASSERT_TRUE(std::isfinite(v));
      ASSERT_GE(v, a);
      ASSERT_LE(v, b);
    }
  }
}

TEST(RandomTest, ShuffleIsAPermutationAndSeeded) {
  for (size_t n : {0u, 1u, 2u, 7u, 52u}) {
    std::vector<int> items(n);
    std::iota(items.begin(), items.end(), 0);
    std::vector<int> again = items;
    Random a(n), b(n);
    a.Shuffle(items);
    b.Shuffle(again);
    EXPECT_EQ(items, again);
    // Once sorted, the items must be 0 to n - 1 again, which shows that none was lost or repeated.
    // Sizes 0 and 1 leave nothing to swap.
    std::vector<int> sorted = items;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(sorted[i], static_cast<int>(i));
  }

  // Every order of three comes up, about equally often.
  Random r(8);
  std::map<std::vector<int>, int> seen;
  for (int i = 0; i < 6000; ++i) {
    std::vector<int> v{0, 1, 2};
    r.Shuffle(v);
    seen[v]++;
  }
  // Three items have 3! = 6 orders, so 6000 shuffles give about 1000 of each. A biased swap choice
  // would favour some orders.
  EXPECT_EQ(seen.size(), 6u);
  for (auto& [order, count] : seen) EXPECT_NEAR(count, 1000, 150);
}

TEST(RandomTest, OsSeedsDiffer) {
  // Two 64-bit draws from the system colliding would point at a constant source.
  EXPECT_NE(Random::OsSeed(), Random::OsSeed());
}

}  // namespace
