// Surface geometry, bump evaluation and lighting of a sample.
//
// Everything here reads the texture and writes only the sample state and the
// shading context it is given, so a texture may be lit on several threads at
// once, each with its own sample state and context.
#pragma once

#include "frame/kinds.h"
#include "frame/texture.h"
#include "render/pixmap.h"
#include "shading/shading_context.h"
#include "support/types.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace qx {

// The geometry types (GeometryType) are in frame/kinds.h.

// The viewer's position in world coordinates.
inline constexpr Point3 EyePoint{0.0, 0.0, 10.0};

// Divides v by its length and answers true. A vector whose length is zero or
// not a finite number has no direction: it is left as it is, answer false.
inline bool normalize(Point3 *v) {
  // The upright unit normal of every flat sample comes out of the division
  // as it went in.
  if (v->x == 0.0 && v->y == 0.0 && v->z == 1.0) return true;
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

// Whether a geometry type is the flat surface: every type but 1..4.
inline bool geometryIsFlat(int16_t type) {
  return type < kGeometryBevel || type > kGeometryFrame;
}

// 1 when the pixel (column, row) of the sample state lies inside the surface,
// 0 outside. Tilts the sample's normal and lowers shadingPoint.z inside the
// bevel; leaves the normal of unit length. Any type but 1..4 is flat.
int16_t surfaceGeometry(SampleState &s, int16_t type);
inline int16_t surfaceGeometry(Texture *texture, int16_t type) {
  return surfaceGeometry(texture->sample, type);
}

// The bump and lighting step on the composited colour: perturbs the normal by
// the bump layer, lights the colour in place, clamps r, g, b into 0..1 (a
// value that is not a number becomes 0) and sets a to 0. A texture without a
// work area is lit without its Bump Map picture.
void shadeSurface(const Texture *texture, SampleState &s, ShadingContext &context, Rgba *colour);

// Whether the lights light the texture as a tile, from one point, so that
// its opposite edges match: a bump Tiling of 1, or the periodic tile.
bool litAsTile(const Texture *texture);

// The matrices of the bump layer the sample is drawn through: those of the
// bump's periodic tile, or its own.
const MatrixPair &bumpMatrixOf(const SampleState &s);

// The bump shader of the bump layer's kind on the sample, with the shading
// point taken into the bump layer's space. Kinds 0 and 6 have none.
void perturbNormal(const Texture *texture, SampleState &s, ShadingContext &context);

// The tiling passes of the bump: a tiled bump's three shifted samples record
// their perturbations for the blend and the sample's normal is set back; the
// pass of the sample itself is set (the blend, or plain when the bump does not
// tile), its shading point the one the bump shader reads.
void bumpPasses(const Texture *texture, SampleState &s, ShadingContext &context);

// The normal of the bump and lighting step: the bump's tiling passes, the
// Bump Map picture and the bump shader perturb the sample's normal; the
// sample's layerColor becomes `colour`, the surface colour to light.
void bumpSurface(const Texture *texture, SampleState &s, ShadingContext &context,
                 const Rgba &colour);

// Replaces the sample's layerColor by its lit colour (ambient and lights;
// a = 0), not clamped, at the sample's normal.
void lightSurface(const Texture *texture, SampleState &s, ShadingContext &context);

// Perturbs the normal by the bump shader and replaces the sample's
// layerColor by its lit colour (ambient and lights; a = 0), not clamped.
void bumpAndLight(const Texture *texture, SampleState &s, ShadingContext &context);

// Adds the light of every light that is on, as seen from the lit point, to
// sum.
void addLights(const Texture *texture, const SampleState &s, RandomState &random, Rgba *sum);

// Adds the highlight of `light`: lk is the unit vector from the lit point
// toward the light, v the one toward the eye.
void specularTerm(const Texture *texture, const SampleState &s, const Point3 &lk, const Point3 &v,
                  const Light &light, Rgba *sum);
inline void specularTerm(const Texture *texture, const Point3 &lk, const Point3 &v,
                         const Light &light, Rgba *sum) {
  specularTerm(texture, texture->sample, lk, v, light, sum);
}

// Adds the diffuse light of `light`, lk as for specularTerm. A light with
// Randomness above 0 takes one draw from `random`.
void diffuseTerm(const Texture *texture, const SampleState &s, RandomState &random,
                 const Point3 &lk, const Light &light, Rgba *sum);

// Perturbs the normal by the brightness differences of the Bump Map picture
// around the sample's pixel; the picture is two pixels wider and higher than
// the drawing and `top` is the first row of the strip being drawn. Pixels
// outside the picture read as black.
void bumpFromPicture(const PixMap *picture, const Texture *texture, SampleState &s, int16_t top);
inline void bumpFromPicture(const PixMap *picture, Texture *texture, int16_t top) {
  bumpFromPicture(picture, texture, texture->sample, top);
}

// The light preview sample of QX_DoLightSample, worked out in s and the
// context: a flat mid-grey surface at world (x, y) lit by the texture's
// lights, written to pixel (column, row) of the map.
void lightPreviewSample(const Texture *texture, SampleState &s, ShadingContext &context,
                        PixMap *map, int16_t column, int16_t row, double x, double y);

} // namespace qx
