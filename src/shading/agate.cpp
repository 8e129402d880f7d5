// Agate: a table sine of turbulence and depth, softened by a power curve.
#include <cmath>

#include "shading/shader_kit.h"

namespace qx {

void shadeAgate(SampleState &sample, ShadingContext &context, const ColorLayer &layer) {
  const Point3 p = sample.texturePoint;
  const LatticeBasis *P = periodXYZ(context);
  double a = turbulence(p.x, p.y, p.z, P);
  if (layer.variance > 0.0) a = a * (1.0 - layer.variance * noise(p.x, p.y, p.z, P));
  const double s = sineWave(1.3 * a + 1.1 * p.z);
  finishShade(sample, context, layer, std::pow((s + 1.0) * 0.5, 0.77));
}

} // namespace qx
