// The drawing exports. The serial drawings run in the calling thread's
// shading context; the drawing on many threads gives each of its threads a
// context of its own.
#include "api/thread_context.h"
#include "render/draw.h"
#include "render/draw_threads.h"

#include "qx32100.h"

using namespace qx;

// The exports pack the host's arguments into the library's own structures and leave the drawing to
// shared routines. A progress callback goes into one of two slots of Progress, depending on
// whether it takes a context. The three threaded forms all end in drawThreads and differ in what
// they add to the pixel map: nothing, a floating-point picture or a set of map planes.
static_assert(QXE_MAP_LIT == qx::kMapLit && QXE_MAP_ALBEDO == qx::kMapAlbedo &&
                  QXE_MAP_ALPHA == qx::kMapAlpha && QXE_MAP_NORMAL == qx::kMapNormal &&
                  QXE_MAP_HEIGHT == qx::kMapHeight && QXE_MAP_COUNT == qx::kMapCount,
              "the maps' numbers are the library's");
// The host's sample type is cast to the library's without translation, so both sets of numbers
// must agree.
static_assert(QXE_SAMPLES_UINT8 == qx::kSamplesUint8 && QXE_SAMPLES_UINT16 == qx::kSamplesUint16 &&
                  QXE_SAMPLES_FLOAT == qx::kSamplesFloat,
              "the sample types' numbers are the library's");

extern "C" {

int16_t QX_DrawTexture(QX_Texture *texture, QX_PixMap *map, int16_t step, int16_t interval,
                       QX_ProgressProc progress) {
  return drawWhole(texture, map, step, interval, Progress{progress, nullptr, nullptr},
                   callingThreadContext());
}

int16_t QXE_DrawTextureEx(QX_Texture *texture, QX_PixMap *map, int16_t step, int16_t interval,
                          QXE_ProgressProcEx progress, void *context) {
  return drawWhole(texture, map, step, interval, Progress{nullptr, progress, context},
                   callingThreadContext());
}

int16_t QX_DrawTextureContinue(QX_Texture *texture, QX_PixMap *map, int16_t step, int16_t rows,
                               int16_t *lastRow) {
  return drawContinued(texture, map, step, rows, lastRow, callingThreadContext());
}

void QX_DrawTextureAbort(QX_Texture *texture) {
  abortDrawing(texture);
}

int16_t QX_DrawTextureStrip(QX_Texture *texture, QX_PixMap *strip, int16_t width, int16_t height,
                            int16_t index, int16_t *rect) {
  return drawStrip(texture, strip, width, height, index, rect, callingThreadContext());
}

int16_t QXE_DrawTextureThreads(QX_Texture *texture, QX_PixMap *map, int16_t step, int16_t interval,
                               int32_t threads, QXE_ProgressProcEx progress, void *context) {
  return drawThreads(texture, map, step, interval, threads, FloatPicture{}, progress, context);
}

int16_t QXE_DrawTextureFloat(QX_Texture *texture, QX_PixMap *map, int16_t step, int16_t interval,
                             int32_t threads, void *pixels, int16_t format,
                             QXE_ProgressProcEx progress, void *context) {
  // Tested first because the map's width and height are read below.
  if (!texture || !map) return QX_ERR_NO_TEXTURE;
  if (!pixels || (format != QXE_PIXELS_FLOAT && format != QXE_PIXELS_DOUBLE))
    return QX_ERR_BAD_RANGE;
  // The host states no size for its pixels: the picture takes the map's width and height.
  return drawThreads(texture, map, step, interval, threads,
                     FloatPicture{pixels, format, map->width, map->height}, progress, context);
}

int16_t QXE_DrawTextureMaps(QX_Texture *texture, QX_PixMap *map, int16_t step, int16_t interval,
                            int32_t threads, const QXE_Maps *maps, QXE_ProgressProcEx progress,
                            void *context) {
  if (!texture || !map) return QX_ERR_NO_TEXTURE;
  if (!maps || maps->bandRows < 0) return QX_ERR_BAD_RANGE;
  MapRequest request;
  // The rows a plane is checked for: one band if bands are smaller than the map, otherwise the
  // whole height. For a map 100 rows high, a bandRows of 16 gives 16, while 0 or 200 gives 100.
  const int32_t rows =
      maps->bandRows > 0 && maps->bandRows < map->height ? maps->bandRows : map->height;
  // Every plane is checked before drawing starts, so one bad buffer refuses the whole call with
  // nothing drawn.
  for (int m = 0; m < kMapCount; ++m) {
    const QXE_MapBuffer &b = maps->buffers[m];
    // A plane without pixels is skipped, and its other fields are not looked at.
    if (!b.pixels) continue;
    const int bytes = sampleBytes(static_cast<int16_t>(b.samples));
    if (bytes == 0) return QX_ERR_BAD_RANGE;
    // The bytes of a row without padding, worked out in 64 bits: 100 pixels of 3 channels at 2
    // bytes each need 600. A rowBytes of 0 asks for just that.
    const int64_t packed = int64_t{map->width} * kMapChannels[m] * bytes;
    const int64_t rowBytes = b.rowBytes == 0 ? packed : b.rowBytes;
    // Rows may be padded but not overlap, so a negative stride or one below the packed size is
    // refused. Dividing the limit, rather than multiplying the stride, tests for overflow without
    // causing it.
    if (rowBytes < packed || rowBytes > INT64_MAX / (rows + 1)) return QX_ERR_BAD_RANGE;
    request.planes[m] = {b.pixels, static_cast<int16_t>(b.samples), rowBytes};
  }
  // The host's own bandRows is passed on, not the value limited to the map's height above.
  request.bandRows = maps->bandRows;
  request.band = maps->band;
  request.bandContext = maps->bandContext;
  // The request lives in this call's frame, so its address is good only until drawThreads returns.
  return drawThreads(texture, map, step, interval, threads, FloatPicture{}, progress, context,
                     &request);
}

} // extern "C"
