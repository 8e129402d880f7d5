// Material maps: what a drawing writes beside the lit colour of each sample
// when the host asks for it. The lit colour with its alpha, the albedo (the
// composited layer colour before lighting and geometry), the alpha (the
// surface's coverage times the composited opacity), the shading normal in
// the picture's tangent space and the height of the surface.
#pragma once

#include "frame/texture.h"
#include "render/pixmap.h"
#include "support/types.h"

#include <cstdint>

namespace qx {

struct ReliefField;

enum MapKind : int16_t {
  kMapLit = 0,    // r, g, b as the pixel map receives them; a the alpha map's value
  kMapAlbedo = 1, // r, g, b, a
  kMapAlpha = 2,  // one value
  kMapNormal = 3, // x, y, z
  kMapHeight = 4, // one value
  kMapCount = 5,
};

// Values per pixel of each map.
inline constexpr int kMapChannels[kMapCount] = {4, 4, 1, 3, 1};

enum MapSamples : int16_t {
  kSamplesUint8 = 1,
  kSamplesUint16 = 2,
  kSamplesFloat = 3,
};

// One map's host buffer: rows of width pixels of kMapChannels values, each
// value of the sample type; null pixels: the map is not drawn.
struct MapPlane {
  void *pixels = nullptr;
  int16_t samples = kSamplesFloat;
  int64_t rowBytes = 0;
};

// How the normal map is written: its slopes scaled by strength
// (n -> normalize(k nx, k ny, nz)), and y up the picture (the OpenGL
// convention) or down it (DirectX).
struct NormalStyle {
  double strength = 1.0;
  bool yDown = false;
};

// The maps a drawing writes, for picture rows top .. top + rows - 1. With a
// relief field the height map is not written here: its values are kept in
// the field, to be written once the relief is integrated.
struct MapTarget {
  MapPlane planes[kMapCount];
  int32_t width = 0;
  int32_t top = 0, rows = 0;
  NormalStyle style;
  ReliefField *relief = nullptr;
};

// What a host asks of a drawing of maps: its buffers hold bandRows rows (the
// whole picture when 0), each band handed over to `band` on the calling
// thread once it is drawn, top band first; a non-zero answer stops the
// drawing.
struct MapRequest {
  MapPlane planes[kMapCount];
  int32_t bandRows = 0;
  int16_t (*band)(void *context, int32_t firstRow, int32_t rows) = nullptr;
  void *bandContext = nullptr;
  // The drawing of a relief alone, for the height map of a drawing in bands:
  // no planes, the whole picture's slopes and base heights kept here and
  // integrated once drawn.
  ReliefField *reliefOnly = nullptr;
};

// Bytes of one value of the sample type; 0 for none.
int sampleBytes(int16_t samples);

// What the evaluation of one sample leaves for the maps beside its colour.
struct SampleMaps {
  Rgba albedo{0.0, 0.0, 0.0, 1.0};
  int16_t inside = 1;
  Point3 normal{0.0, 0.0, 1.0};         // world normal after geometry and bump
  Point3 geometryNormal{0.0, 0.0, 1.0}; // world normal after geometry, before the bump
  double height = 1.0;
};

// The height of the surface at the sample: 1 on the top face, lowered as the
// geometry lowers the point (z0 is the point's z before the geometry), in
// units of the bevel's width, down to 0; times the brightness of the Bump Map
// picture at the sample when the bump layer reads one.
double surfaceHeight(const Texture *texture, const SampleState &s, double z0);

// Writes the sample (its pixel, or the step x step block it stands for) to
// every map of the target: integer samples of the colour maps as the pixel
// map cuts them (the integer part of value x 255), of the others the value
// clamped to 0..1 and rounded to the nearest step; the normal as
// ((x + 1) / 2, (y + 1) / 2, (z + 1) / 2) in integer samples, with y turned
// to point up the picture (down it under the DirectX style), the normal's
// slopes scaled by the style's strength.
void writeMaps(const MapTarget &target, int32_t step, int32_t column, int32_t row, int32_t height,
               const Rgba &lit, const SampleMaps &maps);

// Writes the height map of rows top .. top + rows - 1 of the target from the
// relief field's heights (the base with the relief added), quantised once.
void writeReliefHeights(const MapTarget &target, const ReliefField &field);

} // namespace qx
