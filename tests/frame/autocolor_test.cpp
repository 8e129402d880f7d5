// Automatic colour maps: the structure of each of the seventeen patterns, the
// random draws they take, and what QX_AutoColor does to the layer.

#include "colormap/map_checks.h"
#include "frame/autocolor.h"
#include "frame/texture.h"
#include "support/memory.h"
#include "support/rand.h"

#include "calling_context.h"
#include "qx32100.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace qx {
namespace {

using test::imageOf;
using test::isValidMap;
using test::nearColor;
using test::pinsOf;
using test::PinView;

// Distinct fourth components, so that it shows which colour a pin came from.
constexpr QX_Rgba kF{0.2, 0.5, 0.95, 0.8};
constexpr QX_Rgba kB{0.7, 0.05, 0.4, 0.3};
constexpr Rgba F{kF.r, kF.g, kF.b, kF.a};
constexpr Rgba B{kB.r, kB.g, kB.b, kB.a};
constexpr unsigned kSeeds[] = {0, 1, 42, 20240601};

// Red, green and blue within `bound` of `base`, and the fourth component that
// of base (or `alpha` when given).
::testing::AssertionResult jitteredFrom(const Rgba &c, const Rgba &base, double bound,
                                        double alpha) {
  // The comparison is negated so that a NaN component fails as well: every ordered comparison with
  // NaN is false. The 1e-15 leaves room for rounding when a jitter lands on the bound itself.
  for (double d : {c.r - base.r, c.g - base.g, c.b - base.b})
    if (!(std::fabs(d) <= bound + 1e-15))
      return ::testing::AssertionFailure() << c << " is more than " << bound << " from " << base;
  // Compared exactly, since jitter moves red, green and blue but must leave the fourth component
  // as it was.
  if (c.a != alpha) return ::testing::AssertionFailure() << c << " has not alpha " << alpha;
  return ::testing::AssertionSuccess();
}
::testing::AssertionResult jitteredFrom(const Rgba &c, const Rgba &base, double bound) {
  return jitteredFrom(c, base, bound, base.a);
}

// F + (B - F) w on all four components, for one w.
::testing::AssertionResult mixtureOfFAndB(const Rgba &c) {
  // The weight is recovered from red alone, which works because the reds of F and B differ (0.2
  // and 0.7). A red of 0.45 gives w = 0.5, and the other components must then be 0.275, 0.675 and
  // 0.55.
  double w = (c.r - F.r) / (B.r - F.r);
  if (!(w >= -1e-12 && w <= 1 + 1e-12))
    return ::testing::AssertionFailure() << c << " lies outside F..B";
  Rgba expected{F.r + (B.r - F.r) * w, F.g + (B.g - F.g) * w, F.b + (B.b - F.b) * w,
                F.a + (B.a - F.a) * w};
  return nearColor(c, expected);
}

// The draws (rand() mod 100) that mode 16 takes after a given seed.
int mode16Draws(unsigned seed) {
  // Reseeds the generator that QX_AutoColor draws from as well, so a caller has to read the state
  // left behind by a run before it calls this.
  qx::srand(qxtest::threadRandom(), seed);
  int draws = 0;
  for (int i = 0; i < 20; ++i) {
    for (int k = 0; k < 3; ++k) qx::rand(qxtest::threadRandom());
    int r4 = qx::rand(qxtest::threadRandom()) % 100;
    // A pass takes six draws when its fourth is even and eight when it is odd, so twenty passes
    // take between 120 and 160.
    int extra = r4 % 2 ? 4 : 2;
    for (int k = 0; k < extra; ++k) qx::rand(qxtest::threadRandom());
    draws += 4 + extra;
  }
  return draws;
}

class AutoColor : public ::testing::Test {
protected:
  void SetUp() override {
    baseline_ = memoryStats().pointerCount;
    texture_ = QX_AllocTexture();
    ASSERT_NE(texture_, nullptr);
  }
  void TearDown() override {
    // Comes before the release because a fatal assertion can leave a test with a failing request
    // still set.
    memFailAfter(0);
    QX_FreeTexture(texture_);
    EXPECT_EQ(memoryStats().pointerCount, baseline_);
  }
  ColorLayer *layer() { return GetLayer(texture_, 0); }
  ColorMap *map() { return layer()->colorMap; }
  // Seeds before the call, so two runs with one mode and seed must give one map. The expectations
  // here do not stop a test, which is why the callers assert the number of pins before they index
  // them.
  std::vector<PinView> run(int16_t mode, unsigned seed = 1) {
    qx::srand(qxtest::threadRandom(), seed);
    EXPECT_EQ(QX_AutoColor(texture_, 0, &kF, &kB, mode), 0);
    EXPECT_TRUE(isValidMap(map())) << "mode " << mode;
    return pinsOf(map());
  }
  Rgba colorAt(double t) {
    Rgba c;
    colorMapGetColor(map(), t, &c);
    return c;
  }
  QX_Texture *texture_ = nullptr;
  int32_t baseline_ = 0;
};

TEST_F(AutoColor, EveryModeHasItsPinCountAndDrawCountAndRepeatsForOneSeed) {
  // A count of draws is pins times draws per pin: in mode 3 each of the 19 pins takes four, two
  // for the left colour, one for the right and one for the position, which makes 76.
  struct Case {
    int16_t mode;
    int interiorPins; // -1: depends on the draws
    int draws;        // -1: depends on the draws
  } cases[] = {{0, 0, 0},   {1, 19, 0},  {2, 11, 11},  {3, 19, 76}, {4, 19, 38},  {5, 19, 76},
               {6, 19, 76}, {7, 19, 19}, {8, 19, 76},  {9, 19, 38}, {10, 19, 76}, {11, 0, 0},
               {12, 1, 0},  {13, 16, 0}, {14, 19, 19}, {15, 19, 0}, {16, -1, -1}};
  // Ties the table to the number of modes: adding a mode without a row here stops the build.
  static_assert(std::size(cases) == kAutoColorModes);
  for (const Case &c : cases) {
    for (unsigned seed : kSeeds) {
      SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " seed " << seed);
      std::vector<PinView> pins = run(c.mode, seed);
      // The first value after the call marks how far the generator has moved. It has to be read
      // before the reseeding below, and before mode16Draws, which reseeds too.
      int next = qx::rand(qxtest::threadRandom());
      std::vector<unsigned char> image = imageOf(map());

      int draws = c.draws >= 0 ? c.draws : mode16Draws(seed);
      qx::srand(qxtest::threadRandom(), seed);
      // Skipping the expected number of draws from the same seed must lead to the same next value.
      // A draw too many or too few in the pattern would shift the sequence.
      for (int k = 0; k < draws; ++k) qx::rand(qxtest::threadRandom());
      EXPECT_EQ(qx::rand(qxtest::threadRandom()), next) << "draws taken";

      if (c.interiorPins >= 0) {
        EXPECT_EQ(static_cast<int>(pins.size()) - 2, c.interiorPins);
      } else {
        // Twenty passes place one or two pins each, and the two end pins are not counted.
        EXPECT_GE(pins.size() - 2, 20u);
        EXPECT_LE(pins.size() - 2, 40u);
      }
      run(c.mode, seed);
      EXPECT_EQ(imageOf(map()), image) << "same seed, same map";
      if (draws > 0) {
        run(c.mode, seed);
        // The generator now stands behind the draws of the run above, so this call works from
        // other numbers and must build another map.
        EXPECT_EQ(QX_AutoColor(texture_, 0, &kF, &kB, c.mode), 0); // without reseeding
        EXPECT_NE(imageOf(map()), image) << "a random mode changes from call to call";
      }
    }
  }
}

TEST_F(AutoColor, PlainGradientModes) {
  for (int16_t mode : {int16_t{0}, int16_t{11}}) {
    std::vector<PinView> pins = run(mode);
    ASSERT_EQ(pins.size(), 2u);
    // The end pins are read on their inward sides: the right of the first and the left of the
    // last.
    EXPECT_EQ(pins[0].right, F);
    EXPECT_EQ(pins[1].left, B);
  }
  const QX_Rgba white{1, 1, 1, 1}, black{0, 0, 0, 1};
  ASSERT_EQ(QX_AutoColor(texture_, 0, &white, &black, 0), 0);
  EXPECT_EQ(colorAt(0.5), (Rgba{0.5, 0.5, 0.5, 1.0}));
}

TEST_F(AutoColor, Mode1IsTwentySolidBands) {
  std::vector<PinView> pins = run(1);
  ASSERT_EQ(pins.size(), 21u);
  for (int i = 1; i <= 19; ++i) {
    EXPECT_EQ(pins[i].location, 0.05 * i);
    // Pin i closes band i on its left and opens band i + 1 on its right, so odd bands are F and
    // even ones B. Pin 1 goes from F to B at 0.05, and pin 19 opens the twentieth band, which is
    // B.
    EXPECT_EQ(pins[i].left, i % 2 ? F : B) << i;
    EXPECT_EQ(pins[i].right, i % 2 ? B : F) << i;
  }
  // These are the middles of bands 1, 2 and 20.
  EXPECT_EQ(colorAt(0.025), F);
  EXPECT_EQ(colorAt(0.075), B);
  EXPECT_EQ(colorAt(0.975), B);
}

TEST_F(AutoColor, Mode2HalvesTheRemainingStretchWithJitteredColours) {
  for (unsigned seed : kSeeds) {
    std::vector<PinView> pins = run(2, seed);
    ASSERT_EQ(pins.size(), 13u);
    EXPECT_EQ(pins[0].right, F);
    EXPECT_EQ(pins[12].left, B);
    for (int i = 0; i <= 10; ++i) {
      const PinView &p = pins[i + 1];
      // The positions run 0.5, 0.75, 0.875 and so on to 1 - 1/2048 for i = 10. They are sums of
      // powers of two, which a double holds exactly, so equality can be asked for.
      EXPECT_EQ(p.location, 1.0 - std::ldexp(1.0, -(i + 1))) << i;
      EXPECT_EQ(p.kind, kPinSmooth) << i;
      EXPECT_TRUE(jitteredFrom(p.left, i % 2 ? F : B, 0.0625)) << i;
    }
  }
}

TEST_F(AutoColor, JitteredStepModesStepFromShiftedFToAFinelyJitteredColour) {
  struct Case {
    int16_t mode;
    Rgba base; // start and end colour, and the source of each right colour
  } cases[] = {{3, B}, {5, F}, {6, B}, {8, B}, {10, B}};
  for (const Case &c : cases) {
    for (unsigned seed : kSeeds) {
      SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " seed " << seed);
      std::vector<PinView> pins = run(c.mode, seed);
      ASSERT_EQ(pins.size(), 21u);
      EXPECT_EQ(pins[0].right, c.base);
      EXPECT_EQ(pins[20].left, c.base);
      for (int i = 1; i <= 19; ++i) {
        // The offset is 0.0005 times a draw of 0 to 99, less 0.025, which is why the upper bound
        // is 0.0245 and not 0.025. Pin i therefore stays at least 0.0005 below pin i + 1, and the
        // sorted order of the pins is the order of the passes.
        EXPECT_GE(pins[i].location, 0.05 * i - 0.025) << i;
        EXPECT_LE(pins[i].location, 0.05 * i + 0.0245) << i;
        EXPECT_TRUE(jitteredFrom(pins[i].left, F, 0.125)) << i;
        EXPECT_TRUE(jitteredFrom(pins[i].right, c.base, 0.05)) << i;
      }
    }
  }
  // Modes 3, 6, 8 and 10 are one pattern.
  std::vector<unsigned char> three = (run(3, 9), imageOf(map()));
  // Seed 9 again, as for the image of mode 3: equal draws have to give equal bytes.
  for (int16_t mode : {int16_t{6}, int16_t{8}, int16_t{10}}) {
    run(mode, 9);
    EXPECT_EQ(imageOf(map()), three) << mode;
  }
}

TEST_F(AutoColor, Mode4PinsAreFullyTransparent) {
  for (unsigned seed : kSeeds) {
    std::vector<PinView> pins = run(4, seed);
    ASSERT_EQ(pins.size(), 21u);
    EXPECT_EQ(pins[0].right, F);
    EXPECT_EQ(pins[20].left, F);
    for (int i = 1; i <= 19; ++i) {
      EXPECT_EQ(pins[i].kind, kPinSmooth) << i;
      // The colour alternates between B and F as usual, but the fourth component is 0 in place of
      // that of the base. The end pins checked above keep the whole of F, with its 0.8.
      EXPECT_TRUE(jitteredFrom(pins[i].left, i % 2 ? B : F, 0.125, 0.0)) << i;
      EXPECT_GE(pins[i].location, 0.05 * i - 0.025) << i;
      EXPECT_LE(pins[i].location, 0.05 * i + 0.0245) << i;
    }
  }
}

TEST_F(AutoColor, Mode7HasEighteenRampsAndOneStepAtTheNineteenthDraw) {
  for (unsigned seed : kSeeds) {
    std::vector<PinView> pins = run(7, seed);
    ASSERT_EQ(pins.size(), 21u);
    qx::srand(qxtest::threadRandom(), seed);
    // Passes over the draws of the eighteen ramps. The next one, mod 100, is the place of the step
    // in hundredths: 37 puts it at 0.37.
    for (int k = 0; k < 18; ++k) qx::rand(qxtest::threadRandom());
    double stepAt = 0.01 * (qx::rand(qxtest::threadRandom()) % 100);
    int steps = 0, ramps = 0;
    for (size_t k = 1; k + 1 < pins.size(); ++k) {
      const PinView &p = pins[k];
      // The step can fall anywhere among the sorted pins, so it is known by its colours and not by
      // its index. A ramp pin cannot be taken for it, because its left red stays within 0.0625 of
      // F while B is 0.5 away.
      if (p.left == B && p.right == F) {
        ++steps;
        EXPECT_EQ(p.location, stepAt);
      } else {
        ++ramps;
        EXPECT_EQ(p.right, F);
        EXPECT_TRUE(jitteredFrom(p.left, F, 0.0625));
        // Ramp pins sit on multiples of 0.05, so twenty times the position is whole: 0.35 gives 7.
        EXPECT_NEAR(p.location * 20, std::round(p.location * 20), 1e-9);
      }
    }
    EXPECT_EQ(steps, 1) << seed;
    EXPECT_EQ(ramps, 18) << seed;
  }
}

TEST_F(AutoColor, Mode9SpansAreSolidAndTheLastIsF) {
  for (unsigned seed : kSeeds) {
    run(9, seed);
    ASSERT_EQ(map()->count, 20u);
    const ColorSpan *s = test::spansOf(map());
    // Equal colours at both ends make a span solid. The 19 interior pins cut the map into 20 such
    // spans.
    for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(s[i].leftColor, s[i].rightColor) << i;
    EXPECT_EQ(s[0].leftColor, F);
    EXPECT_EQ(s[19].leftColor, F);
    for (int i = 1; i <= 18; ++i) EXPECT_TRUE(jitteredFrom(s[i].leftColor, i % 2 ? B : F, 0.125));
  }
}

TEST_F(AutoColor, Mode12MirrorsTheGradientAtTheMiddle) {
  std::vector<PinView> pins = run(12);
  ASSERT_EQ(pins.size(), 3u);
  EXPECT_EQ(pins[1].location, 0.5);
  // A quarter of the way along is half way from F to B: red 0.2 + 0.5 * 0.5 = 0.45, and likewise
  // 0.275, 0.675 and 0.55 for the rest.
  EXPECT_TRUE(nearColor(colorAt(0.25), Rgba{0.45, 0.275, 0.675, 0.55}));
  EXPECT_TRUE(nearColor(colorAt(0.5), B));
  EXPECT_EQ(colorAt(1.0), F);
}

TEST_F(AutoColor, Mode13IsEightSoftStripes) {
  std::vector<PinView> pins = run(13);
  ASSERT_EQ(pins.size(), 18u);
  for (int i = 1; i <= 8; ++i) {
    const Rgba &x = i % 2 ? B : F;
    const Rgba &y = i % 2 ? F : B;
    // Pair i is made of pins 2i - 1 and 2i, 0.025 to either side of 0.1 * i. Pair 1 lies at 0.075
    // and 0.125 and goes from B to F; pair 2, at 0.175 and 0.225, goes back to B.
    EXPECT_EQ(pins[2 * i - 1].location, 0.1 * i - 0.025) << i;
    EXPECT_EQ(pins[2 * i].location, 0.1 * i + 0.025) << i;
    EXPECT_EQ(pins[2 * i - 1].left, x) << i;
    EXPECT_EQ(pins[2 * i].right, y) << i;
    // Each pair of pins ramps from X to Y; solid Y lies between the pairs.
    EXPECT_TRUE(nearColor(colorAt(0.1 * i), Rgba{0.45, 0.275, 0.675, 0.55})) << i;
    // The solid stretch is sampled between two pairs, for i = 1 at 0.15. No pair follows the
    // eighth, so it is left out.
    if (i < 8) {
      EXPECT_EQ(colorAt(0.1 * i + 0.05), y) << i;
    }
  }
}

TEST_F(AutoColor, Mode14IsASawtoothFromFUpToB) {
  for (unsigned seed : kSeeds) {
    std::vector<PinView> pins = run(14, seed);
    ASSERT_EQ(pins.size(), 21u);
    for (int i = 1; i <= 19; ++i) {
      // Each interior pin drops from B straight back to F, so the spans between them climb from F
      // to B. The one draw per pin moves its position within the same range as in mode 3.
      EXPECT_EQ(pins[i].left, B);
      EXPECT_EQ(pins[i].right, F);
      EXPECT_GE(pins[i].location, 0.05 * i - 0.025);
      EXPECT_LE(pins[i].location, 0.05 * i + 0.0245);
    }
    EXPECT_EQ(pins[0].right, F);
    EXPECT_EQ(pins[20].left, B);
  }
}

TEST_F(AutoColor, Mode15SamplesOneSineCycleOfMixtures) {
  std::vector<PinView> pins = run(15);
  ASSERT_EQ(pins.size(), 21u);
  const Rgba middle{0.45, 0.275, 0.675, 0.55};
  EXPECT_TRUE(nearColor(pins[0].right, middle));
  EXPECT_TRUE(nearColor(pins[20].left, middle));
  for (int i = 0; i <= 18; ++i) {
    const PinView &p = pins[i + 1];
    EXPECT_EQ(p.location, 0.05 * (i + 1)) << i;
    EXPECT_EQ(p.kind, kPinSmooth) << i;
    // Maps the sine from -1..1 to a weight in 0..1. The first interior pin has i = 0 and w = 0.5;
    // i = 5 gives about 0.998, nearly B, and i = 14 about 0.002, nearly F. Index 19 would close
    // the cycle, and there stands the end pin with the middle colour again.
    double w = (std::sin(2 * std::numbers::pi * i / 19) + 1) / 2;
    Rgba expected{F.r + (B.r - F.r) * w, F.g + (B.g - F.g) * w, F.b + (B.b - F.b) * w,
                  F.a + (B.a - F.a) * w};
    EXPECT_TRUE(nearColor(p.left, expected, 1e-10)) << i;
  }
}

TEST_F(AutoColor, Mode16PlacesRandomMixturesAtHundredths) {
  for (unsigned seed : kSeeds) {
    std::vector<PinView> pins = run(16, seed);
    // One pin per pass, and a second where the fourth draw of the pass is odd.
    qx::srand(qxtest::threadRandom(), seed);
    size_t expected = 0;
    for (int i = 0; i < 20; ++i) {
      for (int k = 0; k < 3; ++k) qx::rand(qxtest::threadRandom());
      bool odd = (qx::rand(qxtest::threadRandom()) % 100) % 2;
      for (int k = 0; k < (odd ? 4 : 2); ++k) qx::rand(qxtest::threadRandom());
      expected += odd ? 2 : 1;
    }
    ASSERT_EQ(pins.size() - 2, expected) << seed;
    for (size_t k = 1; k + 1 < pins.size(); ++k) {
      EXPECT_NEAR(pins[k].location * 100, std::round(pins[k].location * 100), 1e-9);
      // The highest draw is 99, so no interior pin reaches 1.
      EXPECT_LT(pins[k].location, 1.0);
      EXPECT_TRUE(mixtureOfFAndB(pins[k].left)) << k;
      EXPECT_TRUE(mixtureOfFAndB(pins[k].right)) << k;
    }
  }
}

// Replays of the draws, in the order each pattern takes them.
class Draws {
public:
  // Seeding restarts the generator that QX_AutoColor uses too, so a replay must start after the
  // run it is compared with.
  explicit Draws(unsigned seed) { qx::srand(qxtest::threadRandom(), seed); }
  int next() { return qx::rand(qxtest::threadRandom()) % 100; }
  // Gives -0.125 to 0.1225: a draw of 0 is the lowest, 50 gives no shift, and 99 is the highest.
  double wide() { return 0.0025 * next() - 0.125; }
};

// One shift goes to red, green and blue alike, and each is then held within 0..1, so a blue of
// 0.95 moved by 0.1 ends at 1. The fourth component is passed through.
Rgba shifted(const Rgba &c, double d) {
  auto clamp = [](double v) { return v < 0 ? 0.0 : v > 1 ? 1.0 : v; };
  return {clamp(c.r + d), clamp(c.g + d), clamp(c.b + d), c.a};
}

TEST_F(AutoColor, Mode3FollowsItsDrawsInOrder) {
  for (unsigned seed : kSeeds) {
    std::vector<PinView> pins = run(3, seed);
    ASSERT_EQ(pins.size(), 21u);
    Draws draws(seed);
    for (int i = 1; i <= 19; ++i) {
      double first = draws.wide();
      // The first draw settles nothing but the sign: 60 gives 0.025 and keeps the second value, 20
      // gives -0.075 and negates it. Both branches draw once, so a pin takes four draws either
      // way.
      double d = first >= 0 ? draws.wide() : -draws.wide();
      Rgba left = shifted(F, i % 2 ? d : -d);
      // The right colour is drawn before the position. Each has a statement of its own, which
      // keeps the order of the draws fixed.
      Rgba right = shifted(B, 0.001 * draws.next() - 0.05);
      double x = 0.05 * i + 0.0005 * draws.next() - 0.025;
      EXPECT_NEAR(pins[i].location, x, 1e-12) << i;
      EXPECT_TRUE(nearColor(pins[i].left, left)) << i;
      EXPECT_TRUE(nearColor(pins[i].right, right)) << i;
    }
  }
}

TEST_F(AutoColor, Mode16FollowsItsDrawsInOrder) {
  auto mixed = [](const Rgba &a, const Rgba &b, double w) {
    return Rgba{a.r + (b.r - a.r) * w, a.g + (b.g - a.g) * w, a.b + (b.b - a.b) * w,
                a.a + (b.a - a.a) * w};
  };
  for (unsigned seed : kSeeds) {
    run(16, seed);
    // Build the expected map with the pin operations from the replayed draws.
    ColorMap *expected = colorMapNew(F, B);
    ASSERT_NE(expected, nullptr);
    Draws draws(seed);
    for (int i = 0; i < 20; ++i) {
      // The first three draws of a pass have no effect on the map, but they have to be taken to
      // keep step. The fourth counts by its parity alone.
      for (int k = 0; k < 3; ++k) draws.next();
      bool odd = draws.next() % 2;
      Rgba c1 = mixed(F, B, 0.01 * draws.next());
      if (odd) {
        // The second colour is mixed from the other end: a draw of 25 puts c1 a quarter of the way
        // from F to B, and c2 a quarter of the way from B to F.
        Rgba c2 = mixed(B, F, 0.01 * draws.next());
        colorMapInsertPin(&expected, 0.01 * draws.next(), c1, c2);
      }
      // The pin that each pass places has c1 on both sides. On an odd pass it comes after the
      // two-coloured one, with a position draw of its own.
      colorMapInsertPin(&expected, 0.01 * draws.next(), c1, c1);
    }
    std::vector<PinView> want = pinsOf(expected), got = pinsOf(map());
    // Freed ahead of the assertion, which would leave the test at once and let TearDown count the
    // map as leaked.
    colorMapFree(expected);
    ASSERT_EQ(got.size(), want.size()) << seed;
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_NEAR(got[k].location, want[k].location, 1e-12) << k;
      EXPECT_TRUE(nearColor(got[k].left, want[k].left)) << k;
      EXPECT_TRUE(nearColor(got[k].right, want[k].right)) << k;
    }
  }
}

TEST_F(AutoColor, StoresTheColoursAndModeAndClearsTheFlag) {
  layer()->autoColorFlag = 7;
  ColorMap *old = map();
  ASSERT_EQ(QX_AutoColor(texture_, 0, &kF, &kB, 13), 0);
  EXPECT_EQ(layer()->foreColor, F);
  EXPECT_EQ(layer()->backColor, B);
  EXPECT_EQ(layer()->autoColorMode, 13);
  EXPECT_EQ(layer()->autoColorFlag, 0);
  // Compares addresses alone; the old map must not be read after the call.
  EXPECT_NE(map(), old);
  EXPECT_EQ(pinsOf(map()).size(), 18u);
}

TEST_F(AutoColor, UnknownModeLeavesTheLayerWithoutAMapUntilAValidOne) {
  // One past the last mode, one below the first, and both ends of the type.
  for (int16_t mode : {int16_t{17}, int16_t{-1}, int16_t{INT16_MAX}, int16_t{INT16_MIN}}) {
    layer()->autoColorFlag = 1;
    // The colours are swapped against the other tests, so the checks below show that they are
    // stored even though no map is built and the answer is still 0.
    EXPECT_EQ(QX_AutoColor(texture_, 0, &kB, &kF, mode), 0);
    EXPECT_EQ(map(), nullptr);
    EXPECT_EQ(layer()->foreColor, B);
    EXPECT_EQ(layer()->backColor, F);
    EXPECT_EQ(layer()->autoColorMode, mode);
    EXPECT_EQ(layer()->autoColorFlag, 0);
    EXPECT_EQ(colorAt(0.5), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(QX_InsertPin(texture_, 0, 0.5, &kF, &kB), -1);
  }
  // A valid mode has to work from a layer whose map is null.
  EXPECT_EQ(run(12).size(), 3u);
}

TEST_F(AutoColor, IndexNamingNoLayerChangesNothing) {
  std::vector<unsigned char> image = imageOf(map());
  // The texture has the one layer 0, so 1 is the first index past the end.
  for (int16_t index : {int16_t{1}, int16_t{-1}}) {
    EXPECT_EQ(QX_AutoColor(texture_, index, &kF, &kB, 1), 0);
  }
  EXPECT_EQ(QX_AutoColor(nullptr, 0, &kF, &kB, 1), 0);
  EXPECT_EQ(imageOf(map()), image);
  EXPECT_EQ(layer()->foreColor, (Rgba{0, 0, 0, 1}));
  EXPECT_EQ(layer()->autoColorMode, 0);
}

TEST_F(AutoColor, ReachesOnlyTheNamedLayer) {
  ASSERT_EQ(QX_AddColorLayer(texture_), 1);
  std::vector<unsigned char> image = imageOf(map());
  EXPECT_EQ(QX_AutoColor(texture_, 1, &kF, &kB, 1), 0);
  EXPECT_EQ(pinsOf(GetLayer(texture_, 1)->colorMap).size(), 21u);
  EXPECT_EQ(imageOf(map()), image);
}

// The nth allocation fails: the first makes the map itself, each later one
// grows it by a pin.
TEST_F(AutoColor, OutOfMemoryLeavesAValidLayerAndLeaksNothing) {
  for (int16_t mode : {int16_t{1}, int16_t{16}}) {
    std::vector<PinView> full = run(mode, 5);
    int next = qx::rand(qxtest::threadRandom());
    // A run that succeeds makes one request for the map and one per interior pin, which is
    // full.size() - 1 requests. The last n is one beyond that and checks that nothing fails: in
    // mode 1, with 21 pins, the twentieth request is the last that can.
    for (int n = 1; n <= static_cast<int>(full.size()); ++n) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << " failing request " << n);
      qx::srand(qxtest::threadRandom(), 5);
      memFailAfter(n);
      EXPECT_EQ(QX_AutoColor(texture_, 0, &kF, &kB, mode), 0);
      int failures = memFailures();
      memFailAfter(0);
      EXPECT_EQ(failures, n <= static_cast<int>(full.size()) - 1 ? 1 : 0);
      if (n == 1) {
        EXPECT_EQ(map(), nullptr);
        // Without a map there are no pins to check, so the rest of the pass is skipped.
        continue;
      }
      ASSERT_TRUE(isValidMap(map()));
      // One refused request costs one pin, and the pins after it are still placed.
      EXPECT_EQ(pinsOf(map()).size() + failures, full.size());
      EXPECT_EQ(qx::rand(qxtest::threadRandom()), next) << "the draws go on past a refused pin";
    }
  }
}

} // namespace
} // namespace qx
