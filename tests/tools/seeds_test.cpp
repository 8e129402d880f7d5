// The seeds' generator against the published splitmix64 numbers, the offsets
// on their grid and range, and a seeded texture moved by exactly the offsets
// and nothing else.

#include "handles.h"
#include "library_start.h"
#include "recipe.h"
#include "seeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

using qxtex::SeedStream;

TEST(Seeds, GeneratorIsSplitmix64) {
  // splitmix64 from state 0 and from state 1234567: the first numbers of
  // the generator as its author publishes it.
  uint64_t state = 0;
  const uint64_t fromZero[] = {0xe220a8397b1dcdaf, 0x6e789e6aa1b965f4, 0x06c45d188009454f};
  for (uint64_t expected : fromZero) {
    state += 0x9e3779b97f4a7c15;
    EXPECT_EQ(qxtex::mixBits(state), expected);
  }
  state = 1234567;
  const uint64_t fromSeed[] = {6457827717110365317u, 3203168211198807973u, 9817491932198370423u};
  for (uint64_t expected : fromSeed) {
    state += 0x9e3779b97f4a7c15;
    EXPECT_EQ(qxtex::mixBits(state), expected);
  }
  // A stream starts from both its seed and its purpose.
  SeedStream a(7, 0), b(7, 1), c(8, 0);
  uint64_t first = a.next();
  EXPECT_NE(first, b.next());
  EXPECT_NE(first, c.next());
  EXPECT_EQ(first, qxtex::mixBits((qxtex::mixBits(7) ^ qxtex::mixBits(0)) + 0x9e3779b97f4a7c15));
}

TEST(Seeds, DrawsStayInTheirRanges) {
  SeedStream stream(42, qxtex::kSettingPurpose);
  std::set<uint64_t> seen;
  for (int i = 0; i < 2000; ++i) {
    double u = stream.unit();
    EXPECT_GE(u, 0.0);
    EXPECT_LT(u, 1.0);
    uint64_t k = stream.below(5);
    EXPECT_LT(k, 5u);
    seen.insert(k);
  }
  EXPECT_EQ(seen.size(), 5u) << "every whole number of a small range comes up";
  EXPECT_EQ(SeedStream(3, 3).below(1), 0u);
}

TEST(Seeds, OffsetsAreWhole64thsWithin1000) {
  std::set<double> xs;
  for (uint64_t seed : {1ull, 2ull, 99ull, 18446744073709551615ull})
    for (uint64_t purpose : {qxtex::kBumpPurpose, qxtex::layerPurpose(0), qxtex::layerPurpose(7)}) {
      auto offset = qxtex::seedOffset(seed, purpose);
      for (double v : offset) {
        EXPECT_LE(std::fabs(v), 1000.0);
        EXPECT_EQ(v * 64.0, std::trunc(v * 64.0)) << v;
      }
      xs.insert(offset[0]);
    }
  EXPECT_EQ(xs.size(), 12u) << "every seed and place moves by its own offset";
}

// Every attribute of every place of a texture, as the recipe with every
// setting writes them.
qxtex::Json everything(QX_Texture *texture) {
  return qxtex::textureToRecipe(texture, true);
}

TEST(Seeds, ApplySeedMovesOnlyTheTranslates) {
  ASSERT_TRUE(libraryStarted());
  const char *recipe = R"({"layers": [{"kind": "Marble", "Translate": [0.25, -3, 7]},
                                      {"kind": "Wood"}, {"kind": "Granite"}],
                           "bump": {"kind": "Bumps", "Translate": [1, 2, 3]}})";
  qxtex::TexturePtr plain = qxtex::recipeToTexture(qxtex::parseRecipe(recipe, "r"), "r");
  qxtex::TexturePtr seeded = qxtex::recipeToTexture(qxtex::parseRecipe(recipe, "r"), "r");

  ASSERT_EQ(qxtex::applySeed(seeded.get(), 0), QX_OK);
  EXPECT_EQ(everything(seeded.get()), everything(plain.get())) << "seed 0 changes nothing";

  const uint64_t seed = 31337;
  ASSERT_EQ(qxtex::applySeed(seeded.get(), seed), QX_OK);
  qxtex::Json expected = everything(plain.get());
  auto moved = [&](qxtex::Json &place, uint64_t purpose) {
    auto offset = qxtex::seedOffset(seed, purpose);
    for (int axis = 0; axis < 3; ++axis)
      place["Translate"][axis] = place["Translate"][axis].get<double>() + offset[axis];
  };
  for (int16_t i = 0; i < 3; ++i) moved(expected["layers"][i], qxtex::layerPurpose(i));
  moved(expected["bump"], qxtex::kBumpPurpose);
  EXPECT_EQ(everything(seeded.get()), expected);
}

} // namespace
