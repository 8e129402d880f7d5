// Drawing a texture through the library, whole (on many threads, into the
// pixel map, or also into the material maps band by band) or in strips
// (QX_DrawTextureStrip), and handing the picture to its writers top to
// bottom: 8-bit rows straight from the pixel map's DIB block, or the maps'
// bands as the drawing hands them over, so that no full-size copy of the
// picture beyond the pixel map is ever held.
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
  PictureCheck pictures = PictureCheck::Warn;
  // The sample type (QXE_SAMPLES_*) of each map (QXE_MAP_*) to draw; 0: not
  // drawn. With any map asked for, a whole drawing goes through
  // QXE_DrawTextureMaps and hands its bands to the band sink, not its rows to
  // the row sink.
  int32_t mapSamples[QXE_MAP_COUNT] = {};
  int32_t bandRows = 64; // rows of each band (rounded up to a multiple of the step)

  bool drawsMaps() const;
};

// One band of the maps: picture rows firstRow .. firstRow + rows - 1, each
// map asked for in its buffer (null for the others), rows rowBytes apart.
struct MapBand {
  int32_t firstRow = 0, rows = 0;
  const void *pixels[QXE_MAP_COUNT] = {};
  int64_t rowBytes[QXE_MAP_COUNT] = {};
};

// One row of the picture, top to bottom: width pixels of blue, green, red.
using RowSink = std::function<void(const unsigned char *bgr)>;
// One band of the maps, top band first.
using BandSink = std::function<void(const MapBand &band)>;

// Prepares texture, draws it, passes every row to sink and cleans up. The
// bar follows the drawing through its progress callback (stage "drawing"),
// then the rows as sink takes them (stage "writing"; strips are drawn and
// written in turn, all in the drawing stage); completing it is the caller's,
// once the picture is in place. Throws Interrupted when the user stops it, a
// ToolError naming origin when memory runs out, and with PictureCheck::Strict
// one naming the first picture that cannot be read (the drawing stops as soon
// as it is known). A drawing of maps hands its bands to bandSink instead of
// its rows to sink, while the next band is drawn, all in the drawing stage.
void renderTexture(QX_Texture *texture, const RenderRequest &request, ProgressBar &bar,
                   const RowSink &sink, const std::string &origin,
                   const BandSink &bandSink = nullptr);

// A channel value as a 16-bit sample: clamped to 0..1 (not a number: 0),
// times 65535, rounded.
uint16_t channelTo16(float c);

// The rows of a pixel map's DIB block, top to bottom (the block holds them
// bottom-up, each padded to 4 bytes).
void forEachRow(QX_PixMap *map, int16_t rows, const RowSink &sink);

} // namespace qxtex
