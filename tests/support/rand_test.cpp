/*
 * Checks the random number generator against fixed sequences, its range and its separation between
 * threads. The state is passed in on each call and comes from the calling thread, so seeding and
 * drawing must happen on the same thread.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "calling_context.h"
#include "support/rand.h"

namespace {

// Each call goes on from where the last one stopped, so a repeatable result needs a seed first.
std::vector<int32_t> draw(int n) {
  std::vector<int32_t> values;
  for (int i = 0; i < n; ++i) values.push_back(qx::rand(qxtest::threadRandom()));
  return values;
}

TEST(Rand, FollowsTheSampleGeneratorOnEveryPlatform) {
  qx::srand(qxtest::threadRandom(), 1);
  EXPECT_EQ(draw(10), (std::vector<int32_t>{16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419,
                                            16212, 4086}));
  qx::srand(qxtest::threadRandom(), 0);
  EXPECT_EQ(draw(5), (std::vector<int32_t>{0, 21468, 9988, 22117, 3498}));
}

TEST(Rand, StaysInRangeAndRestartsOnSeed) {
  qx::srand(qxtest::threadRandom(), 12345);
  std::vector<int32_t> first = draw(2000);
  for (int32_t v : first) {
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
  }
  qx::srand(qxtest::threadRandom(), 12345);
  EXPECT_EQ(draw(2000), first);
}

TEST(Rand, EachThreadHasItsOwnSequence) {
  qx::srand(qxtest::threadRandom(), 7);
  // Seeding, drawing once and seeding again gives the value that must still come next after the
  // other thread has seeded and drawn for itself.
  int32_t expected = qx::rand(qxtest::threadRandom());
  qx::srand(qxtest::threadRandom(), 7);
  std::vector<int32_t> fresh;
  std::thread other([&] {
    fresh = draw(3); // a thread that never seeded starts as if seeded with 0
    qx::srand(qxtest::threadRandom(), 99);
    (void)draw(50);
  });
  other.join();
  EXPECT_EQ(qx::rand(qxtest::threadRandom()), expected);
  EXPECT_EQ(fresh, (std::vector<int32_t>{0, 21468, 9988}));
}

} // namespace
