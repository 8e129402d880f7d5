// Kinds 17 and 19: the ridged multifractal, and noise raised to a power.
#include <cmath>

#include "shading/ridged_multifractal.h"
#include "shading/shader_kit.h"

namespace qx {

// Offset from the Turbulence, gain from five times the Contrast.
void shadeRidged(SampleState &sample, ShadingContext &context, const ColorLayer &layer) {
  const Point3 p = sample.texturePoint;
  finishShade(sample, context, layer,
              ridgedMultifractal(p.x, p.y, p.z, 1.0, 2.0, 10, layer.turbulence,
                                 5.0 * layer.contrast, periodXYZ(context)));
}

void shadePoweredNoise(SampleState &sample, ShadingContext &context, const ColorLayer &layer) {
  Point3 &p = sample.texturePoint;
  const LatticeBasis *P = periodXYZ(context);
  if (layer.turbulence != 0.0) displace(p, layer.turbulence, P);
  finishShade(sample, context, layer, std::pow(noise(p.x, p.y, p.z, P), 5.0 * layer.contrast));
}

} // namespace qx
