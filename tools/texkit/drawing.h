// The one owner of a drawing's cycle: a texture is prepared for a pixel map,
// drawn through the library (whole on many threads, with or without the
// material maps, or in strips) and cleaned up again, whatever happens in
// between. Every host draws through here: qxtex's commands, the editor's
// server and the Python package. What a host shows of the drawing (a
// progress bar, a Python callback) and what stops it (a signal, a newer
// edit, Ctrl-C in Python) come in as callbacks; nothing here writes to a
// terminal.
//
// The pictures are handed to their writers top to bottom: 8-bit rows
// straight from the pixel map's DIB block, or the maps' bands as the drawing
// hands them over, so that no full-size copy of the picture beyond the pixel
// map is ever held.
#pragma once

#include "map_table.h"
#include "qx32100.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qxtex {

// What the drawing does about pictures of Image Map layers and the Bump Map
// that cannot be read (the library draws them black).
enum class PictureCheck {
  Quiet,  // nothing
  Warn,   // each one handed to DrawHooks::warning once, when the drawing is done
  Strict, // the first one fails the drawing
};

// What the rows counted by DrawHooks::progress are for.
enum class DrawStage { Drawing, Writing };

// What a drawing tells its host and asks of it. Each member may be empty.
// None of them may throw: they are called from inside the library, some on
// the drawing's threads (progress and stop on one thread at a time).
struct DrawHooks {
  // Rows done of total within the stage, for every row; the host decides
  // when it is worth showing.
  std::function<void(DrawStage stage, long done, long total)> progress;
  // Asked for every row: true stops the drawing, which then throws Stopped.
  std::function<bool()> stop;
  // Under PictureCheck::Warn, "picture FILE: REASON" for each picture that
  // could not be read, once each, after the drawing.
  std::function<void(const std::string &warning)> warning;
};

// Thrown when DrawHooks::stop asked the drawing to stop.
struct Stopped {};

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
  // The normal map's style (QXE_SetNormalMapStyle), set on the texture
  // before drawing when given; else the texture's own. Checked by the caller
  // (normalStrengthValid, normalConventionOf).
  std::optional<double> normalStrength = std::nullopt;
  std::optional<int16_t> normalConvention = std::nullopt;

  bool drawsMaps() const;
};

// One band of the maps: picture rows firstRow .. firstRow + rows - 1, each
// map asked for in its buffer (null for the others), rows rowBytes apart.
// The library's maps come from the drawing, the host's (pbr_maps.h) after it.
struct MapBand {
  int32_t firstRow = 0, rows = 0;
  const void *pixels[kMapCount] = {};
  int64_t rowBytes[kMapCount] = {};
};

// One row of the picture, top to bottom: width pixels of blue, green, red.
using RowSink = std::function<void(const unsigned char *bgr)>;
// One band of the maps, top band first.
using BandSink = std::function<void(const MapBand &band)>;

// Prepares texture, draws it, passes every row to sink and cleans up.
// Progress follows the drawing (DrawStage::Drawing), then the rows as sink
// takes them (DrawStage::Writing; strips are drawn and written in turn, all
// in the drawing stage). Throws Stopped when the host stops it, a ToolError
// naming origin when memory runs out, and with PictureCheck::Strict one
// naming the first picture that cannot be read (the drawing stops as soon as
// it is known). A drawing of maps hands its bands to bandSink instead of its
// rows to sink, while the next band is drawn, all in the drawing stage.
// With the height map asked for, a picture of at most
// QXE_RELIEF_MAX_PIXELS pixels is drawn as one band, so that the library
// integrates the bump's relief straight into it (in bands it would draw the
// picture twice); of a larger one the height map has no relief, and
// DrawHooks::warning says so when the bump is procedural.
void renderTexture(QX_Texture *texture, const RenderRequest &request, const DrawHooks &hooks,
                   const RowSink &sink, const std::string &origin,
                   const BandSink &bandSink = nullptr);

// Prepares texture for map (which may carry layer caches), draws it whole at
// step on threads (0: one per core), with the maps when maps is given (their
// buffers the host's), and cleans up. Pictures that cannot be read are
// handled as pictures says. Throws as renderTexture.
void drawWhole(QX_Texture *texture, QX_PixMap *map, int16_t step, int32_t threads,
               const DrawHooks &hooks, const std::string &origin,
               PictureCheck pictures = PictureCheck::Quiet, const QXE_Maps *maps = nullptr);

// The normal-map conventions by name: "opengl" (QXE_NORMALS_OPENGL, green
// up the picture) and "directx" (QXE_NORMALS_DIRECTX, green down it). An
// unknown name answers -1 with error saying what is allowed.
int16_t normalConventionOf(const std::string &name, std::string *error);
// "opengl" or "directx".
const char *normalConventionName(int16_t convention);
// Whether k is a normal-map strength the library takes (finite, above 0, at
// most QXE_NORMAL_STRENGTH_MAX); false with error saying what is allowed.
bool normalStrengthValid(double k, std::string *error);

// The request's normal-map style from a command's --normal-strength and
// --normal-convention, where given; throws a UsageError naming the option.
void setNormalOptions(RenderRequest &request, const std::optional<double> &strength,
                      const std::optional<std::string> &convention);

// A channel value as a 16-bit sample: clamped to 0..1 (not a number: 0),
// times 65535, rounded.
uint16_t channelTo16(float c);

// The rows of a pixel map's DIB block, top to bottom (the block holds them
// bottom-up, each padded to 4 bytes).
void forEachRow(QX_PixMap *map, int16_t rows, const RowSink &sink);

} // namespace qxtex
