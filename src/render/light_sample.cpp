// The light preview sample: a flat mid-grey surface lit by the texture's
// lights and written to one pixel.

#include "render/lighting.h"

#include "shading/tile_pass.h"

#include "qx32100.h"

using namespace qx;

extern "C" {

// Needs no work area: the preview's texture is a private copy of the
// lighting that is never prepared itself.
int16_t QX_DoLightSample(QX_Texture *texture, QX_PixMap *map, int16_t column, int16_t row, double x,
                         double y) {
  if (!texture || !map) return 0;
  SampleState &s = texture->sample;
  s.column = column;
  s.row = row;
  s.shadingPoint = {x, y, 1.477};
  s.normal = {0.0, 0.0, 1.0};
  s.layerColor = {0.5, 0.5, 0.5, 1.0};
  // No tiling: a bump shader must not blend with samples another evaluation
  // recorded.
  setTilePass({s.originX, s.originY, column, row, s.width, s.height}, s.shadingPoint, TilePlain);
  bumpAndLight(texture);
  setPixel(map, column, row, clampUnit(s.layerColor.r), clampUnit(s.layerColor.g),
           clampUnit(s.layerColor.b));
  return 0;
}

} // extern "C"
