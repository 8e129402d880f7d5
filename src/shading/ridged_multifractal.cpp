/*
 * Sums octaves of noise folded about 0.5, for one point or for a batch. Both entry points fetch
 * the shared exponent table, take an unweighted first octave, then scale the coordinates
 * cumulatively and let each octave's weighted signal set the next one's weight. The batch finishes
 * one octave for its points before starting the next, keeping the scalar order of arithmetic so
 * that the results match.
 */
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

inline double ridge(double offset, double x, double y, double z, const LatticeBasis *period) {
  double s = offset - std::fabs(2.0 * noise(x, y, z, period) - 1.0);
  return s * s;
}

// Built once, by whichever thread gets here first; the others wait for it.
const Exponents &exponents(double H, double lacunarity) {
  static const Exponents exponent = buildExponents(H, lacunarity);
  return exponent;
}

} // namespace

double ridgedMultifractal(double x, double y, double z, double H, double lacunarity, int octaves,
                          double offset, double gain, const LatticeBasis *period) {
  const Exponents &exponent = exponents(H, lacunarity);
  if (octaves > kRidgedMaxOctaves) octaves = kRidgedMaxOctaves;

  double signal = ridge(offset, x, y, z, period);
  double result = signal;
  for (int i = 1; i < octaves; ++i) {
    x *= lacunarity;
    y *= lacunarity;
    z *= lacunarity;
    // With offset 1 and gain 2, noise 0.75 gives signal 0.25 and weight 0.5, while noise 0.5 gives
    // signal 1 and a weight cut from 2 to 1. A zero signal makes the later signals zero too.
    double weight = signal * gain;
    if (weight > 1.0) weight = 1.0;
    if (weight < 0.0) weight = 0.0;
    signal = ridge(offset, x, y, z, period) * weight;
    result += signal * exponent[i];
  }
  return result;
}

void ridgedMultifractalBatch(const PointBatch &p, double H, double lacunarity, int octaves,
                             double offset, double gain, double *out) {
  const Exponents &exponent = exponents(H, lacunarity);
  if (octaves > kRidgedMaxOctaves) octaves = kRidgedMaxOctaves;
  const int n = p.n;
  // These arrays hold kNoiseBatch points, so p.n must not exceed that.
  double x[kNoiseBatch], y[kNoiseBatch], z[kNoiseBatch], v[kNoiseBatch], signal[kNoiseBatch];
  noiseBatch(p, v);
  for (int k = 0; k < n; ++k) {
    const double s = offset - std::fabs(2.0 * v[k] - 1.0);
    signal[k] = s * s;
    out[k] = signal[k];
    x[k] = p.x[k], y[k] = p.y[k], z[k] = p.z[k];
  }
  for (int i = 1; i < octaves; ++i) {
    for (int k = 0; k < n; ++k) x[k] *= lacunarity, y[k] *= lacunarity, z[k] *= lacunarity;
    noiseBatch({x, y, z, n, p.period}, v);
    for (int k = 0; k < n; ++k) {
      double weight = signal[k] * gain;
      if (weight > 1.0) weight = 1.0;
      if (weight < 0.0) weight = 0.0;
      const double s = offset - std::fabs(2.0 * v[k] - 1.0);
      // Groups as (s * s) * weight, like ridge() times weight above; regrouping could change the
      // last bits.
      signal[k] = s * s * weight;
      out[k] += signal[k] * exponent[i];
    }
  }
}

} // namespace qx
