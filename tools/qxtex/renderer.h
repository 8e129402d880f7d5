// Drawing a texture through the library, whole (QX_DrawTexture) or in strips
// (QX_DrawTextureStrip), and handing the rows to a picture writer top to
// bottom straight from the pixel map's DIB block.
#pragma once

#include "progress.h"

#include "qx32100.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qxtex {

struct RenderRequest {
  int16_t width = 512, height = 512;
  int16_t step = 1;      // pixel step of a whole drawing
  int16_t stripRows = 0; // 0: draw whole; else the height of each strip
};

// One row of the picture, top to bottom: width pixels of blue, green, red.
using RowSink = std::function<void(const unsigned char *bgr)>;

// Prepares texture, draws it, passes every row to sink and cleans up. The
// bar follows the drawing through its progress callback. Throws Interrupted
// when the user stops it, a ToolError naming origin when memory runs out.
void renderTexture(QX_Texture *texture, const RenderRequest &request, ProgressBar &bar,
                   const RowSink &sink, const std::string &origin);

// The rows of a pixel map's DIB block, top to bottom (the block holds them
// bottom-up, each padded to 4 bytes).
void forEachRow(QX_PixMap *map, int16_t rows, const RowSink &sink);

} // namespace qxtex
