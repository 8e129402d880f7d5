#include "renderer.h"

#include "errors.h"
#include "handles.h"

#include <algorithm>
#include <cstring>

namespace qxtex {
namespace {

constexpr int32_t kDibHeaderBytes = 40;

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

struct Prepared {
  QX_Texture *texture;
  Prepared(QX_Texture *t, QX_PixMap *map) : texture(t) { QX_RenderPrepare(t, map); }
  ~Prepared() { QX_RenderCleanup(texture); }
};

} // namespace

void forEachRow(QX_PixMap *map, int16_t rows, const RowSink &sink) {
  void *block = nullptr;
  QX_GetPlatformBuffer(map, &block);
  const auto *dib = static_cast<const unsigned char *>(block);
  int32_t width = readInt32(dib + 4), height = readInt32(dib + 8);
  int64_t stride = (3 * int64_t{width} + 3) / 4 * 4;
  const unsigned char *pixels = dib + kDibHeaderBytes;
  for (int32_t y = 0; y < rows && y < height; ++y) sink(pixels + (height - 1 - y) * stride);
}

void renderTexture(QX_Texture *texture, const RenderRequest &request, ProgressBar &bar,
                   const RowSink &sink, const std::string &origin) {
  if (request.stripRows <= 0) {
    PixMapPtr map(QX_AllocPixMap(request.width, request.height));
    if (!map) fail(origin, "out of memory for the picture");
    {
      Prepared prepared(texture, map.get());
      if (!QX_IsRenderPrepared(texture)) fail(origin, "out of memory while preparing to draw");
      QXE_DrawTextureEx(texture, map.get(), request.step, 1, onProgress, &bar);
    }
    checkInterrupt();
    bar.finish();
    forEachRow(map.get(), request.height, [&](const unsigned char *row) {
      checkInterrupt();
      sink(row);
    });
    return;
  }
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
    forEachRow(strip.get(), static_cast<int16_t>(std::min<int>(rows, request.height - top)), sink);
    bar.update(std::min<int>(top + rows, request.height), request.height);
    checkInterrupt();
    if (!more) break;
  }
  bar.finish();
}

} // namespace qxtex
