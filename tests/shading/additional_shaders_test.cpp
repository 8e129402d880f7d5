/*
 * Checks the colours of further layer shaders by working out the expected value a second time,
 * from a closed form or from the noise functions, and comparing it with what the shader returns. A
 * test sets the parameters of the fixture's layer, then shades a point through value(), shade() or
 * shadeLayer(). Most comparisons are exact, so the expected formulas must keep the shader's order
 * of operations, as regrouping could change the last bit. Settings stay in the layer between
 * calls, and the random generator is shared with the shaders, so the grain tests reseed it before
 * they compare.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "calling_context.h"
#include "frame/kinds.h"
#include "shader_fixture.h"
#include "shading/cell_noise.h"
#include "shading/cosine_lobes.h"
#include "shading/noise.h"
#include "shading/ridged_multifractal.h"
#include "support/rand.h"

namespace {

using qx::Point3;
using qx::Rgba;
using qxtest::clamp01;
using qxtest::samplePoints;

class AdditionalShaders : public qxtest::ShaderTest {};

// Gives the point a shader should see after turbulence. The noise is taken at the original point
// and then scaled, so a negative amount moves the point the opposite way.
Point3 displaced(const Point3 &p, double amount) {
  Point3 d = qx::vectorTurbulence(p.x, p.y, p.z);
  return {p.x + amount * d.x, p.y + amount * d.y, p.z + amount * d.z};
}

TEST_F(AdditionalShaders, ClosedFormsOfTheSineSumAndTheRings) {
  layer->turbulence = 0.0;
  const double h = std::numbers::pi / 2;
  EXPECT_EQ(value(qx::kColorSquaredSines, {0.0, 0.0, 0.0}), 0.0);
  // Three sines of 1 add up to 3, and 3 * 3 / 9 = 1, the top of the range.
  EXPECT_EQ(value(qx::kColorSquaredSines, {h, h, h}), 1.0);
  EXPECT_EQ(value(qx::kColorSphericalRings, {0.0, 0.0, 2.0}), 0.0);
  EXPECT_EQ(value(qx::kColorSphericalRings, {0.0, 0.0, 1.5}), 0.5);
  // The squares 0.36 and 0.64 add up to a distance of 1, whose fraction is 0 again: a new ring
  // starts at each whole distance.
  EXPECT_EQ(value(qx::kColorSphericalRings, {0.6, 0.0, -0.8}), 0.0);
}

TEST_F(AdditionalShaders, SineSumRingsAndPoweredNoiseUseTheDisplacedPoint) {
  layer->turbulence = 0.7;
  layer->contrast = 0.6;
  for (const Point3 &p : samplePoints(100, -10.0, 10.0, 51)) {
    Point3 q = displaced(p, 0.7);
    double s = std::sin(q.x) + std::sin(q.y) + std::sin(q.z);
    EXPECT_EQ(value(qx::kColorSquaredSines, p), s * s * 0.1111111111111111);
    EXPECT_EQ(value(qx::kColorSphericalRings, p),
              std::fmod(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z), 1.0));
    // The exponent 3.0 belongs to the contrast of 0.6 set above.
    EXPECT_EQ(value(qx::kColorPoweredNoise, p), std::pow(qx::noise(q.x, q.y, q.z), 3.0));
  }
  layer->turbulence = -0.7; // any non-zero turbulence displaces
  Point3 p{1.1, 2.2, 3.3}, q = displaced(p, -0.7);
  EXPECT_EQ(value(qx::kColorPoweredNoise, p), std::pow(qx::noise(q.x, q.y, q.z), 3.0));
}

TEST_F(AdditionalShaders, RidgedTakesOffsetFromTurbulenceAndGainFromContrast) {
  layer->turbulence = 0.9;
  layer->contrast = 0.4;
  for (const Point3 &p : samplePoints(50, -10.0, 10.0, 53))
    EXPECT_EQ(value(qx::kColorRidgedMultifractal, p),
              clamp01(qx::ridgedMultifractal(p.x, p.y, p.z, 1.0, 2.0, 10, 0.9, 2.0)));
}

TEST_F(AdditionalShaders, LobesAreCombinedByTheWashType) {
  layer->turbulence = 0.7;
  layer->variance = 0.8;
  for (const Point3 &p : samplePoints(100, -4.0, 4.0, 57)) {
    qx::Lobes l = qx::cosineLobes(p.x, p.y, 0.7, 0.8);
    layer->washType = qx::kLobesAdded;
    EXPECT_EQ(value(qx::kColorCosineLobes, p), clamp01(l.a + l.b));
    layer->washType = qx::kLobesOpposed;
    // Opposed lobes start from mid-grey: a lifts the value by half its size and b lowers it by
    // half. A wash type outside the two known ones gives 0.
    EXPECT_EQ(value(qx::kColorCosineLobes, p), clamp01(0.5 + l.a / 2 - l.b / 2));
    layer->washType = 3;
    EXPECT_EQ(value(qx::kColorCosineLobes, p), 0.0);
  }
  layer->turbulence = 0.0; // undefined bias: both lobes 0
  // The opposed type is used because it turns two zero lobes into 0.5, which can't be mistaken for
  // the 0 of an unknown type.
  layer->washType = qx::kLobesOpposed;
  EXPECT_EQ(value(qx::kColorCosineLobes, {0.3, 0.2, 0.0}), 0.5);
}

// Each grain draws the next value of the thread's generator.
TEST_F(AdditionalShaders, GrainDrawsFromTheGenerator) {
  layer->contrast = 0.8;
  layer->variance = 0.0;
  // The same seed is set twice, first to record the draws and then to let the shader repeat them.
  // Matching all 20 in order also shows that one call takes exactly one draw. A remainder of 7500,
  // for instance, gives (0.75 - 0.5) * 0.8 + 0.5 = 0.7.
  qx::srand(qxtest::threadRandom(), 1234);
  std::vector<double> draws;
  for (int i = 0; i < 20; ++i)
    draws.push_back(((qx::rand(qxtest::threadRandom()) % 10000) * 0.0001 - 0.5) * 0.8 + 0.5);
  qx::srand(qxtest::threadRandom(), 1234);
  for (double d : draws) EXPECT_EQ(value(qx::kColorRandomGrain, {0.5, 0.5, 0.5}), d);

  layer->contrast = 0.0; // no amplitude, no grain
  for (int i = 0; i < 20; ++i) EXPECT_EQ(value(qx::kColorRandomGrain, {1.5, 0.5, 0.5}), 0.5);
}

// The amplitude goes through the tiling blend, the grain does not.
TEST_F(AdditionalShaders, GrainBlendsItsAmplitude) {
  layer->variance = 0.5;
  layer->contrast = 1.0;
  const Point3 p{0.3, 1.7, 1.477};
  const int16_t passes[] = {qx::TileShiftX, qx::TileShiftY, qx::TileShiftXY};
  double c[7] = {};
  for (int16_t tp : passes) {
    Point3 q = pass(tp, p, 100, 0); // fx = 1, fy = 0: the blend takes pass 2's value
    // The amplitude is contrast minus variance times noise, with x and y swapped in the noise
    // call.
    c[tp] = 1.0 - 0.5 * qx::noise(q.y, q.x, q.z);
    // Called for its side effect: the shader keeps this pass's amplitude for the blend that
    // follows. The returned colour is not needed.
    value(qx::kColorRandomGrain, q);
  }
  Point3 q = pass(qx::TileBlend, p, 100, 0);
  // Seeding has to wait until the three passes are done, as their calls can draw too. The second
  // seeding hands the shader the same draw that was just used for the expected grain.
  qx::srand(qxtest::threadRandom(), 99);
  double grain = (qx::rand(qxtest::threadRandom()) % 10000) * 0.0001 - 0.5;
  qx::srand(qxtest::threadRandom(), 99);
  EXPECT_EQ(value(qx::kColorRandomGrain, q), clamp01(grain * c[qx::TileShiftX] + 0.5));
}

// The cellular modes against the distances they are made of.
TEST_F(AdditionalShaders, CellularModesFollowTheDistances) {
  layer->turbulence = 0.0;
  for (const Point3 &p : samplePoints(100, -10.0, 10.0, 59)) {
    qx::CellDistances d =
        qx::cellNoise(qxtest::threadCells(), qxtest::threadRandom(), 0, p.x, p.y, p.z);
    // f1 and f2 are squared distances, so the edge mode takes roots before subtracting, while the
    // nearest and second modes use the squares as they are.
    double edge = std::sqrt(d.f2) - std::sqrt(d.f1);
    // Adds three octaves at frequencies 1, 2 and 4, each with its own index and weighted by 1 / f.
    // If m were 0.2 in all three, the sum would be 0.3 + 0.15 + 0.075 = 0.525.
    auto sum = [&](int which) {
      double t = 0;
      for (int i = 0; i < 3; ++i) {
        double f = std::ldexp(1.0, i);
        qx::CellDistances e = qx::cellNoise(qxtest::threadCells(), qxtest::threadRandom(), i,
                                            f * p.x, f * p.y, f * p.z);
        double m = which == 0 ? e.f1 : which == 1 ? e.f2 : std::sqrt(e.f2) - std::sqrt(e.f1);
        t += std::fabs(0.5 - std::min(m, 1.0)) / f;
      }
      return t;
    };
    const struct {
      int16_t mode;
      double t;
    } modes[] = {{qx::kCellNearest, std::min(d.f1, 1.0)},
                 {qx::kCellSecond, std::min(d.f2, 1.0)},
                 {qx::kCellEdges, std::min(edge, 1.0)},
                 {qx::kCellNearestOctaves, sum(0)},
                 {qx::kCellSecondOctaves, sum(1)},
                 {qx::kCellEdgesOctaves, sum(2)},
                 {7, 0.5},
                 {-1, 0.5}};
    for (const auto &m : modes) {
      SCOPED_TRACE(m.mode);
      layer->washType = m.mode;
      EXPECT_EQ(value(qx::kColorCellular, p), clamp01(m.t));
    }
  }
}

TEST_F(AdditionalShaders, CellularModeZeroIsZeroAtAFeaturePoint) {
  layer->turbulence = 0.0;
  layer->washType = qx::kCellNearest;
  for (const Point3 &p : samplePoints(30, -10.0, 10.0, 61)) {
    Point3 q = qx::cellPoint(qxtest::threadRandom(), p.x, p.y, p.z).point;
    // Exactly 0 can be expected because the shader finds the very same feature point, so the
    // differences vanish without rounding.
    EXPECT_EQ(value(qx::kColorCellular, q), 0.0);
  }
}

// Mode 6 is the fraction of the nearest feature point's x: one value for the
// whole region around a feature point.
TEST_F(AdditionalShaders, CellularModeSixIsConstantWithinACell) {
  layer->turbulence = 0.0;
  layer->washType = qx::kCellFlat;
  int checked = 0;
  for (const Point3 &p : samplePoints(30, -10.0, 10.0, 67)) {
    Point3 q = qx::cellPoint(qxtest::threadRandom(), p.x, p.y, p.z).point;
    double at = value(qx::kColorCellular, q);
    // Subtracting the floor keeps the fraction positive for negative coordinates: -2.3 gives 0.7.
    EXPECT_EQ(at, q.x - std::floor(q.x));
    for (const Point3 &o : samplePoints(20, -0.05, 0.05, 71)) {
      Point3 r{q.x + o.x, q.y + o.y, q.z + o.z};
      // Only where q is still the nearest point (it is, unless another lies close by).
      qx::CellDistances d =
          qx::cellNoise(qxtest::threadCells(), qxtest::threadRandom(), 0, r.x, r.y, r.z);
      // nearest is the offset from r to its feature point, so adding r.x gives that point's x. If
      // it isn't q's, r lies in a neighbouring region and may have another value.
      if (std::fabs(r.x + d.nearest.x - q.x) > 1e-9) continue;
      ++checked;
      EXPECT_NEAR(value(qx::kColorCellular, r), at, 1e-12);
    }
  }
  // There are 30 * 20 = 600 pairs. Requiring more than 500 keeps the skip above from emptying the
  // test unnoticed.
  EXPECT_GT(checked, 500);
}

TEST_F(AdditionalShaders, CellularDisplacesOnlyForPositiveTurbulence) {
  layer->washType = qx::kCellNearest;
  const Point3 p{2.3, -1.2, 0.7};
  // Unlike the powered noise, which a negative turbulence does displace, this shader must use the
  // point as it stands.
  layer->turbulence = -0.5;
  EXPECT_EQ(
      value(qx::kColorCellular, p),
      std::min(qx::cellNoise(qxtest::threadCells(), qxtest::threadRandom(), 0, p.x, p.y, p.z).f1,
               1.0));
  layer->turbulence = 0.5;
  Point3 q = displaced(p, 0.5);
  EXPECT_EQ(
      value(qx::kColorCellular, p),
      std::min(qx::cellNoise(qxtest::threadCells(), qxtest::threadRandom(), 0, q.x, q.y, q.z).f1,
               1.0));
}

TEST_F(AdditionalShaders, VectorNoiseIsTheColourItself) {
  // A tiling pass that would change any blended value.
  pass(qx::TileBlend, {0, 0, 0}, 100, 50);
  for (const Point3 &p : samplePoints(100, -10.0, 10.0, 73)) {
    Point3 v = qx::vectorNoise(p.x, p.y, p.z);
    // The three noise components go straight into red, green and blue with alpha 1, so the blend
    // pass set up above must have no effect.
    Rgba c = shade(24, p);
    EXPECT_EQ(c.r, v.x);
    EXPECT_EQ(c.g, v.y);
    EXPECT_EQ(c.b, v.z);
    EXPECT_EQ(c.a, 1.0);
  }
}

TEST_F(AdditionalShaders, UnusedKindsLeaveTheColourAlone) {
  const Rgba preset{0.2, 0.4, 0.6, 0.8};
  for (int16_t kind : {22, 23}) {
    layer->kind = kind;
    texture->sample.shadingPoint = {0.5, 0.5, 0.5};
    texture->sample.layerColor = preset;
    // shadeLayer is called directly, so the preset is the colour it finds. The byte comparison
    // then shows that no channel, alpha included, was written with another value.
    qx::shadeLayer(texture, qxtest::threadContext());
    EXPECT_EQ(std::memcmp(&texture->sample.layerColor, &preset, sizeof preset), 0);
  }
}

} // namespace
