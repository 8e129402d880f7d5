/*
 * Checks the stored random table against known entries, against the generator started from seed
 * zero, and for an even spread. Its 4106 draws are followed by zeros.
 */
#include <gtest/gtest.h>

#include "calling_context.h"
#include "shading/random_table.h"
#include "support/rand.h"

namespace {

using qx::RandomTable;

TEST(RandomTable, HoldsTheFixedRowsAndZerosOnlyAtTheEnds) {
  const int16_t first[10] = {0, 21468, 9988, 22117, 3498, 16927, 16045, 19741, 12122, 8410};
  const int16_t last[10] = {32701, 4632, 32669, 11878, 2084, 28351, 0, 0, 0, 0};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(RandomTable[i], first[i]) << "entry " << i;
    EXPECT_EQ(RandomTable[4100 + i], last[i]) << "entry " << 4100 + i;
  }
  for (int i = 0; i < qx::kRandomTableSize; ++i) {
    // Entry 0 is a real draw that happens to be 0; from 4106 on, the zeros are filler.
    bool zeroAllowed = i == 0 || i >= 4106;
    ASSERT_EQ(RandomTable[i] == 0, zeroAllowed) << "entry " << i;
    ASSERT_GE(RandomTable[i], 0) << "entry " << i;
  }
}

// The stored data is what its documented generator gives.
TEST(RandomTable, IsTheGeneratorSequenceFromSeedZero) {
  qx::srand(qxtest::threadRandom(), 0);
  for (int i = 0; i < 4106; ++i)
    ASSERT_EQ(RandomTable[i], qx::rand(qxtest::threadRandom())) << "entry " << i;
}

TEST(RandomTable, IsSpreadOverTheWholeRange) {
  int bins[16] = {};
  // Each bin covers 2048 values, so 32701 >> 11 = 15 falls in the last one. A negative entry would
  // index outside the array.
  for (int i = 0; i < 4106; ++i) ++bins[RandomTable[i] >> 11];
  for (int b = 0; b < 16; ++b) {
    EXPECT_GT(bins[b], 200) << "bin " << b; // 4106 / 16 = 256.6 expected
    EXPECT_LT(bins[b], 315) << "bin " << b;
  }
}

} // namespace
