// Kinds 15 and 16: closed-form patterns of the displaced point, a squared sum
// of true sines and rings about the origin.
#include <cmath>

#include "shading/shader_kit.h"

namespace qx {

void shadeSineSum(SampleState &sample, ShadingContext &context, const ColorLayer &layer) {
  Point3 &p = sample.texturePoint;
  if (layer.turbulence != 0.0) displace(p, layer.turbulence, nullptr);
  const double s = std::sin(p.x) + std::sin(p.y) + std::sin(p.z);
  finishShade(sample, context, layer, s * s * 0.1111111111111111); // s^2 / 9, within 0..1
}

void shadeSphericalRings(SampleState &sample, ShadingContext &context, const ColorLayer &layer) {
  Point3 &p = sample.texturePoint;
  if (layer.turbulence != 0.0) displace(p, layer.turbulence, nullptr);
  finishShade(sample, context, layer, std::fmod(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 1.0));
}

} // namespace qx
