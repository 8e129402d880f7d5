#include "drawing.h"

#include "errors.h"
#include "handles.h"
#include "map_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace qxtex {
namespace {

constexpr int32_t kDibHeaderBytes = 40;

int32_t readInt32(const unsigned char *at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | at[i];
  return static_cast<int32_t>(v);
}

// The pictures that the library reported it could not read, each once.
struct PictureTrouble {
  struct Item {
    int16_t layer;
    std::string file, reason;
    bool operator==(const Item &) const = default;
  };
  PictureCheck check;
  std::vector<Item> items;
  bool failed = false; // memory ran out for an item

  bool stops() const { return check == PictureCheck::Strict && (!items.empty() || failed); }

  // "picture FILE: REASON", naming the layer for a picture without a name.
  static std::string describe(const Item &item) {
    std::string what = "picture ";
    if (!item.file.empty())
      what += item.file;
    else if (item.layer >= 0)
      what += "of layer " + std::to_string(item.layer);
    else
      what += "of the bump layer";
    return what + ": " + item.reason;
  }
  // The warnings, or under PictureCheck::Strict the failure of the first one.
  void conclude(const DrawHooks &hooks) const {
    if (check == PictureCheck::Strict) {
      if (!items.empty()) throw ToolError(describe(items.front()));
      if (failed) throw ToolError("out of memory while noting the pictures that cannot be read");
      return;
    }
    if (check == PictureCheck::Warn && hooks.warning)
      for (const Item &item : items) hooks.warning(describe(item));
  }
};

extern "C" void onPictureTrouble(int16_t layer, const char *file, int16_t, const char *text,
                                 void *context) {
  auto *trouble = static_cast<PictureTrouble *>(context);
  try {
    PictureTrouble::Item item{layer, file ? file : "", text ? text : ""};
    if (std::find(trouble->items.begin(), trouble->items.end(), item) == trouble->items.end())
      trouble->items.push_back(std::move(item));
  } catch (...) {
    trouble->failed = true; // nothing may be thrown into the library
  }
}

// What the progress callback follows.
struct Watch {
  const DrawHooks &hooks;
  const PictureTrouble &trouble;
  bool stopped = false; // the host asked the drawing to stop

  // Whether the host asks to stop now; remembered.
  bool stopAsked() {
    if (!stopped && hooks.stop && hooks.stop()) stopped = true;
    return stopped;
  }
  void throwIfStopped() const {
    if (stopped) throw Stopped{};
  }
};

// The drawing reports every row. A non-zero answer stops the drawing when
// the host asks, or when a picture could not be read under
// PictureCheck::Strict.
int16_t onProgress(int16_t height, int16_t rowsDone, QX_PixMap *, void *context) {
  auto *watch = static_cast<Watch *>(context);
  if (watch->hooks.progress) watch->hooks.progress(DrawStage::Drawing, rowsDone, height);
  return watch->stopAsked() || watch->trouble.stops() ? 1 : 0;
}

// A texture prepared for a pixel map, with its picture reports heard as the
// check asks, until it goes: then it is cleaned up and the reports go to
// nobody.
class Prepared {
public:
  Prepared(QX_Texture *texture, QX_PixMap *map, PictureTrouble &trouble, const std::string &origin)
      : texture_(texture) {
    QX_RenderPrepare(texture, map);
    if (!QX_IsRenderPrepared(texture)) fail(origin, "out of memory while preparing to draw");
    if (trouble.check != PictureCheck::Quiet &&
        QXE_SetPictureReport(texture, onPictureTrouble, &trouble) != QX_OK)
      fail(origin, "out of memory while preparing to draw");
  }
  ~Prepared() {
    QX_RenderCleanup(texture_);
    QXE_SetPictureReport(texture_, nullptr, nullptr);
  }
  Prepared(const Prepared &) = delete;
  Prepared &operator=(const Prepared &) = delete;

private:
  QX_Texture *texture_;
};

// What a whole drawing's answer means for the host.
void checkDrawn(int16_t result, const std::string &origin) {
  if (result == QX_ERR_NO_MEMORY) fail(origin, "out of memory while drawing");
  if (result == QXE_ERR_NO_THREADS) fail(origin, "cannot start the drawing threads");
  if (result != QX_OK) fail(origin, "cannot draw (error " + std::to_string(result) + ")");
}

// What a drawing of maps hands its bands to: the host's band buffers, the
// sink and what went wrong in it (nothing may be thrown into the library).
struct BandDrawing {
  const BandSink &sink;
  Watch &watch;
  MapBand band;
  std::exception_ptr failure;
};

int16_t onBand(void *context, int32_t firstRow, int32_t rows) {
  auto *drawing = static_cast<BandDrawing *>(context);
  if (drawing->failure || drawing->watch.trouble.stops() || drawing->watch.stopAsked()) return 1;
  try {
    drawing->band.firstRow = firstRow;
    drawing->band.rows = rows;
    drawing->sink(drawing->band);
  } catch (...) {
    drawing->failure = std::current_exception();
    return 1;
  }
  return 0;
}

// Whether the texture's bump layer is drawn by a procedural shader, whose
// relief the height map carries.
bool hasProceduralBump(QX_Texture *texture) {
  int16_t kind = 0;
  if (QX_GetAttr(texture, QX_SCOPE_BUMP, 0, QX_ATTR_BUMP_KIND, &kind) != -1) return false;
  return (kind >= QX_BUMP_KIND_WAVES && kind <= QX_BUMP_KIND_DENTS) ||
         kind == QX_BUMP_KIND_CELLULAR || kind == QX_BUMP_KIND_COSINE_LOBES;
}

// Sets the request's normal-map style on the texture, where given.
void applyNormalStyle(QX_Texture *texture, const RenderRequest &request,
                      const std::string &origin) {
  if (!request.normalStrength && !request.normalConvention) return;
  const double strength = request.normalStrength.value_or(QXE_GetNormalMapStrength(texture));
  const int16_t convention = request.normalConvention.value_or(QXE_GetNormalMapConvention(texture));
  const int16_t result = QXE_SetNormalMapStyle(texture, strength, convention);
  if (result == QX_ERR_NO_MEMORY) fail(origin, "out of memory while preparing to draw");
  if (result != QX_OK) fail(origin, "the normal strength or convention is out of range");
}

// Bytes of one value of a map's sample type.
int64_t sampleBytes(int32_t samples) {
  return samples == QXE_SAMPLES_UINT8 ? 1 : samples == QXE_SAMPLES_UINT16 ? 2 : 4;
}

// A whole drawing that writes the maps the request asks for, band by band,
// into buffers of one band each: the only picture of full size is the
// pixel map's.
void drawMapBands(QX_Texture *texture, QX_PixMap *map, const RenderRequest &request, Watch &watch,
                  const BandSink &bandSink, const std::string &origin) {
  const int32_t step = request.step;
  int32_t asked = request.bandRows > 0 ? request.bandRows : request.height;
  // The relief of the height map needs the whole picture's slopes.
  if (request.mapSamples[QXE_MAP_HEIGHT]) {
    if (int64_t{request.width} * request.height <= QXE_RELIEF_MAX_PIXELS)
      asked = request.height;
    else if (watch.hooks.warning && hasProceduralBump(texture))
      watch.hooks.warning("the height map of a picture above " +
                          std::to_string(QXE_RELIEF_MAX_PIXELS) +
                          " pixels holds no relief of the bump");
  }
  // The drawing rounds a band up to a multiple of the step; one band of the
  // whole picture goes straight into the buffers.
  const int32_t rows = std::min<int32_t>((asked + step - 1) / step * step, request.height);
  QXE_Maps maps{};
  maps.bandRows = rows;
  maps.band = onBand;
  BandDrawing drawing{bandSink, watch, {}, nullptr};
  maps.bandContext = &drawing;
  std::vector<unsigned char> buffers[QXE_MAP_COUNT];
  for (int m = 0; m < QXE_MAP_COUNT; ++m) {
    const int32_t samples = request.mapSamples[m];
    if (!samples) continue;
    const int64_t rowBytes = int64_t{request.width} * mapKind(m).channels * sampleBytes(samples);
    try {
      buffers[m].resize(static_cast<size_t>(rowBytes * rows));
    } catch (const std::bad_alloc &) {
      fail(origin, "out of memory for the bands of the picture");
    }
    maps.buffers[m] = {buffers[m].data(), samples, 0, rowBytes};
    drawing.band.pixels[m] = buffers[m].data();
    drawing.band.rowBytes[m] = rowBytes;
  }
  const int16_t result = QXE_DrawTextureMaps(texture, map, request.step, 1, request.threads, &maps,
                                             onProgress, &watch);
  checkDrawn(result, origin);
  watch.throwIfStopped();
  if (drawing.failure) std::rethrow_exception(drawing.failure);
}

} // namespace

bool RenderRequest::drawsMaps() const {
  for (int32_t samples : mapSamples)
    if (samples) return true;
  return false;
}

int16_t normalConventionOf(const std::string &name, std::string *error) {
  if (name == "opengl") return QXE_NORMALS_OPENGL;
  if (name == "directx") return QXE_NORMALS_DIRECTX;
  if (error)
    *error = "'" + name + "' is no normal convention; the conventions are opengl and directx";
  return -1;
}

const char *normalConventionName(int16_t convention) {
  return convention == QXE_NORMALS_DIRECTX ? "directx" : "opengl";
}

bool normalStrengthValid(double k, std::string *error) {
  if (std::isfinite(k) && k > 0.0 && k <= QXE_NORMAL_STRENGTH_MAX) return true;
  if (error) *error = "the normal strength must be a number above 0 and at most 32";
  return false;
}

void setNormalOptions(RenderRequest &request, const std::optional<double> &strength,
                      const std::optional<std::string> &convention) {
  std::string error;
  if (strength) {
    if (!normalStrengthValid(*strength, &error)) throw UsageError("--normal-strength: " + error);
    request.normalStrength = *strength;
  }
  if (convention) {
    const int16_t code = normalConventionOf(*convention, &error);
    if (code < 0) throw UsageError("--normal-convention: " + error);
    request.normalConvention = code;
  }
}

uint16_t channelTo16(float c) {
  if (!(c > 0.0f)) return 0;
  if (c >= 1.0f) return 65535;
  return static_cast<uint16_t>(std::lround(c * 65535.0));
}

void forEachRow(QX_PixMap *map, int16_t rows, const RowSink &sink) {
  void *block = nullptr;
  QX_GetPlatformBuffer(map, &block);
  const auto *dib = static_cast<const unsigned char *>(block);
  int32_t width = readInt32(dib + 4), height = readInt32(dib + 8);
  int64_t stride = (3 * int64_t{width} + 3) / 4 * 4;
  const unsigned char *pixels = dib + kDibHeaderBytes;
  for (int32_t y = 0; y < rows && y < height; ++y) sink(pixels + (height - 1 - y) * stride);
}

void drawWhole(QX_Texture *texture, QX_PixMap *map, int16_t step, int32_t threads,
               const DrawHooks &hooks, const std::string &origin, PictureCheck pictures,
               const QXE_Maps *maps) {
  PictureTrouble trouble{pictures, {}};
  Watch watch{hooks, trouble};
  {
    Prepared prepared(texture, map, trouble, origin);
    const int16_t result =
        maps ? QXE_DrawTextureMaps(texture, map, step, 1, threads, maps, onProgress, &watch)
             : QXE_DrawTextureThreads(texture, map, step, 1, threads, onProgress, &watch);
    checkDrawn(result, origin);
  }
  watch.throwIfStopped();
  trouble.conclude(hooks);
}

void renderTexture(QX_Texture *texture, const RenderRequest &request, const DrawHooks &hooks,
                   const RowSink &sink, const std::string &origin, const BandSink &bandSink) {
  PictureTrouble trouble{request.pictures, {}};
  Watch watch{hooks, trouble};
  applyNormalStyle(texture, request, origin);
  if (request.stripRows <= 0) {
    PixMapPtr map(QX_AllocPixMap(request.width, request.height));
    if (!map) fail(origin, "out of memory for the picture");
    {
      Prepared prepared(texture, map.get(), trouble, origin);
      if (request.drawsMaps()) {
        drawMapBands(texture, map.get(), request, watch, bandSink, origin);
      } else {
        checkDrawn(QXE_DrawTextureThreads(texture, map.get(), request.step, 1, request.threads,
                                          onProgress, &watch),
                   origin);
      }
    }
    watch.throwIfStopped();
    trouble.conclude(hooks);
    if (request.drawsMaps()) return;
    // Encoding the picture can take longer than drawing it on many threads:
    // progress follows the rows as the writer takes them.
    long written = 0;
    forEachRow(map.get(), request.height, [&](const unsigned char *row) {
      if (watch.stopAsked()) throw Stopped{};
      sink(row);
      if (hooks.progress) hooks.progress(DrawStage::Writing, ++written, request.height);
    });
    return;
  }
  int16_t rows = request.stripRows < request.height ? request.stripRows : request.height;
  PixMapPtr strip(QX_AllocPixMap(request.width, rows));
  if (!strip) fail(origin, "out of memory for the strip");
  Prepared prepared(texture, strip.get(), trouble, origin);
  int16_t rect[4] = {};
  for (int16_t index = 0;; ++index) {
    int16_t more =
        QX_DrawTextureStrip(texture, strip.get(), request.width, request.height, index, rect);
    if (trouble.stops()) trouble.conclude(hooks);
    int16_t top = rect[1];
    forEachRow(strip.get(), static_cast<int16_t>(std::min<int>(rows, request.height - top)), sink);
    if (hooks.progress)
      hooks.progress(DrawStage::Drawing, std::min<int>(top + rows, request.height), request.height);
    if (watch.stopAsked()) throw Stopped{};
    if (!more) break;
  }
  trouble.conclude(hooks);
}

} // namespace qxtex
