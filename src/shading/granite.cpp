// Granite: six octaves of noise folded about 0.5.
#include <cmath>

#include "shading/shader_kit.h"

namespace qx {

namespace {
constexpr int kGraniteOctaves = 6;
} // namespace

// Octave k samples 4 * 2^k * p and weighs by 2^-k (powers of two, so the
// order of the factors does not change the bits); the sum stays within
// 0..0.984375.
void shadeGranite(SampleState &sample, ShadingContext &context, const ColorLayer &layer) {
  const Point3 p = sample.texturePoint;
  const double x = 4.0 * p.x, y = 4.0 * p.y, z = 4.0 * p.z;
  double t = 0.0, f = 1.0;
  for (int k = 0; k < kGraniteOctaves; ++k, f *= 2.0)
    t += std::fabs(0.5 - noise(x * f, y * f, z * f, periodXYZ(context))) / f;
  finishShade(sample, context, layer, t);
}

} // namespace qx
