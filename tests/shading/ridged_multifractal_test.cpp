#include <gtest/gtest.h>

#include <cmath>

#include "library_setup.h"
#include "shading/noise.h"
#include "shading/ridged_multifractal.h"

namespace {

class RidgedMultifractal : public testing::Test {
protected:
  static void SetUpTestSuite() { qxtest::ensureLibrary(); }
};

// The sum with the library's exponents 2^-i and the point scaled by lac.
double reference(double x, double y, double z, double lac, int octaves, double offset,
                 double gain) {
  auto ridge = [&] {
    double s = offset - std::fabs(2.0 * qx::noise(x, y, z) - 1.0);
    return s * s;
  };
  double signal = ridge(), result = signal, exponent = 1.0;
  for (int i = 1; i < octaves; ++i) {
    x *= lac, y *= lac, z *= lac;
    exponent *= 0.5;
    double w = std::fmin(std::fmax(signal * gain, 0.0), 1.0);
    signal = ridge() * w;
    result += signal * exponent;
  }
  return result;
}

TEST_F(RidgedMultifractal, SumsWeightedRidgesOverTheOctaves) {
  const struct {
    double x, y, z, offset, gain;
  } cases[] = {{0.3, 0.7, 1.477, 0.5, 5.0},
               {-4.1, 2.2, 1.2, 1.0, 0.5},
               {12.5, -7.25, 0.0, 0.0, 5.0},
               {1.0, 1.0, 1.0, 1.2, -1.0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
    EXPECT_EQ(qx::ridgedMultifractal(c.x, c.y, c.z, 1.0, 2.0, 10, c.offset, c.gain),
              reference(c.x, c.y, c.z, 2.0, 10, c.offset, c.gain));
    EXPECT_EQ(qx::ridgedMultifractal(c.x, c.y, c.z, 1.0, 2.0, 1, c.offset, c.gain),
              reference(c.x, c.y, c.z, 2.0, 1, c.offset, c.gain));
  }
}

// The exponents of the process's first call stay; a later call's H changes
// nothing, its lacunarity still scales the point, and an octave count beyond
// the table is cut to it.
TEST_F(RidgedMultifractal, KeepsTheExponentsOfTheFirstCall) {
  qx::ridgedMultifractal(0.0, 0.0, 0.0, 1.0, 2.0, 10, 1.0, 1.0);
  EXPECT_EQ(qx::ridgedMultifractal(0.3, 0.5, 0.7, 3.0, 3.0, 10, 1.0, 2.0),
            reference(0.3, 0.5, 0.7, 3.0, 10, 1.0, 2.0));
  EXPECT_EQ(qx::ridgedMultifractal(0.3, 0.5, 0.7, 1.0, 2.0, 500, 1.0, 2.0),
            qx::ridgedMultifractal(0.3, 0.5, 0.7, 1.0, 2.0, qx::kRidgedMaxOctaves, 1.0, 2.0));
}

} // namespace
