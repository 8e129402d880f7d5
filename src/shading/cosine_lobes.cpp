/*
 * Computes two lobe strengths from a pair of angles: one combined angle is shifted by 0.9 either
 * way, and each lobe's squared cosine is shaped by a bias exponent, then by a gain curve.
 */
#include "shading/cosine_lobes.h"

#include <cmath>
#include <numbers>

namespace qx {

namespace {

constexpr double kHalfPi = std::numbers::pi / 2.0;
constexpr double kLnHalf = -std::numbers::ln2;

inline double gainCurve(double q, double e) {
  if (q < 0.001) return 0.0;
  if (q > 0.999) return 1.0;
  if (q < 0.5) return std::pow(2.0 * q, e) / 2.0;
  return 1.0 - std::pow(2.0 - 2.0 * q, e) / 2.0;
}

// gain(bias(s^2)) for a lobe at angle a with the given cosine factor.
inline double lobe(double a, double factor, double biasExp, double gainExp) {
  if (std::fabs(a) > kHalfPi) return 0.0;
  double s = std::cos(a) * factor;
  return gainCurve(std::pow(s * s, biasExp), gainExp);
}

} // namespace

Lobes cosineLobes(double x, double y, double b, double g) {
  if (!(b > 0.0) || !(g < 1.0)) return {0.0, 0.0};
  // A b of 0.5 gives exponent 1 and changes nothing; 0.25 gives 2, so 0.5 becomes 0.25.
  const double biasExp = std::log(b) / kLnHalf;
  const double gainExp = std::log(1.0 - g) / kLnHalf;
  const double cx = std::cos(x), cy = std::cos(y);
  const double c = kHalfPi * cx * cy;
  return {lobe(c + 0.9, cy, biasExp, gainExp), lobe(c - 0.9, cx, biasExp, gainExp)};
}

} // namespace qx
