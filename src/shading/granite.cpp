// Granite: six octaves of noise folded about 0.5.
#include <cmath>

#include "shading/shader_kit.h"

namespace qx {

void shadeGranite(SampleState &sample, ShadingContext &context, const ColorLayer &layer) {
  const Point3 p = sample.texturePoint;
  finishShade(sample, context, layer, graniteNoise(p.x, p.y, p.z, periodXYZ(context)));
}

} // namespace qx
