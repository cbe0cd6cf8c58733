// The game's one random generator: a seed fixes the whole sequence, values stay in the C library's range.
#include "platform/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

std::vector<int32_t> Draw(uint64_t seed, int n) {
  SeedGameRandom(seed);
  std::vector<int32_t> v;
  for (int i = 0; i < n; i++) v.push_back(GameRandom());
  return v;
}

TEST(GameRandomTest, TheSameSeedGivesTheSameSequenceAndAnotherSeedAnother) {
  for (uint64_t seed : {0ull, 1ull, 42ull, 0xFFFFFFFFFFFFFFFFull}) {
    EXPECT_EQ(Draw(seed, 1000), Draw(seed, 1000)) << seed;
  }
  EXPECT_NE(Draw(1, 16), Draw(2, 16));
  EXPECT_NE(Draw(0, 16), Draw(1ull << 32, 16)) << "the high half of the seed counts";
  // Seeding again in the middle of a sequence starts it anew.
  SeedGameRandom(7);
  GameRandom();
  GameRandom();
  EXPECT_EQ(Draw(7, 8), Draw(7, 8));
}

TEST(GameRandomTest, ValuesCoverTheRangeAndNeverLeaveIt) {
  SeedGameRandom(12345);
  std::set<int32_t> distinct;
  int high = 0, buckets[8] = {};
  for (int i = 0; i < 80000; i++) {
    int32_t v = GameRandom();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 0x7FFFFFFF);
    distinct.insert(v);
    high += v >= 0x40000000;
    buckets[v % 8]++;
  }
  EXPECT_GT(distinct.size(), 79000u);  // no short cycle
  EXPECT_NEAR(high, 40000, 1000);      // the top bit of the range is reached half the time
  for (int b : buckets) EXPECT_NEAR(b, 10000, 600);
}

}  // namespace
