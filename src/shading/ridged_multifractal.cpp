#include "shading/ridged_multifractal.h"

#include <array>
#include <cmath>

#include "shading/noise.h"

namespace qx {

namespace {

using Exponents = std::array<double, kRidgedMaxOctaves>;

Exponents buildExponents(double H, double lacunarity) {
  Exponents e{};
  double f = 1.0;
  for (double &v : e) {
    v = std::pow(f, -H);
    f *= lacunarity;
  }
  return e;
}

inline double ridge(double offset, double x, double y, double z) {
  double s = offset - std::fabs(2.0 * noise(x, y, z) - 1.0);
  return s * s;
}

} // namespace

double ridgedMultifractal(double x, double y, double z, double H, double lacunarity, int octaves,
                          double offset, double gain) {
  // Built once, by whichever thread gets here first; the others wait for it.
  static const Exponents exponent = buildExponents(H, lacunarity);
  if (octaves > kRidgedMaxOctaves) octaves = kRidgedMaxOctaves;

  double signal = ridge(offset, x, y, z);
  double result = signal;
  for (int i = 1; i < octaves; ++i) {
    x *= lacunarity;
    y *= lacunarity;
    z *= lacunarity;
    double weight = signal * gain;
    if (weight > 1.0) weight = 1.0;
    if (weight < 0.0) weight = 0.0;
    signal = ridge(offset, x, y, z) * weight;
    result += signal * exponent[i];
  }
  return result;
}

} // namespace qx
