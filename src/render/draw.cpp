// Incremental drawing of a prepared texture into pixel maps: all at once with
// a progress callback, a number of rows per call, or strip by strip.
//
// Every sample is evaluated at world (x, y, 1.477) with normal (0, 0, 1) and
// its position in the picture; the loops count pixels in 32 bits so that no
// step or picture size can wrap a counter.

#include "render/caches.h"
#include "render/draw_sample.h"
#include "render/evaluate.h"
#include "render/pictures.h"
#include "render/pixmap.h"
#include "render/prepare.h"

#include "qx32100.h"

#include <cstdint>

namespace qx {
namespace {

// The host's progress callback, with or without its context pointer.
struct Progress {
  QX_ProgressProc plain;
  QXE_ProgressProcEx withContext;
  void *context;

  bool given() const { return plain || withContext; }
  // Whether the host asks to stop.
  bool stop(int16_t height, int16_t rowsDone, PixMap *map) const {
    if (withContext) return withContext(height, rowsDone, map, context) != 0;
    return plain(height, rowsDone, map) != 0;
  }
};

// Evaluates, in the texture's own sample state, the sample at (column, row)
// of a picture of width x height.
Rgba sampleAt(Texture *texture, double x, double y, int32_t column, int32_t row, int32_t width,
              int32_t height, Rgba working) {
  return sampleAt(texture, texture->sample, x, y, column, row, width, height, working);
}

int16_t drawWhole(Texture *texture, PixMap *map, int16_t step, int16_t interval,
                  const Progress &progress) {
  if (!texture || !map || !texture->sample.renderState || step < 1) return 0;
  RenderState *state = texture->sample.renderState;
  pixmapLock(map);
  map->useCaches = 0;
  setupWindow(texture, map->width, map->height, step);
  loadPictures(texture);
  state->stripTop = 0; // pictures are read at the picture's own rows
  convertSolidLayers(texture);
  const SampleState &s = texture->sample;
  const int32_t width = map->width, height = map->height;
  double y = s.originY;
  for (int32_t row = 0; row < height;) {
    double x = s.originX;
    for (int32_t column = 0; column < width; column += step) {
      putSample(map, step, column, row,
                sampleAt(texture, x, y, column, row, width, height, pixelColour(map, column, row)));
      x = x + s.stepX;
    }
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

} // namespace
} // namespace qx

using namespace qx;

extern "C" {

int16_t QX_DrawTexture(QX_Texture *texture, QX_PixMap *map, int16_t step, int16_t interval,
                       QX_ProgressProc progress) {
  return drawWhole(texture, map, step, interval, Progress{progress, nullptr, nullptr});
}

int16_t QXE_DrawTextureEx(QX_Texture *texture, QX_PixMap *map, int16_t step, int16_t interval,
                          QXE_ProgressProcEx progress, void *context) {
  return drawWhole(texture, map, step, interval, Progress{nullptr, progress, context});
}

int16_t QX_DrawTextureContinue(QX_Texture *texture, QX_PixMap *map, int16_t step, int16_t rows,
                               int16_t *lastRow) {
  if (!texture || !map || !texture->sample.renderState) return 0;
  RenderState *state = texture->sample.renderState;
  SampleState &s = texture->sample;
  if (!state->drawing) {
    if (step < 1) return 0;
    setupWindow(texture, map->width, map->height, step);
    state->nextY = s.originY;
    state->nextRow = 0;
    state->drawing = 1;
    loadPictures(texture);
    map->useCaches = map->cacheCount > 0 ? 1 : 0;
  }
  state->stripTop = 0;
  // The light preview goes to the holder's slot -3 only while that slot is
  // still the one the preparation found (the host may have freed its caches).
  PixMap *holder = state->cacheHolder;
  PixMap *preview =
      state->lightCache && holder->lightCache == state->lightCache ? state->lightCache : nullptr;
  if (rows > 0) convertSolidLayers(texture);
  const int32_t pixelStep = s.pixelStep, width = s.width, height = s.height;
  if (pixelStep < 1) { // the sample state was never set up for a drawing
    state->drawing = 0;
    return 0;
  }
  int32_t nextRow = state->nextRow;
  for (int16_t n = 0; n < rows; ++n) {
    state->nextX = s.originX;
    for (int32_t column = 0; column < width; column += pixelStep) {
      state->nextColumn = static_cast<int16_t>(column);
      const Rgba c = sampleAt(texture, state->nextX, state->nextY, column, nextRow, width, height,
                              pixelColour(map, column, nextRow));
      putSample(map, pixelStep, column, nextRow, c);
      if (pixelStep == 1 && preview)
        QX_DoLightSample(state->lightTexture, preview, static_cast<int16_t>(column),
                         static_cast<int16_t>(nextRow), state->nextX, state->nextY);
      state->nextX = state->nextX + s.stepX;
    }
    state->nextY = state->nextY + s.stepY;
    nextRow += pixelStep;
    if (nextRow >= height) {
      state->drawing = 0;
      if (holder->useCaches && pixelStep == 1) markCachesClean(texture, holder, preview);
      break;
    }
  }
  // A row past the 16-bit range is reported as the last one it can name.
  state->nextRow = static_cast<int16_t>(nextRow < INT16_MAX ? nextRow : INT16_MAX);
  if (lastRow) *lastRow = static_cast<int16_t>(nextRow - 1 < INT16_MAX ? nextRow - 1 : INT16_MAX);
  return state->drawing;
}

void QX_DrawTextureAbort(QX_Texture *texture) {
  if (texture && texture->sample.renderState) texture->sample.renderState->drawing = 0;
}

int16_t QX_DrawTextureStrip(QX_Texture *texture, QX_PixMap *strip, int16_t width, int16_t height,
                            int16_t index, int16_t *rect) {
  if (!texture || !strip || !texture->sample.renderState) return 0;
  // Every row of the picture must fit the strip.
  if (strip->width < width) return 0;
  RenderState *state = texture->sample.renderState;
  SampleState &s = texture->sample;
  if (!state->drawing) {
    setupWindow(texture, width, height, 1);
    state->drawing = 1;
    strip->useCaches = 0;
    state->sumRow = 0;
  }
  const int32_t h = strip->height;
  const int32_t top = h * index;
  state->stripTop = static_cast<int16_t>(top);
  // The picture maps hold the strip's rows of the pictures laid onto the
  // whole picture, which the samples read at row - stripTop.
  loadStripPictures(texture, width, height, top, h);
  if (top < height) convertSolidLayers(texture);
  // Each row's y is the sum that the whole drawing reaches there: strips in
  // order go on from the last one's sum, others sum again from the top.
  if (state->sumRow == 0 || top < state->sumRow) {
    state->sumRow = 0;
    state->sumY = s.originY;
  }
  for (; state->sumRow < top && state->sumRow < height; ++state->sumRow)
    state->sumY = state->sumY + s.stepY;
  for (int32_t i = 0; i < h && top + i < height; ++i) {
    const double y = state->sumY;
    double x = s.originX;
    for (int32_t column = 0; column < width; ++column) {
      const Rgba c = sampleAt(texture, x, y, column, top + i, width, height, ClearColor);
      setPixel(strip, column, i, c.r, c.g, c.b);
      x = x + s.stepX;
    }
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
    state->drawing = 0;
    return 0;
  }
  return 1;
}

} // extern "C"
