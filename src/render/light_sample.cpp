// The light preview sample: a flat mid-grey surface lit by the texture's
// lights and written to one pixel.

#include "render/lighting.h"

namespace qx {

void lightPreviewSample(const Texture *texture, SampleState &s, ShadingContext &context,
                        PixMap *map, int16_t column, int16_t row, double x, double y) {
  s.column = column;
  s.row = row;
  s.shadingPoint = {x, y, 1.477};
  s.normal = {0.0, 0.0, 1.0};
  s.layerColor = {0.5, 0.5, 0.5, 1.0};
  // No tiling: a bump shader must not blend with samples another evaluation
  // recorded.
  setTilePass(context.tile, {s.originX, s.originY, column, row, s.width, s.height}, s.shadingPoint,
              TilePlain);
  bumpAndLight(texture, s, context);
  setPixel(map, column, row, clampUnit(s.layerColor.r), clampUnit(s.layerColor.g),
           clampUnit(s.layerColor.b));
}

} // namespace qx
