// The serial drawings: loops over the drawing engine's set-up and sample rows.
//
// Every sample is evaluated at world (x, y, 1.477) with normal (0, 0, 1) and
// its position in the picture; the loops count pixels in 32 bits so that no
// step or picture size can wrap a counter.

#include "render/draw.h"

#include "render/draw_engine.h"
#include "render/lighting.h"

#include <cstdint>

namespace qx {

int16_t drawWhole(Texture *texture, PixMap *map, int16_t step, int16_t interval,
                  const Progress &progress, ShadingContext &context) {
  if (!texture || !map || !texture->sample.renderState || step < 1) return 0;
  setUpDrawing(texture, wholePicture(map, step, CacheUse::Off));
  SampleState &s = texture->sample;
  const int32_t width = map->width, height = map->height;
  const RowTarget target{.map = map, .width = width, .height = height};
  double y = s.originY;
  for (int32_t row = 0; row < height;) {
    drawSampleRow(texture, s, context, {row, y, 0, width, step}, target);
    y = y + s.stepY;
    row += step;
    // Rows done is a multiple of interval; of 0 only 0 is, so 0 never reports.
    if (progress.given() && interval != 0 && row % interval == 0 &&
        progress.stop(static_cast<int16_t>(height), static_cast<int16_t>(row), map))
      break;
    // A host that cleaned the texture up from its callback ends the drawing.
    if (!texture->sample.renderState) break;
  }
  pixmapUnlock(map);
  return 0;
}

int16_t drawContinued(Texture *texture, PixMap *map, int16_t step, int16_t rows, int16_t *lastRow,
                      ShadingContext &context) {
  if (!texture || !map || !texture->sample.renderState) return 0;
  RenderState *state = texture->sample.renderState;
  SampleState &s = texture->sample;
  // A call while idle starts a drawing; later calls keep its set-up.
  const bool start = !state->drawing;
  if (start && step < 1) return 0;
  PixMap *preview = setUpDrawing(texture, {.map = map,
                                           .caches = start ? CacheUse::IfAllocated : CacheUse::Keep,
                                           .window = start,
                                           .width = map->width,
                                           .height = map->height,
                                           .step = step,
                                           .pictures = start ? PictureUse::Whole : PictureUse::Keep,
                                           .convert = rows > 0});
  if (start) {
    state->nextY = s.originY;
    state->nextRow = 0;
    state->drawing = kDrawingIncremental;
  }
  const int32_t pixelStep = s.pixelStep, width = s.width, height = s.height;
  if (pixelStep < 1) { // the sample state was never set up for a drawing
    state->drawing = kDrawingIdle;
    return 0;
  }
  // The light preview goes to the holder's slot -3 only while that slot is
  // still the one the preparation found (the host may have freed its caches).
  Texture *lighting = state->lightTexture;
  const RowTarget target{
      .map = map,
      .width = width,
      .height = height,
      .preview = {lighting, preview ? &lighting->sample : nullptr, preview},
  };
  // The column of a row's last sample.
  const int16_t lastColumn =
      static_cast<int16_t>(width > 0 ? (width - 1) / pixelStep * pixelStep : 0);
  PixMap *holder = state->cacheHolder;
  int32_t nextRow = state->nextRow;
  for (int16_t n = 0; n < rows; ++n) {
    state->nextX =
        drawSampleRow(texture, s, context, {nextRow, state->nextY, 0, width, pixelStep}, target);
    if (width > 0) state->nextColumn = lastColumn;
    state->nextY = state->nextY + s.stepY;
    nextRow += pixelStep;
    if (nextRow >= height) {
      state->drawing = kDrawingIdle;
      if (holder->useCaches && pixelStep == 1) markCachesClean(texture, holder, preview);
      break;
    }
  }
  // A row past the 16-bit range is reported as the last one it can name.
  state->nextRow = static_cast<int16_t>(nextRow < INT16_MAX ? nextRow : INT16_MAX);
  if (lastRow) *lastRow = static_cast<int16_t>(nextRow - 1 < INT16_MAX ? nextRow - 1 : INT16_MAX);
  return state->drawing;
}

void abortDrawing(Texture *texture) {
  if (texture && texture->sample.renderState) texture->sample.renderState->drawing = kDrawingIdle;
}

int16_t drawStrip(Texture *texture, PixMap *strip, int16_t width, int16_t height, int16_t index,
                  int16_t *rect, ShadingContext &context) {
  if (!texture || !strip || !texture->sample.renderState) return 0;
  // Every row of the picture must fit the strip.
  if (strip->width < width) return 0;
  RenderState *state = texture->sample.renderState;
  SampleState &s = texture->sample;
  const bool start = !state->drawing;
  const int32_t h = strip->height;
  const int32_t top = h * index;
  // The picture maps hold the strip's rows of the pictures laid onto the
  // whole picture, which the samples read at row - stripTop.
  setUpDrawing(texture, {.map = strip,
                         .caches = start ? CacheUse::Off : CacheUse::Keep,
                         .window = start,
                         .width = width,
                         .height = height,
                         .step = 1,
                         .pictures = PictureUse::Strip,
                         .stripTop = top,
                         .stripRows = h,
                         .convert = top < height});
  if (start) {
    state->drawing = kDrawingIncremental;
    state->sumRow = 0;
  }
  // Each row's y is the sum that the whole drawing reaches there: strips in
  // order go on from the last one's sum, others sum again from the top.
  if (state->sumRow == 0 || top < state->sumRow) {
    state->sumRow = 0;
    state->sumY = s.originY;
  }
  for (; state->sumRow < top && state->sumRow < height; ++state->sumRow)
    state->sumY = state->sumY + s.stepY;
  // Strip samples start from opaque black, not from the strip's pixels.
  const RowTarget target{
      .map = strip, .width = width, .height = height, .top = top, .workingFromMap = false};
  for (int32_t i = 0; i < h && top + i < height; ++i) {
    const double y = state->sumY;
    drawSampleRow(texture, s, context, {top + i, y, 0, width, 1}, target);
    state->sumY = y + s.stepY;
    ++state->sumRow;
  }
  if (rect) {
    rect[0] = 0;
    rect[1] = static_cast<int16_t>(top);
    rect[2] = width;
    rect[3] = static_cast<int16_t>(top + h);
  }
  if (top + h >= height) {
    state->drawing = kDrawingIdle;
    return 0;
  }
  return 1;
}

} // namespace qx
