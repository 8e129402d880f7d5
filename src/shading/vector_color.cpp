// Kind 24: vector noise taken directly as a colour, opaque, with neither the
// tiling blend nor the colour map.
#include "shading/shader_kit.h"

namespace qx {

void shadeVectorColor(SampleState &sample, ShadingContext &context, const ColorLayer &) {
  const Point3 &p = sample.texturePoint;
  const Point3 v = vectorNoise(p.x, p.y, p.z, periodXYZ(context));
  sample.layerColor = {v.x, v.y, v.z, 1.0};
}

} // namespace qx
