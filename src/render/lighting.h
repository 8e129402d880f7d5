// Surface geometry, bump evaluation and lighting of a sample.
#pragma once

#include "frame/texture.h"
#include "support/types.h"

#include <cstdint>

namespace qx {

// Geometry types.
enum GeometryType : int16_t {
  kGeometryFlat = 0,
  kGeometryBevel = 1,
  kGeometryRounded = 2,
  kGeometrySideWalls = 3,
  kGeometryFrame = 4,
};

// 1 when the pixel (column, row) of the sample state lies inside the surface,
// 0 outside. Tilts the sample's normal and lowers shadingPoint.z inside the
// bevel; leaves the normal of unit length.
int16_t surfaceGeometry(Texture *texture, int16_t type);

// The bump and lighting step on the composited colour: perturbs the normal by
// the bump layer, lights the colour in place, clamps r, g, b and sets a to 0.
void shadeSurface(Texture *texture, Rgba *colour);

// Perturbs the normal by the bump shader and replaces the sample's
// layerColor by its lit colour.
void bumpAndLight(Texture *texture);

} // namespace qx
