/*
 * Compares the two cosine lobes with a reference written out from their definition, over a grid of
 * angles and several bias and gain shapes. Further tests use a shape that reduces to a plain
 * square, and shapes whose logarithms are undefined, which must give zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "shading/cosine_lobes.h"

namespace {

constexpr double kHalfPi = std::numbers::pi / 2.0;

// The lobes written out from their definition.
qx::Lobes reference(double x, double y, double b, double g) {
  // Bias maps 0.5 to b itself: b = 0.25 gives exponent 2, and 0.5 squared is 0.25.
  auto bias = [&](double q) { return std::pow(q, std::log(b) / std::log(0.5)); };
  auto gain = [&](double q) {
    // Gain bends both halves about 0.5: g = 0.75 gives e = 2, so 0.25 becomes 0.125 and 0.75
    // becomes 0.875.
    double e = std::log(1.0 - g) / std::log(0.5);
    if (q < 0.001) return 0.0;
    if (q > 0.999) return 1.0;
    if (q < 0.5) return std::pow(2.0 * q, e) / 2.0;
    return 1.0 - std::pow(2.0 - 2.0 * q, e) / 2.0;
  };
  double c = kHalfPi * std::cos(x) * std::cos(y);
  qx::Lobes r{0.0, 0.0};
  double a = c + 0.9;
  // Needed because squaring loses the sign: beyond pi/2 the negative cosine would otherwise raise
  // a second lobe.
  if (std::fabs(a) <= kHalfPi) {
    double s = std::cos(a) * std::cos(y);
    r.a = gain(bias(s * s));
  }
  a = c - 0.9;
  if (std::fabs(a) <= kHalfPi) {
    double s = std::cos(a) * std::cos(x);
    r.b = gain(bias(s * s));
  }
  return r;
}

TEST(CosineLobes, FollowTheirDefinitionForSeveralShapes) {
  // Bias 1.5 and gain -0.5 still have logarithms; each gives an exponent of about -0.585.
  const struct { double b, g; } shapes[] = {{0.7, 0.8}, {0.3, 0.2}, {0.9, -0.5}, {1.5, 0.5}};
  for (const auto &s : shapes)
    for (double x = -3.0; x <= 3.0; x += 0.37)
      for (double y = -3.0; y <= 3.0; y += 0.41) {
        SCOPED_TRACE(testing::Message() << s.b << " " << s.g << " at " << x << ", " << y);
        qx::Lobes got = qx::cosineLobes(x, y, s.b, s.g), want = reference(x, y, s.b, s.g);
        EXPECT_EQ(got.a, want.a);
        EXPECT_EQ(got.b, want.b);
      }
}

// Bias 0.5 and gain 0.5 have exponent 1: each lobe is s^2, cut to 0 below
// 0.001 and to 1 above 0.999.
TEST(CosineLobes, HalfBiasAndHalfGainLeaveTheSquaredCosine) {
  for (double x = -3.0; x <= 3.0; x += 0.29)
    for (double y = -3.0; y <= 3.0; y += 0.31) {
      double c = kHalfPi * std::cos(x) * std::cos(y);
      auto expected = [](double a, double f) {
        if (std::fabs(a) > kHalfPi) return 0.0;
        double s = std::cos(a) * f;
        double q = s * s;
        return q < 0.001 ? 0.0 : (q > 0.999 ? 1.0 : q);
      };
      qx::Lobes l = qx::cosineLobes(x, y, 0.5, 0.5);
      EXPECT_EQ(l.a, expected(c + 0.9, std::cos(y)));
      EXPECT_EQ(l.b, expected(c - 0.9, std::cos(x)));
    }
  // At the origin lobe A's angle pi/2 + 0.9 lies beyond pi/2.
  qx::Lobes origin = qx::cosineLobes(0.0, 0.0, 0.5, 0.5);
  EXPECT_EQ(origin.a, 0.0);
  // Lobe B's angle is about 0.671, so its value is about 0.614.
  EXPECT_GT(origin.b, 0.0);
}

TEST(CosineLobes, UndefinedShapesGiveZeroLobes) {
  const struct {
    double b, g;
  } shapes[] = {{0.0, 0.5}, {-1.0, 0.5}, {0.5, 1.0}, {0.5, 3.0}, {NAN, 0.5}, {0.5, NAN}};
  for (const auto &s : shapes) {
    SCOPED_TRACE(testing::Message() << s.b << " " << s.g);
    // Here lobe B's angle is about -0.155, well within range, so its zero comes from the shape.
    qx::Lobes l = qx::cosineLobes(1.0, 0.5, s.b, s.g);
    EXPECT_EQ(l.a, 0.0);
    EXPECT_EQ(l.b, 0.0);
  }
}

} // namespace
