// The drawing engine: what every drawing of a prepared texture shares. A
// drawing is set up once per call (setUpDrawing) and then draws its sample
// rows with drawSampleRow, the one place where a drawing evaluates samples
// and writes them. The whole, continued, strip and threaded drawings are
// loops over the two, so that each walks a row the same way: x starts at
// originX and grows by stepX per sample, which makes their pictures the same.
#pragma once

#include "render/evaluate.h"
#include "render/maps.h"
#include "render/pixmap.h"
#include "render/prepare.h"
#include "shading/shading_context.h"

#include <cstdint>

namespace qx {

// World z and normal of every drawn sample.
inline constexpr double kSampleZ = 1.477;
inline constexpr Point3 kSampleNormal{0.0, 0.0, 1.0};

// What becomes of the caching flag of the map drawn into.
enum class CacheUse : int8_t {
  Keep,        // left as it is
  Off,         // no layer caches take part
  IfAllocated, // the caches take part when the map has slots
};

// Which pictures the set-up loads.
enum class PictureUse : int8_t {
  Keep,  // none: those loaded by an earlier call serve
  Whole, // every picture onto its whole map
  Strip, // the rows of a strip: stripRows rows from stripTop of a width x height picture
};

// The set-up of one drawing call; each drawing asks for its part. The steps
// run in the order of the fields.
struct DrawSetup {
  PixMap *map = nullptr;            // the map drawn into
  bool lock = false;                // lock the map; the drawing unlocks it when it ends
  CacheUse caches = CacheUse::Keep; // the map's useCaches
  bool window = false;              // set the picture window of width x height at step
  int16_t width = 0, height = 0;    // the picture
  int16_t step = 1;                 // pixel step
  PictureUse pictures = PictureUse::Keep;
  int32_t stripTop = 0;  // first picture row of the strip drawn; 0 for the other drawings
  int32_t stripRows = 0; // rows of the strip
  bool convert = false;  // convert the Solid Color layers: the call draws samples
};

// The set-up of a drawing of the map's whole picture in one call: the map
// locked, the window of its size at step, every picture, the conversion.
inline DrawSetup wholePicture(PixMap *map, int16_t step, CacheUse caches) {
  return {.map = map,
          .lock = true,
          .caches = caches,
          .window = true,
          .width = map->width,
          .height = map->height,
          .step = step,
          .pictures = PictureUse::Whole,
          .convert = true};
}

// Sets a drawing of a prepared texture up; answers the light preview slot
// (slot -3 of the cache holder) that its samples may draw into at step 1:
// the one the preparation found, while the holder still has it, else null.
PixMap *setUpDrawing(Texture *texture, const DrawSetup &setup);

// The light preview drawn beside every sample of a drawing at step 1.
struct LightPreview {
  const Texture *lighting = nullptr; // the work area's private copy of the lighting
  SampleState *sample = nullptr;     // the sample state the preview is worked out in
  PixMap *slot = nullptr;            // the preview slot; null: no preview
};

// Values beside the pixel map: four per pixel (r, g, b, a), row by row.
struct FloatPicture {
  void *pixels = nullptr; // null: none
  int16_t format = 0;     // QXE_PIXELS_FLOAT or QXE_PIXELS_DOUBLE
  int32_t width = 0, height = 0;
};

// Where the samples of a drawing go and what they start from.
struct RowTarget {
  PixMap *map = nullptr;         // receives each sample: its pixel, or the step x step block
  int32_t width = 0, height = 0; // the picture: a sample's u, v are column / width, row / height
  int32_t top = 0;               // the picture row that the map's row 0 holds (a strip's top)
  bool workingFromMap = true;    // a sample starts from the map's pixel, else from opaque black
  FloatPicture values{};
  LightPreview preview{};
  const MapTarget *maps = nullptr;       // the material maps; null: none
  ShadingContext *mapsContext = nullptr; // where the maps' bump of an unlit surface is worked out
};

// One row of samples: picture row `row` at world y, columns first, first +
// step, ... below end (first a multiple of step).
struct SampleRow {
  int32_t row;
  double y;
  int32_t first, end, step;
};

// Evaluates and writes the samples of a row in the sample state s (set up
// for the drawing) and the shading context. A sample's world x is originX
// plus stepX once for every sample to its left, summed in column order from
// column 0. Answers the world x that follows the row's last sample.
double drawSampleRow(const Texture *texture, SampleState &s, ShadingContext &context,
                     const SampleRow &row, const RowTarget &target);

// Marks clean, after a complete drawing at step 1, the slots that the
// drawing filled: those of the layers in view, and the light preview's.
void markCachesClean(const Texture *texture, PixMap *holder, bool previewDrawn);

} // namespace qx
