// What every drawing does per sample: the evaluation of one pixel at its
// world point and picture position, the working colour read from the map,
// and the result written to the pixel or to the block it stands for.
#pragma once

#include "render/evaluate.h"
#include "render/pixmap.h"

#include <cstdint>

namespace qx {

// World z of every drawn sample.
inline constexpr double kSampleZ = 1.477;
inline constexpr Point3 kSampleNormal{0.0, 0.0, 1.0};

// Evaluates, in the sample state s, the sample at (column, row) of a picture
// of width x height.
inline Rgba sampleAt(Texture *texture, SampleState &s, double x, double y, int32_t column,
                     int32_t row, int32_t width, int32_t height, Rgba working) {
  s.column = static_cast<int16_t>(column);
  s.row = static_cast<int16_t>(row);
  evaluateSample(texture, s, Point3{x, y, kSampleZ}, kSampleNormal,
                 static_cast<double>(column) / width, static_cast<double>(row) / height, &working);
  return working;
}

// The map's pixel at (column, row) as a working colour of alpha 1.
inline Rgba pixelColour(const PixMap *map, int32_t column, int32_t row) {
  Rgba c{0.0, 0.0, 0.0, 1.0};
  getPixel(map, column, row, &c.r, &c.g, &c.b);
  return c;
}

// Writes a sample to its pixel, or to the step x step block it stands for.
inline void putSample(PixMap *map, int32_t step, int32_t column, int32_t row, const Rgba &c) {
  if (step == 1)
    setPixel(map, column, row, c.r, c.g, c.b);
  else
    fillBlock(map, step, column, row, c.r, c.g, c.b);
}

// Marks clean, after a complete drawing at step 1, the slots that the
// drawing filled: those of the layers in view, and the light preview's.
inline void markCachesClean(Texture *texture, PixMap *holder, bool previewDrawn) {
  const int16_t layers = evaluatedLayers(texture);
  for (int16_t i = 0; i < layers && i < holder->cacheCount; ++i)
    if (layerInView(texture, i)) holder->dirty[i] = 0;
  if (previewDrawn) holder->lightDirty = 0;
}

} // namespace qx
