// Kind 18: the cosine lobes over the texture's x-y plane, combined by the wash
// type.
#include "frame/kinds.h"
#include "shading/cosine_lobes.h"
#include "shading/shader_kit.h"

namespace qx {

// Bias from the Turbulence, gain from the Variance. Wash type 1 adds the
// lobes, 2 sets them against each other about 0.5, any other gives 0.
void shadeLobes(SampleState &sample, ShadingContext &context, const ColorLayer &layer) {
  const Point3 &p = sample.texturePoint;
  const Lobes l = cosineLobes(p.x, p.y, layer.turbulence, layer.variance);
  double t = 0.0;
  if (layer.washType == kLobesAdded)
    t = l.a + l.b;
  else if (layer.washType == kLobesOpposed)
    t = 0.5 + l.a / 2.0 - l.b / 2.0;
  finishShade(sample, context, layer, t);
}

} // namespace qx
