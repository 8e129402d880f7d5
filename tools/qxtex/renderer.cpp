/*
 * Draws a texture into a pixel map and hands the rows to a sink from top to bottom. With stripRows
 * at zero or below, renderTexture draws the whole picture first and writes it afterwards, as 8-bit
 * rows from the map or as 16-bit rows made from a float buffer. With a positive stripRows it draws
 * and hands on one strip after another in a single reused map, which keeps memory small, and its
 * rows are 8-bit. Failures and stop signals leave by exception, and the owning objects release the
 * map and the prepared state.
 */
#include "renderer.h"

#include "errors.h"
#include "handles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace qxtex {
namespace {

constexpr int32_t kDibHeaderBytes = 40;

// Builds the value from little-endian bytes, whatever the machine's byte order or the alignment:
// 00 02 00 00 gives 512.
int32_t readInt32(const unsigned char *at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | at[i];
  return static_cast<int32_t>(v);
}

// The drawing reports every row; the bar decides when to redraw. A non-zero
// answer stops the drawing when the user interrupts.
int16_t onProgress(int16_t height, int16_t rowsDone, QX_PixMap *, void *context) {
  static_cast<ProgressBar *>(context)->update(rowsDone, height);
  return interruptRequested() ? 1 : 0;
}

// Pairs the preparation with its cleanup, also when an exception passes. It is declared after the
// map it was given, so the cleanup runs before the map is freed.
struct Prepared {
  QX_Texture *texture;
  Prepared(QX_Texture *t, QX_PixMap *map) : texture(t) { QX_RenderPrepare(t, map); }
  ~Prepared() { QX_RenderCleanup(texture); }
};

// What a whole drawing's answer means for the tool.
void checkDrawn(int16_t result, const std::string &origin) {
  if (result == QX_ERR_NO_MEMORY) fail(origin, "out of memory while drawing");
  if (result == QXE_ERR_NO_THREADS) fail(origin, "cannot start the drawing threads");
  if (result != QX_OK) fail(origin, "cannot draw (error " + std::to_string(result) + ")");
}

// The floating-point picture's rows as 16-bit red, green, blue.
void forEachDeepRow(const std::vector<float> &pixels, int16_t width, int16_t height,
                    const DeepRowSink &sink) {
  // One buffer serves all rows, so a sink must be done with a row when it returns.
  std::vector<uint16_t> row(3 * static_cast<size_t>(width));
  for (int32_t y = 0; y < height; ++y) {
    // The cast comes first so that the whole product is computed in size_t; the largest pictures
    // would overflow 32 bits.
    const float *p = pixels.data() + static_cast<size_t>(y) * width * 4;
    for (int32_t x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) row[3 * x + c] = channelTo16(p[4 * x + c]);
    sink(row.data());
  }
}

} // namespace

uint16_t channelTo16(float c) {
  // Written as a negation so that NaN becomes 0 too.
  if (!(c > 0.0f)) return 0;
  if (c >= 1.0f) return 65535;
  // Scales and rounds to nearest: 0.5 gives 32767.5 and so 32768.
  return static_cast<uint16_t>(std::lround(c * 65535.0));
}

void forEachRow(QX_PixMap *map, int16_t rows, const RowSink &sink) {
  void *block = nullptr;
  QX_GetPlatformBuffer(map, &block);
  const auto *dib = static_cast<const unsigned char *>(block);
  int32_t width = readInt32(dib + 4), height = readInt32(dib + 8);
  // DIB rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in 16.
  int64_t stride = (3 * int64_t{width} + 3) / 4 * 4;
  const unsigned char *pixels = dib + kDibHeaderBytes;
  // The block stores the bottom row first, so with a height of 4 picture row 0 lies at 3 * stride.
  // The pointer given to the sink refers into the map itself.
  for (int32_t y = 0; y < rows && y < height; ++y) sink(pixels + (height - 1 - y) * stride);
}

// deepSink is called only for a whole picture at depth 16; otherwise the rows go to sink.
void renderTexture(QX_Texture *texture, const RenderRequest &request, ProgressBar &bar,
                   const RowSink &sink, const std::string &origin, const DeepRowSink &deepSink) {
  bar.setStage("drawing");
  if (request.stripRows <= 0) {
    PixMapPtr map(QX_AllocPixMap(request.width, request.height));
    if (!map) fail(origin, "out of memory for the picture");
    {
      // The enclosing block ends the prepared state before an 8-bit picture is written, while the
      // map lives on because its rows are still to be read.
      Prepared prepared(texture, map.get());
      if (!QX_IsRenderPrepared(texture)) fail(origin, "out of memory while preparing to draw");
      if (request.depth == 16) {
        std::vector<float> pixels;
        try {
          // Four floats per pixel take 16 bytes, so a 2048 x 2048 picture needs 64 MiB besides the
          // map.
          pixels.resize(4 * static_cast<size_t>(request.width) * request.height);
        } catch (const std::bad_alloc &) {
          fail(origin, "out of memory for the floating-point picture");
        }
        checkDrawn(QXE_DrawTextureFloat(texture, map.get(), request.step, 1, request.threads,
                                        pixels.data(), QXE_PIXELS_FLOAT, onProgress, &bar),
                   origin);
        checkInterrupt();
        bar.setStage("writing");
        long written = 0;
        forEachDeepRow(pixels, request.width, request.height, [&](const uint16_t *row) {
          // Checked before each row, so a stop signal ends even a slow encoding within a row.
          checkInterrupt();
          deepSink(row);
          bar.update(++written, request.height);
        });
        return;
      }
      checkDrawn(QXE_DrawTextureThreads(texture, map.get(), request.step, 1, request.threads,
                                        onProgress, &bar),
                 origin);
    }
    checkInterrupt();
    // Encoding the picture can take longer than drawing it on many threads:
    // the bar follows the rows as the writer takes them.
    bar.setStage("writing");
    long written = 0;
    forEachRow(map.get(), request.height, [&](const unsigned char *row) {
      checkInterrupt();
      sink(row);
      bar.update(++written, request.height);
    });
    return;
  }
  // A strip is never taller than the picture: 100 rows asked for at a height of 64 give 64.
  int16_t rows = request.stripRows < request.height ? request.stripRows : request.height;
  PixMapPtr strip(QX_AllocPixMap(request.width, rows));
  if (!strip) fail(origin, "out of memory for the strip");
  Prepared prepared(texture, strip.get());
  if (!QX_IsRenderPrepared(texture)) fail(origin, "out of memory while preparing to draw");
  int16_t rect[4] = {};
  for (int16_t index = 0;; ++index) {
    int16_t more =
        QX_DrawTextureStrip(texture, strip.get(), request.width, request.height, index, rect);
    int16_t top = rect[1];
    // The last strip may be only partly used: with 300 rows, a height of 1000 and top at 900, just
    // 100 rows are passed on.
    forEachRow(strip.get(), static_cast<int16_t>(std::min<int>(rows, request.height - top)), sink);
    bar.update(std::min<int>(top + rows, request.height), request.height);
    checkInterrupt();
    // Tested after the rows are handed on, because the strip that answers 0 still holds the last
    // part of the picture.
    if (!more) break;
  }
}

} // namespace qxtex
