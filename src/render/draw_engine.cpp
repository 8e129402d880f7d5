// The set-up of a drawing and the drawing of one row of samples.

#include "render/draw_engine.h"

#include "render/evaluate_run.h"
#include "render/lighting.h"
#include "render/pictures.h"

#include "qx32100.h"

#include <algorithm>

namespace qx {
namespace {

// The map's pixel at (column, row) as a working colour of alpha 1.
Rgba pixelColour(const PixMap *map, int32_t column, int32_t row) {
  // Alpha is set here because getPixel fills in only r, g and b.
  Rgba c{0.0, 0.0, 0.0, 1.0};
  getPixel(map, column, row, &c.r, &c.g, &c.b);
  return c;
}

// Writes a sample to its pixel, or to the step x step block it stands for.
void putSample(PixMap *map, int32_t step, int32_t column, int32_t row, const Rgba &c) {
  if (step == 1)
    setPixel(map, column, row, c.r, c.g, c.b);
  else
    fillBlock(map, step, column, row, c.r, c.g, c.b);
}

// Stores the four values of c in each pixel of the block whose top left is (column, row),
// converting them to T without clamping. The row counts from the top of the picture, not of a
// strip.
template <typename T>
void fillValues(T *pixels, int32_t width, int32_t height, int32_t step, int32_t column, int32_t row,
                const Rgba &c) {
  // Blocks at the right and bottom edges are cut to the picture: with width 10 and step 4, the
  // sample at column 8 fills columns 8 and 9 only.
  const int32_t right = std::min(column + step, width), bottom = std::min(row + step, height);
  for (int32_t j = row; j < bottom; ++j)
    for (int32_t i = column; i < right; ++i) {
      // The index is widened to 64 bits before the multiplication, so a large picture does not
      // overflow it. At width 10, pixel (3, 2) starts at value (2 * 10 + 3) * 4 = 92.
      T *p = pixels + (static_cast<int64_t>(j) * width + i) * 4;
      p[0] = static_cast<T>(c.r);
      p[1] = static_cast<T>(c.g);
      p[2] = static_cast<T>(c.b);
      p[3] = static_cast<T>(c.a);
    }
}

// Every format other than QXE_PIXELS_FLOAT is written as double, so the buffer must have room for
// doubles in that case.
void putValues(const FloatPicture &out, int32_t step, int32_t column, int32_t row, const Rgba &c) {
  if (out.format == QXE_PIXELS_FLOAT)
    fillValues(static_cast<float *>(out.pixels), out.width, out.height, step, column, row, c);
  else
    fillValues(static_cast<double *>(out.pixels), out.width, out.height, step, column, row, c);
}

} // namespace

PixMap *setUpDrawing(Texture *texture, const DrawSetup &setup) {
  RenderState *state = texture->sample.renderState;
  PixMap *map = setup.map;
  if (setup.lock) pixmapLock(map);
  if (setup.caches == CacheUse::Off) map->useCaches = 0;
  // CacheUse::Keep matches neither test and leaves the flag as the map had it.
  if (setup.caches == CacheUse::IfAllocated) map->useCaches = map->cacheCount > 0 ? 1 : 0;
  if (setup.window) setupWindow(texture, setup.width, setup.height, setup.step);
  if (setup.pictures == PictureUse::Whole) loadPictures(texture);
  if (setup.pictures == PictureUse::Strip)
    loadStripPictures(texture, setup.width, setup.height, setup.stripTop, setup.stripRows);
  // Pictures are read at row - stripTop: a strip's picture maps hold its rows.
  state->stripTop = static_cast<int16_t>(setup.stripTop);
  if (setup.convert) convertSolidLayers(texture);
  const PixMap *holder = state->cacheHolder;
  // The holder is looked at only when the state has a preview slot; comparing the pointers then
  // rejects a slot that the holder has since dropped or replaced.
  return state->lightCache && holder->lightCache == state->lightCache ? state->lightCache : nullptr;
}

namespace {

// The samples of a row one at a time.
double drawSingly(const Texture *texture, SampleState &s, ShadingContext &context,
                  const SampleRow &row, const RowTarget &target, double x) {
  // Only the pixel map is addressed relative to target.top: picture row 130 of a strip with top
  // 128 goes to map row 2. v, the values and the material maps take the picture row.
  const int32_t step = row.step, mapRow = row.row - target.top;
  const double v = static_cast<double>(row.row) / target.height;
  // At a larger step a sample stands for a block, so the preview slot is left alone.
  const bool preview = step == 1 && target.preview.slot;
  for (int32_t column = row.first; column < row.end; column += step) {
    // The map's pixel has to be read before putSample overwrites it, since the layers may
    // composite over it.
    Rgba c = target.workingFromMap ? pixelColour(target.map, column, mapRow) : ClearColor;
    s.column = static_cast<int16_t>(column);
    s.row = static_cast<int16_t>(row.row);
    SampleMaps maps;
    evaluateSample(texture, s, context, Point3{x, row.y, kSampleZ}, kSampleNormal,
                   static_cast<double>(column) / target.width, v, &c, target.maps ? &maps : nullptr,
                   target.mapsContext);
    putSample(target.map, step, column, mapRow, c);
    if (target.maps) writeMaps(*target.maps, step, column, row.row, target.height, c, maps);
    if (target.values.pixels) putValues(target.values, step, column, row.row, c);
    if (preview)
      lightPreviewSample(target.preview.lighting, *target.preview.sample, context,
                         target.preview.slot, static_cast<int16_t>(column),
                         static_cast<int16_t>(row.row), x, row.y);
    // x grows by addition, as in drawInRuns: first + n * stepX could round differently, and the
    // two ways of drawing a row would no longer evaluate the same points.
    x = x + s.stepX;
  }
  return x;
}

// The samples of a row in runs of up to kSampleRun.
double drawInRuns(const Texture *texture, SampleState &s, ShadingContext &context,
                  const SampleRow &row, const RowTarget &target, double x) {
  const int32_t step = row.step, mapRow = row.row - target.top;
  const bool preview = step == 1 && target.preview.slot;
  SampleRun run;
  SampleMaps maps[kSampleRun];
  // The run borrows this local array, whose entry i belongs to sample i of the current run.
  if (target.maps) run.maps = maps, run.mapsContext = target.mapsContext;
  run.row = static_cast<int16_t>(row.row);
  run.y = row.y;
  run.z = kSampleZ;
  run.v = static_cast<double>(row.row) / target.height;
  // The map's pixels are read only when a layer composites over them.
  const bool fromMap = target.workingFromMap && !runReplacesWorking(texture);
  // The inner loop advances column, so each pass takes up where the last run ended; the row's last
  // run may be shorter than kSampleRun.
  for (int32_t column = row.first; column < row.end;) {
    run.n = 0;
    // The whole run reads its starting colours before any of its samples is written. This matches
    // drawSingly, because a sample's block ends before the next sample's column.
    for (; column < row.end && run.n < kSampleRun; column += step, ++run.n) {
      run.column[run.n] = static_cast<int16_t>(column);
      run.x[run.n] = x;
      run.u[run.n] = static_cast<double>(column) / target.width;
      run.colour[run.n] = fromMap ? pixelColour(target.map, column, mapRow) : ClearColor;
      x = x + s.stepX;
    }
    // Takes the starting colours in run.colour and leaves the finished ones in their place.
    evaluateRun(texture, s, context, run);
    for (int i = 0; i < run.n; ++i) {
      const Rgba &c = run.colour[i];
      putSample(target.map, step, run.column[i], mapRow, c);
      if (target.values.pixels) putValues(target.values, step, run.column[i], row.row, c);
      if (target.maps)
        writeMaps(*target.maps, step, run.column[i], row.row, target.height, c, maps[i]);
      if (preview)
        lightPreviewSample(target.preview.lighting, *target.preview.sample, context,
                           target.preview.slot, run.column[i], static_cast<int16_t>(row.row),
                           run.x[i], row.y);
    }
  }
  return x;
}

} // namespace

double drawSampleRow(const Texture *texture, SampleState &s, ShadingContext &context,
                     const SampleRow &row, const RowTarget &target) {
  double x = s.originX;
  // Walks x to the first column by the same additions a full row would make: with first 8 and step
  // 4, stepX is added twice.
  for (int32_t column = 0; column < row.first; column += row.step) x = x + s.stepX;
  const bool preview = row.step == 1 && target.preview.slot;
  // The choice depends on the preview too, because drawInRuns lights it after a whole run is
  // evaluated, while drawSingly alternates the two in the same context.
  if (evaluatesInRuns(texture, preview)) return drawInRuns(texture, s, context, row, target, x);
  return drawSingly(texture, s, context, row, target, x);
}

void markCachesClean(const Texture *texture, PixMap *holder, bool previewDrawn) {
  const int16_t layers = evaluatedLayers(texture);
  // Bounded by the slots as well as the layers, since the holder may have fewer slots. A layer out
  // of view keeps its dirty mark, as this drawing did not fill its slot.
  for (int16_t i = 0; i < layers && i < holder->cacheCount; ++i)
    if (layerInView(texture, i)) holder->dirty[i] = 0;
  if (previewDrawn) holder->lightDirty = 0;
}

} // namespace qx
