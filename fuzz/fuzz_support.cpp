// The shared part of the fuzz targets; see fuzz_target.h.

#include "fuzz_target.h"

#include "colormap/colormap.h"
#include "frame/texture.h"
#include "persist/nxo.h"
#include "persist/ramfile.h"
#include "persist/stream.h"
#include "support/memory.h"
#include "support/vartable.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <unistd.h>
#include <vector>

namespace qxfuzz {

using namespace qx;

void fail(const char *what, const char *file, int line) {
  std::fprintf(stderr, "fuzz invariant broken: %s (%s:%d)\n", what, file, line);
  std::abort();
}

void startLibrary() {
  static const bool started = [] {
    QXF_CHECK(QX_InitLibrary() == 0, "the library starts");
    // One large block taken and given back: the pool's chunk is then there
    // for every input, so that pool growth measures what an input asks for.
    FreePtr(QX_ALLOC_PTR(1 << 20));
    return true;
  }();
  (void)started;
}

Input splitInput(const uint8_t *data, size_t size) {
  Input in{data, size, {}};
  if (size >= kOptionBytes) {
    in.size = size - kOptionBytes;
    std::memcpy(in.option, data + in.size, kOptionBytes);
  }
  return in;
}

Choices choicesOf(const Input &in) {
  const uint8_t o = in.option[0];
  return {o & 7u,
          (o & 8u) != 0,
          (o >> 4) & 7u,
          (o & 128u) != 0,
          in.option[3] & 3u,
          uint32_t{in.option[1]} | uint32_t{in.option[2]} << 8 | uint32_t{in.option[3]} << 16};
}

namespace {

// Picture names of a stored texture may name any file; a drawing must not
// open devices or files elsewhere, so the names lose their directories.
void confinePictureNames(QX_Texture *texture) {
  auto confine = [](char *name, size_t size) {
    for (size_t i = 0; i < size; ++i)
      if (name[i] == '/') name[i] = '_';
  };
  for (ColorLayer *layer = texture->layers; layer; layer = layer->next)
    confine(layer->pictureFile, sizeof layer->pictureFile);
  confine(texture->bump.pictureFile, sizeof texture->bump.pictureFile);
}

} // namespace

void exercise(QX_Texture *texture, const Choices &choices) {
  checkTexture(texture);
  if (!choices.draw) return;
  confinePictureNames(texture);
  poisonDoubles(texture, choices.poison, choices.selector);
  // A few pixels are enough to take a texture through every stage of a
  // drawing, and an input's time goes mostly into its pixels. 4 x 3 has rows
  // shorter than one vector of the widest SIMD target; 11 x 5 has rows of a
  // full vector and a remainder on every target, and ends in a coarse block
  // and a strip that are cut short.
  if (choices.large)
    drawSmall(texture, 11, 5, choices.drawing);
  else
    drawSmall(texture, 4, 3, choices.drawing);
}

// ---- memory balance --------------------------------------------------------

namespace {

// Pool bytes an input may make the pool grow by: a floor for the records
// every texture has, and a multiple of the input's size for what its
// counts ask for.
constexpr int64_t kPoolFloor = 4 << 20;

} // namespace

MemoryBalance::MemoryBalance(size_t inputSize, int64_t bytesPerInputByte)
    : inputSize_(inputSize), bytesPerInputByte_(bytesPerInputByte) {
  const MemoryStats s = memoryStats();
  pointers_ = s.pointerCount;
  handles_ = s.handleCount;
  poolTotal_ = s.poolTotal;
  platformBlocks_ = platformBlockCount();
}

MemoryBalance::~MemoryBalance() {
  const MemoryStats s = memoryStats();
  if (s.pointerCount != pointers_ || s.handleCount != handles_ ||
      platformBlockCount() != platformBlocks_) {
    std::fprintf(stderr, "pointer blocks %d -> %d, handle blocks %d -> %d, platform %d -> %d\n",
                 pointers_, s.pointerCount, handles_, s.handleCount, platformBlocks_,
                 platformBlockCount());
    fail("every block taken for an input is released", __FILE__, __LINE__);
  }
  const int64_t grown = int64_t{s.poolTotal} - poolTotal_;
  if (grown > kPoolFloor + bytesPerInputByte_ * static_cast<int64_t>(inputSize_)) {
    std::fprintf(stderr, "the pool grew by %lld bytes for an input of %zu\n",
                 static_cast<long long>(grown), inputSize_);
    fail("memory taken is bounded by the input", __FILE__, __LINE__);
  }
}

// ---- texture invariants ----------------------------------------------------

namespace {

void checkTable(const VarTable *table, uint32_t recordSize, const char *what) {
  if (!table) return;
  QXF_CHECK(table->recordSize == recordSize, what);
  QXF_CHECK(table->count <= table->capacity, what);
  QXF_CHECK(table->step >= 1, what);
}

void checkAttributes(QX_Texture *texture) {
  alignas(8) unsigned char buffer[512];
  const int16_t count = QX_CountColorLayers(texture);
  const int16_t scopes[] = {-4, -3, -2, -1, 0, static_cast<int16_t>(count - 1), count};
  for (int16_t id = -1; id <= 67; ++id) {
    QX_GetAttrType(id);
    QX_GetAttrName(id);
    for (int16_t scope : scopes)
      for (int16_t sub = 0; sub <= 3; ++sub) QX_GetAttr(texture, scope, sub, id, buffer);
  }
}

} // namespace

void checkTexture(QX_Texture *texture) {
  QXF_CHECK(texture != nullptr, "a texture to check");
  int32_t n = 0;
  for (ColorLayer *layer = texture->layers; layer; layer = layer->next) {
    QXF_CHECK(n < INT16_MAX, "the layer list ends");
    checkTable(layer->colorMap, sizeof(ColorSpan), "colour map of spans");
    checkTable(layer->hostTableA, 4, "layer host table A");
    checkTable(layer->hostTableB, 4, "layer host table B");
    checkTable(layer->hostTableC, 4, "layer host table C");
    checkTable(layer->hostTableD, 4, "layer host table D");
    ++n;
  }
  QXF_CHECK(texture->layerCount == n, "the layer count names the layers of the list");
  checkTable(texture->bump.hostTableA, 4, "bump host table A");
  checkTable(texture->bump.hostTableB, 4, "bump host table B");
  checkTable(texture->hostTable, 4, "texture host table");

  QXF_CHECK(QX_CountColorLayers(texture) == n, "QX_CountColorLayers");
  QXF_CHECK(QX_GetBumpLayerName(texture) != nullptr, "a bump layer name");
  const double places[] = {0.0, 0.5, 1.0, -1.0, std::bit_cast<double>(0x7FF8000000000000ull)};
  for (int16_t i = -1; i <= n && i < 64; ++i) {
    QXF_CHECK(QX_GetColorLayerName(texture, i) != nullptr, "a layer name");
    QX_Rgba colour, left, right;
    double location;
    for (double t : places) {
      QX_GetColorAt(texture, i, t, &colour);
      QX_FindClosestPin(texture, i, t);
    }
    for (int16_t pin = -1; pin < 40; ++pin)
      if (QX_EnumPins(texture, i, pin, &location, &left, &right) == 0 && pin >= 0) break;
  }
  intptr_t info;
  for (int16_t kind = 0; kind <= 5; ++kind) QX_GetTextureInfo(texture, kind, 0, &info);
  checkAttributes(texture);
}

// ---- hostile doubles -------------------------------------------------------

namespace {

// 64-bit patterns that reach every edge of a conversion or an index: NaNs of
// both signs (quiet and signalling), the infinities, the largest and
// smallest magnitudes, the edges of the 16-, 32- and 64-bit integer ranges,
// and the values that switch behaviour on (a tiling of exactly 1.0).
using Limits = std::numeric_limits<double>;
constexpr double kHostile[] = {
    Limits::quiet_NaN(),
    -Limits::quiet_NaN(),
    Limits::signaling_NaN(),
    Limits::infinity(),
    -Limits::infinity(),
    Limits::max(),
    -Limits::max(),
    1e300,
    -1e300,
    Limits::denorm_min(),
    -0.0,
    2147483648.0, // 2^31
    -2147483649.0,
    2147483647.0,
    9.2233720368547758e18, // 2^63
    32768.0,
    -32768.0625,
    4096.0,
    1e10,
    1.0,
    -1.0,
    0.0,
    1e-300,
    0.99999999999999989, // below 1
};
static_assert(std::size(kHostile) == 24);

// Calls each(address) for every double the stream stores of the record that
// descriptors first..last walk, following lists, tables and optional records.
template <typename Each>
void eachStoredDouble(const FieldDescriptor *d, int32_t first, int32_t last, unsigned char *record,
                      Each &each) {
  for (int32_t i = first; i <= last;) {
    const FieldDescriptor &x = d[i];
    const bool construct =
        x.type == kNxoGroup || x.type == kNxoRecordPtr || x.type == kNxoTable || x.type == kNxoList;
    const int32_t end = construct ? i + nxoSpan(x) - 1 : i;
    unsigned char *field = record + x.offset;
    unsigned char *nested = nullptr;
    if (x.type == kNxoRecordPtr || x.type == kNxoTable || x.type == kNxoList)
      std::memcpy(&nested, field, sizeof nested);
    if (!(x.flags & kNxoTransient)) {
      switch (x.type) {
      case kNxoDoubleArray:
        for (int32_t k = 0; k < x.count; ++k) each(field + 8 * k);
        break;
      case kNxoGroup:
        for (int32_t k = 0; k < x.count; ++k)
          eachStoredDouble(d, i + 1, end, field + k * x.stride, each);
        break;
      case kNxoRecordPtr:
        if (nested) eachStoredDouble(d, i + 1, end, nested, each);
        break;
      case kNxoTable: {
        auto *table = reinterpret_cast<VarTable *>(nested);
        for (uint32_t k = 0; k < VarTableCount(table); ++k)
          eachStoredDouble(d, i + 1, end, static_cast<unsigned char *>(VarTableGet(table, k)),
                           each);
        break;
      }
      case kNxoList: {
        int32_t link = -1;
        for (int32_t k = i + 1; k <= end; ++k) {
          if (d[k].type == kNxoNextLink) link = static_cast<int32_t>(d[k].offset);
          const bool inner = d[k].type == kNxoGroup || d[k].type == kNxoRecordPtr ||
                             d[k].type == kNxoTable || d[k].type == kNxoList;
          if (inner) k += nxoSpan(d[k]) - 1;
        }
        for (unsigned char *element = nested; element && link >= 0;) {
          eachStoredDouble(d, i + 1, end, element, each);
          std::memcpy(&element, element + link, sizeof element);
        }
        break;
      }
      default:
        break;
      }
    }
    i = end + 1;
  }
}

} // namespace

void poisonDoubles(QX_Texture *texture, unsigned count, uint32_t selector) {
  if (!texture || count == 0) return;
  std::vector<unsigned char *> fields;
  auto collect = [&](unsigned char *address) { fields.push_back(address); };
  const SchemaRange &body = kNxoTextureBody;
  eachStoredDouble(body.descriptors, body.first, body.last,
                   reinterpret_cast<unsigned char *>(texture), collect);
  if (fields.empty()) return;
  for (unsigned k = 0; k < count; ++k) {
    const uint32_t pick = selector + k * 2654435761u;
    const double value = kHostile[(pick >> 24) % std::size(kHostile)];
    std::memcpy(fields[(pick & 0xFFFFFF) % fields.size()], &value, sizeof value);
  }
}

// ---- drawing -----------------------------------------------------------------

namespace {

int16_t keepDrawing(int16_t, int16_t, QX_PixMap *) {
  return 0;
}

// Single samples where the picture does not reach: hostile points, normals
// and picture positions.
void sampleAnywhere(QX_Texture *texture, QX_PixMap *map) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double places[][8] = {
      {0.5, -0.5, 1.477, 0.0, 0.0, 1.0, 0.5, 0.5},
      {nan, nan, nan, nan, nan, nan, nan, nan},
      {inf, -inf, inf, 0.0, 0.0, 0.0, inf, -inf},
      {1e300, -1e300, 1e300, 1e300, 1.0, 0.0, 2.0, -1.0},
  };
  // A lit sample ends clamped: whatever the layers gave, r, g and b lie in
  // 0..1 (a NaN becomes 0).
  const bool lit =
      (texture->layerViewMode == 0 || texture->currentLayerIndex < 0) &&
      (texture->lights[0].state || texture->lights[1].state || texture->lights[2].state);
  for (const auto &p : places) {
    QX_Rgba c{0.25, 0.5, 0.75, 1.0};
    QX_GetTextureColor(texture, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], &c);
    QXF_CHECK(
        !lit || !QX_IsRenderPrepared(texture) ||
            (c.r >= 0.0 && c.r <= 1.0 && c.g >= 0.0 && c.g <= 1.0 && c.b >= 0.0 && c.b <= 1.0),
        "a lit sample's colour lies in 0..1");
    QX_DoLightSample(texture, map, 0, 0, p[0], p[1]);
  }
}

} // namespace

void drawSmall(QX_Texture *texture, int16_t width, int16_t height, unsigned mode) {
  QX_PixMap *map = QX_AllocPixMap(width, height);
  if (!map) return;
  switch (mode % 4) {
  case 0: // one drawing of every pixel
    QX_RenderPrepare(texture, map);
    QX_DrawTexture(texture, map, 1, 1, keepDrawing);
    break;
  case 1: // a coarse preview, then the whole picture
    QX_RenderPrepare(texture, map);
    QX_DrawTexture(texture, map, 3, 2, nullptr);
    QX_DrawTexture(texture, map, 1, 0, nullptr);
    break;
  case 2: { // continued drawings with layer caches and the light preview:
            // the first fills the caches, the second reads them
    const int16_t layers = QX_CountColorLayers(texture);
    QX_AllocCaches(map, layers < 15 ? layers : 15);
    QX_RenderPrepare(texture, map);
    for (int drawing = 0; drawing < 2; ++drawing) {
      int16_t lastRow = 0;
      for (int calls = 0; QX_DrawTextureContinue(texture, map, 1, 2, &lastRow) != 0; ++calls)
        QXF_CHECK(calls <= height, "a continued drawing ends");
    }
    break;
  }
  default: { // strips of two rows
    QX_RenderPrepare(texture, map);
    if (QX_PixMap *strip = QX_AllocPixMap(width, 2)) {
      int16_t rect[4];
      for (int16_t index = 0; QX_DrawTextureStrip(texture, strip, width, height, index, rect) != 0;
           ++index)
        QXF_CHECK(index <= height, "a strip drawing ends");
      QX_FreePixMap(strip);
    }
    break;
  }
  }
  sampleAnywhere(texture, map);
  QX_RenderCleanup(texture);
  QX_FreePixMap(map);
}

// ---- files and streams ---------------------------------------------------------

namespace {

// The files handed out by tempPath, removed with their directory when the
// process ends.
struct TempFiles {
  std::string directory;
  std::vector<std::string> paths;
  ~TempFiles() {
    for (const std::string &path : paths) {
      std::remove(path.c_str());
      std::remove((path + ".BMP").c_str());
    }
    if (!directory.empty()) ::rmdir(directory.c_str());
  }
};

} // namespace

std::string tempPath(const char *name) {
  // In memory where the system has a memory file system: a target writes,
  // truncates and reopens its file for every input, and on a disk each of
  // those can cost more than the input itself (a truncated file is flushed
  // when it is closed, its blocks discarded, a save synchronised).
  static TempFiles files = [] {
    char inMemory[] = "/dev/shm/qxfuzz-XXXXXX";
    char onDisk[] = "/tmp/qxfuzz-XXXXXX";
    const char *made = ::mkdtemp(inMemory);
    if (!made) made = ::mkdtemp(onDisk);
    QXF_CHECK(made != nullptr, "a directory for temporary files");
    return TempFiles{made, {}};
  }();
  files.paths.push_back(files.directory + "/" + name);
  return files.paths.back();
}

void writeFile(const std::string &path, const uint8_t *data, size_t size) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  QXF_CHECK(f != nullptr, "a temporary file");
  QXF_CHECK(size == 0 || std::fwrite(data, 1, size, f) == size, "writing a temporary file");
  std::fclose(f);
}

QX_Texture *loadWithReport(const std::string &path, size_t size, int16_t count,
                           QX_TrailingElement *elements) {
  // One texture at a time, so that the pool holds no more than one load does.
  QX_Texture *plain = QX_LoadTexture(path.c_str(), count, elements);
  const std::string expected = plain ? writeStream(plain) : std::string();
  QX_FreeTexture(plain);
  QXE_LoadReport report;
  std::memset(&report, 0x5A, sizeof report);
  QX_Texture *texture = QXE_LoadTextureEx(path.c_str(), count, elements, &report);
  QXF_CHECK((texture != nullptr) == (plain != nullptr), "a report changes whether a texture comes");
  QXF_CHECK(!texture || writeStream(texture) == expected, "a report changes the texture");
  QXF_CHECK(std::strcmp(QXE_ResultName(report.result), "unknown result") != 0,
            "the report's result is a known code");
  QXF_CHECK(report.offset >= 0 && report.offset <= static_cast<int64_t>(size),
            "the report's offset lies in the file");
  QXF_CHECK(std::memchr(report.detail, '\0', sizeof report.detail) != nullptr,
            "the report's detail is terminated");
  QXF_CHECK((report.result == 0) == (report.detail[0] == '\0'), "a detail exactly for a failure");
  QXF_CHECK(report.result != 0 || texture, "success gives a texture");
  return texture;
}

std::string writeStream(QX_Texture *texture) {
  RamFile *file = ramFileNew(0);
  if (!file) return {};
  std::string bytes;
  Stream stream{};
  if (streamOpen(&stream, ramFileName(file), 0) == 0) {
    if (nxoWriteTexture(&stream, texture) == 0)
      bytes.assign(reinterpret_cast<const char *>(file->data), static_cast<size_t>(file->length));
    streamClose(&stream);
  }
  ramFileFree(file);
  return bytes;
}

// ---- trailing elements -----------------------------------------------------------

namespace {

struct ElementShape {
  int16_t kind;
  int32_t size;
};

// Up to three elements a set; a size of 0 ends a set early.
constexpr ElementShape kElementShapes[kElementSets][3] = {
    {},                                 // none
    {{1, 10}},                          // bytes
    {{1, 10}, {2, 4}},                  // bytes and 16-bit values
    {{3, 8}, {4, 16}, {2, 2}},          // 32- and 64-bit values
    {{0, 5}, {1, 3}, {5, 7}},           // skipped kinds around bytes
    {{2, 3}, {4, 12}, {1, -5}},         // sizes that are no whole number of values
    {{1, 40000}},                       // more than the slack after a stream
    {{2, 70000}, {3, -1}, {4, 300000}}, // more than 32767 values
};

} // namespace

Elements::Elements(unsigned set) {
  for (const ElementShape &shape : kElementShapes[set % kElementSets]) {
    if (shape.size == 0) break;
    // A record whose size is not positive still points at a byte.
    buffers_.emplace_back(static_cast<size_t>(shape.size > 0 ? shape.size : 1));
  }
  for (size_t i = 0; i < buffers_.size(); ++i) {
    const ElementShape &shape = kElementShapes[set % kElementSets][i];
    records_.push_back({shape.kind, shape.size, buffers_[i].data()});
  }
}

} // namespace qxfuzz
