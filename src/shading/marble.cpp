// Marble: a triangle wave along z bent by turbulence; the marble types
// multiply in a sine wave along x and a triangle wave along y.
#include "frame/kinds.h"
#include "shading/shader_kit.h"

namespace qx {

void shadeMarble(SampleState &sample, ShadingContext &context, const ColorLayer &layer) {
  const Point3 p = sample.texturePoint;
  const double V = layer.variance;
  const LatticeBasis *P = periodXYZ(context);
  const double w = V != 0.0 ? 1.0 - V * noise(p.x, p.y, p.z, P) : 1.0;
  const double A = w * layer.turbulence;
  double t = triangleWave(p.z + A * turbulence(p.z, p.y, p.x, periodZYX(context)));
  if (layer.variation >= kMarbleCloudyStreaks)
    t = t * sineWave(p.x + A * turbulence(p.x, p.y, p.z, P));
  if (layer.variation >= kMarbleWhispySplotches)
    t = t * triangleWave(p.y + A * turbulence(p.y, p.x, p.z, periodYXZ(context)));
  finishShade(sample, context, layer, t);
}

} // namespace qx
