// Clouds and Spots: plain noise, Clouds at a turbulently displaced point.
#include "shading/shader_kit.h"

namespace qx {

void shadeClouds(SampleState &sample, ShadingContext &context, const ColorLayer &layer) {
  Point3 &p = sample.texturePoint;
  const double T = layer.turbulence, V = layer.variance;
  const LatticeBasis *P = periodXYZ(context);
  // The amount is computed from the point before it moves. Swapping x and y in the noise call
  // requires the yxz lattice. With T = 2, V = 0.5 and noise 0.5 the amount is 1.5.
  if (T != 0.0)
    displace(p, V > 0.0 ? T * (1.0 - V * noise(p.y, p.x, p.z, periodYXZ(context))) : T, P);
  finishShade(sample, context, layer, noise(p.x, p.y, p.z, P));
}

void shadeSpots(SampleState &sample, ShadingContext &context, const ColorLayer &layer) {
  const Point3 &p = sample.texturePoint;
  finishShade(sample, context, layer, noise(p.x, p.y, p.z, periodXYZ(context)));
}

} // namespace qx
