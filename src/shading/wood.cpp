// Wood: rings about the texture's z axis, their centre wobbled by table sines
// of the turbulent point.
#include <cmath>

#include "shading/shader_kit.h"

namespace qx {

void shadeWood(SampleState &sample, ShadingContext &context, const ColorLayer &layer) {
  const Point3 p = sample.texturePoint;
  const Point3 d = vectorTurbulence(p.x, p.y, p.z);
  const double V = layer.variance;
  const double w = V > 0.0 ? 1.0 - V * noise(p.y, p.x, p.z) : 1.0; // never periodic
  const double A = w * layer.turbulence;
  const double a = sineWave(A * (p.x + d.x));
  const double c = sineWave(A * (p.y + d.y));
  const double u = p.x + a, v = p.y + c;
  const double r = std::sqrt(u * u + v * v);
  finishShade(sample, context, layer, r - std::trunc(r));
}

} // namespace qx
