// The serial drawings of a prepared texture into pixel maps: all at once with
// a progress callback, a number of rows per call, or strip by strip. Each
// runs in the shading context it is given.
#pragma once

#include "frame/texture.h"
#include "render/pixmap.h"
#include "shading/shading_context.h"

#include "qx32100.h"

#include <cstdint>

namespace qx {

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

// QX_DrawTexture: the whole picture, reporting progress after every sample
// row whose end is a multiple of interval. Answers 0.
int16_t drawWhole(Texture *texture, PixMap *map, int16_t step, int16_t interval,
                  const Progress &progress, ShadingContext &context);

// QX_DrawTextureContinue: up to `rows` sample rows of the continued drawing,
// started by the first call. Answers 1 while rows remain.
int16_t drawContinued(Texture *texture, PixMap *map, int16_t step, int16_t rows, int16_t *lastRow,
                      ShadingContext &context);

// QX_DrawTextureAbort: ends the continued or strip drawing in progress.
void abortDrawing(Texture *texture);

// QX_DrawTextureStrip: strip `index` of a width x height picture into the
// strip map. Answers 1 while rows remain after it.
int16_t drawStrip(Texture *texture, PixMap *strip, int16_t width, int16_t height, int16_t index,
                  int16_t *rect, ShadingContext &context);

} // namespace qx
