// Kind 20: random grain about 0.5, drawn anew at every evaluation from the
// shading context's generator.
#include "shading/shader_kit.h"
#include "support/rand.h"

namespace qx {

// The amplitude (Contrast, lowered by noise when Variance is set) goes
// through the tiling blend; the grain itself does not.
void shadeGrain(SampleState &sample, ShadingContext &context, const ColorLayer &layer) {
  const Point3 &p = sample.texturePoint;
  double c = layer.contrast;
  if (layer.variance > 0.0)
    c = c * (1.0 - layer.variance * noise(p.y, p.x, p.z, periodYXZ(context)));
  blendTileValue(context.tile, &c);
  colorMapGetColor(layer.colorMap, grainValue(context.random, c), &sample.layerColor);
}

} // namespace qx
