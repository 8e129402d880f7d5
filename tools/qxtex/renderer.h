// Drawing a texture through the library, whole (on many threads, into the
// pixel map or also into floating point) or in strips (QX_DrawTextureStrip),
// and handing the rows to a picture writer top to bottom: 8-bit rows straight
// from the pixel map's DIB block, 16-bit rows from the floating-point picture.
#pragma once

#include "progress.h"

#include "qx32100.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qxtex {

// What the drawing does about pictures of Image Map layers and the Bump Map
// that cannot be read (the library draws them black).
enum class PictureCheck {
  Quiet,  // nothing
  Warn,   // "qxtex: warning: picture FILE: REASON" on standard error, once each
  Strict, // the first one fails the drawing
};

struct RenderRequest {
  int16_t width = 512, height = 512;
  int16_t step = 1;      // pixel step of a whole drawing
  int16_t stripRows = 0; // 0: draw whole; else the height of each strip
  int32_t threads = 0;   // threads of a whole drawing; 0: one per core
  int depth = 8;         // 16: 16-bit rows from the floating-point drawing (whole only)
  PictureCheck pictures = PictureCheck::Warn;
};

// One row of the picture, top to bottom: width pixels of blue, green, red.
using RowSink = std::function<void(const unsigned char *bgr)>;
// One row of a 16-bit picture: width pixels of red, green, blue.
using DeepRowSink = std::function<void(const uint16_t *rgb)>;

// Prepares texture, draws it, passes every row to sink and cleans up. The
// bar follows the drawing through its progress callback (stage "drawing"),
// then the rows as sink takes them (stage "writing"; strips are drawn and
// written in turn, all in the drawing stage); completing it is the caller's,
// once the picture is in place. Throws Interrupted when the user stops it, a
// ToolError naming origin when memory runs out, and with PictureCheck::Strict
// one naming the first picture that cannot be read (the drawing stops as soon
// as it is known). At depth 16 the rows go to deepSink instead of sink.
void renderTexture(QX_Texture *texture, const RenderRequest &request, ProgressBar &bar,
                   const RowSink &sink, const std::string &origin,
                   const DeepRowSink &deepSink = nullptr);

// A channel value as a 16-bit sample: clamped to 0..1 (not a number: 0),
// times 65535, rounded.
uint16_t channelTo16(float c);

// The rows of a pixel map's DIB block, top to bottom (the block holds them
// bottom-up, each padded to 4 bytes).
void forEachRow(QX_PixMap *map, int16_t rows, const RowSink &sink);

} // namespace qxtex
