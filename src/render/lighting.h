// Surface geometry, bump evaluation and lighting of a sample.
//
// Everything here reads the texture and writes only the texture's sample
// state (and the calling thread's tiling and random state), so textures may
// be lit on several threads at once.
#pragma once

#include "frame/texture.h"
#include "render/pixmap.h"
#include "support/types.h"

#include <cfloat>
#include <cmath>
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

// The viewer's position in world coordinates.
inline constexpr Point3 EyePoint{0.0, 0.0, 10.0};

// Divides v by its length and answers true. A vector whose length is zero or
// not a finite number has no direction: it is left as it is, answer false.
inline bool normalize(Point3 *v) {
  double length = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
  if (!(length > 0.0 && length <= DBL_MAX)) return false;
  v->x /= length;
  v->y /= length;
  v->z /= length;
  return true;
}

// c limited to 0..1; a value that is not a number gives 0.
inline double clampUnit(double c) {
  return c > 0.0 ? (c < 1.0 ? c : 1.0) : 0.0;
}

// 1 when the pixel (column, row) of the sample state lies inside the surface,
// 0 outside. Tilts the sample's normal and lowers shadingPoint.z inside the
// bevel; leaves the normal of unit length. Any type but 1..4 is flat.
int16_t surfaceGeometry(Texture *texture, int16_t type);

// The bump and lighting step on the composited colour: perturbs the normal by
// the bump layer, lights the colour in place, clamps r, g, b into 0..1 (a
// value that is not a number becomes 0) and sets a to 0. A texture without a
// work area is lit without its Bump Map picture.
void shadeSurface(Texture *texture, Rgba *colour);

// Perturbs the normal by the bump shader and replaces the sample's
// layerColor by its lit colour (ambient and lights; a = 0), not clamped.
void bumpAndLight(Texture *texture);

// Adds the light of every light that is on, as seen from the lit point, to
// sum.
void addLights(const Texture *texture, Rgba *sum);

// Adds the highlight of `light`: lk is the unit vector from the lit point
// toward the light, v the one toward the eye.
void specularTerm(const Texture *texture, const Point3 &lk, const Point3 &v, const Light &light,
                  Rgba *sum);

// Adds the diffuse light of `light`, lk as for specularTerm. A light with
// Randomness above 0 takes one draw from the calling thread's rand.
void diffuseTerm(const Texture *texture, const Point3 &lk, const Light &light, Rgba *sum);

// Perturbs the normal by the brightness differences of the Bump Map picture
// around the sample's pixel; the picture is two pixels wider and higher than
// the drawing and `top` is the first row of the strip being drawn. Pixels
// outside the picture read as black.
void bumpFromPicture(const PixMap *picture, Texture *texture, int16_t top);

} // namespace qx
