/*
 * Checks each gradient wash type against its formula at chosen places, then at types outside the
 * table, during a tiling pass and at extreme positions. Every test goes through one helper that
 * presets the layer colour, calls the wash directly and returns the colour it left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "calling_context.h"
#include "frame/kinds.h"
#include "shader_fixture.h"
#include "shading/shaders.h"

namespace {

using qx::Rgba;

class GradientWash : public qxtest::ShaderTest {
protected:
  // The preset colour differs from any expected result, so a wash that wrote nothing would be
  // noticed. The call must return 0 even for types outside the table and for NaN positions.
  Rgba wash(int16_t type, double u, double v) {
    layer->kind = qx::kColorGradientWash;
    layer->washType = type;
    texture->sample.layerColor = {0.1, 0.2, 0.3, 0.4};
    EXPECT_EQ(qx::gradientWash(texture, layer, u, v), 0);
    return texture->sample.layerColor;
  }
  double t(int16_t type, double u, double v) { return wash(type, u, v).r; }
};

// The wash value of every type, from whole thousandths a, b where it uses them.
double expected(int type, double u, double v) {
  // Truncated, not rounded: 0.9995 gives 999 and 0.6667 gives 666.
  double a = std::trunc(1000 * u), b = std::trunc(1000 * v);
  switch (type) {
  case -1:
    return 0;
  case 0:
    return u;
  case 1:
    return 1 - u;
  case 2:
    return v;
  case 3:
    return 1 - v;
  case 4: {
    // The angle from -pi to pi becomes 0 to 2, and values above 1 drop by 1, so opposite
    // directions match: pi/4 gives 1.25, then 0.25, as does -3pi/4.
    double t = (std::atan2(a - 500, b - 500) + std::numbers::pi) / std::numbers::pi;
    return t > 1 ? t - 1 : t;
  }
  case 5:
    // The factor is about 1/708, just under one over the centre-to-corner distance of 707.1, so
    // corners stay below 1.
    return std::sqrt((500 - a) * (500 - a) + (500 - b) * (500 - b)) * 0.0014124293785310734;
  case 6:
    // Types 6 to 9 average two linear ramps: at (0.25, 0.75) this one gives 0.75 and type 8 gives
    // 0.5.
    return (1 - u + v) / 2;
  case 7:
    return ((1 - u) + (1 - v)) / 2;
  case 8:
    return (u + v) / 2;
  case 9:
    return (1 - v + u) / 2;
  case 10:
    // Types 10 to 13 measure from one corner each. The opposite corner is 1414.2 away, which the
    // factor of about 1/1415 keeps below 1.
    return std::sqrt(a * a + b * b) * 0.0007067137809187279;
  case 11:
    return std::sqrt((1000 - a) * (1000 - a) + b * b) * 0.0007067137809187279;
  case 12:
    return std::sqrt(a * a + (1000 - b) * (1000 - b)) * 0.0007067137809187279;
  default:
    return std::sqrt((1000 - a) * (1000 - a) + (1000 - b) * (1000 - b)) * 0.0007067137809187279;
  }
}

TEST_F(GradientWash, EveryTypeFollowsItsFormula) {
  const double places[][2] = {{0.0, 0.0}, {0.25, 0.75}, {0.5, 0.5},      {0.9995, 0.0004},
                              {1.0, 1.0}, {0.123, 0.8}, {0.6667, 0.3333}};
  for (int type = -1; type <= 13; ++type)
    for (const auto &p : places) {
      SCOPED_TRACE(testing::Message() << "type " << type << " at " << p[0] << ", " << p[1]);
      Rgba c = wash(static_cast<int16_t>(type), p[0], p[1]);
      EXPECT_EQ(c.r, qxtest::clamp01(expected(type, p[0], p[1])));
      EXPECT_EQ(c.a, 1.0);
    }
}

TEST_F(GradientWash, KnownPlaces) {
  EXPECT_EQ(t(0, 0.25, 0.9), 0.25);
  EXPECT_EQ(t(5, 0.5, 0.5), 0.0);
  const double corner = std::sqrt(500000.0) * 0.0014124293785310734; // about 0.9988
  EXPECT_NEAR(corner, 0.9988, 1e-4);
  EXPECT_EQ(t(5, 0.0, 0.0), corner);
  EXPECT_EQ(t(5, 1.0, 1.0), corner);
  EXPECT_EQ(t(4, 0.5, 1.0), 1.0);  // X = 0, Y = 500: angle 0
  EXPECT_EQ(t(4, 0.5, 0.0), 1.0);  // X = 0, Y = -500: angle pi, so 2, minus 1
  EXPECT_EQ(t(4, 1.0, 0.5), 0.5);  // X = 500, Y = 0: angle pi/2
  EXPECT_EQ(t(4, 0.0, 0.5), 0.5);  // X = -500: angle -pi/2
  EXPECT_EQ(t(10, 0.0, 0.0), 0.0); // the radial corners
  EXPECT_EQ(t(13, 1.0, 1.0), 0.0);
  EXPECT_EQ(t(11, 1.0, 0.0), 0.0);
  EXPECT_EQ(t(12, 0.0, 1.0), 0.0);
  EXPECT_EQ(t(10, 1.0, 1.0), std::sqrt(2e6) * 0.0007067137809187279);
  // Whole thousandths: positions within one thousandth look alike.
  EXPECT_EQ(t(5, 0.2501, 0.7), t(5, 0.2509, 0.7));
}

TEST_F(GradientWash, TypesOutsideTheTableGiveNoColour) {
  // Type -1 is in the table and gives 0 with alpha 1; these types clear alpha as well.
  const int16_t types[] = {14, 15, -2, 100, INT16_MAX, INT16_MIN};
  for (int16_t type : types) {
    SCOPED_TRACE(type);
    Rgba c = wash(type, 0.3, 0.7);
    EXPECT_EQ(c.r, 0.0);
    EXPECT_EQ(c.g, 0.0);
    EXPECT_EQ(c.b, 0.0);
    EXPECT_EQ(c.a, 0.0);
  }
}

// The wash does not go through the tiling blend.
TEST_F(GradientWash, IgnoresTheTilingPass) {
  pass(qx::TileShiftX, {0, 0, 0}, 50, 25);
  double v = 0.9;
  qx::blendTileValue(qxtest::threadTile(), &v); // records 0.9 for pass 2
  // At column 50, row 25 a blend would give the recorded 0.9 a weight of 0.25, so the result below
  // would move off 0.25.
  pass(qx::TileBlend, {0, 0, 0}, 50, 25);
  EXPECT_EQ(t(0, 0.25, 0.5), 0.25);
}

TEST_F(GradientWash, OddPositionsStayDefined) {
  // In thousandths 3e6 becomes 3e9, beyond a 32-bit integer. 40.0 becomes 40000, which fits, but
  // the sum of two such squares, 3.2e9, does not.
  const double odd[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, 3e6, -3e6, 40.0};
  for (int16_t type = -1; type <= 13; ++type)
    for (double d : odd) {
      wash(type, d, 0.5);
      wash(type, 0.5, d);
      wash(type, d, d);
    }
}

} // namespace
