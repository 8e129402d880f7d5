// Writes the seed corpora of the fuzz targets into a directory, one
// subdirectory per target: streams of the tool's presets and of default and
// varied textures in every schema version and header revision the readers
// take, in both byte orders; texture files with trailing elements; TIFF files
// in both byte orders with the texture tag in the first or a later
// directory; BMP pictures of every bit count and header form, with colour
// masks, top-down rows and run-length codes. Each seed ends
// with the option bytes of its target (see fuzz_target.h).
//
// usage: qx_fuzz_seeds <directory> [directory of texture files]
//
// The texture files of the second directory (the presets of the command-line
// tool) join the default and varied textures.

#include "fuzz_target.h"

#include "colormap/colormap.h"
#include "frame/kinds.h"
#include "frame/texture.h"
#include "persist/nxo.h"
#include "persist/ramfile.h"
#include "persist/stream.h"
#include "persist/tiff.h"
#include "persist/trailing_elements.h"
#include "support/vartable.h"

#include "persist/tiff_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qx;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// ---- textures ----------------------------------------------------------------

struct Named {
  std::string name;
  QX_Texture *texture;
};

void setText(char *field, size_t size, const char *text) {
  std::memset(field, 0, size);
  std::strncpy(field, text, size - 1);
}

VarTable *hostTable(std::initializer_list<int32_t> values) {
  VarTable *table = VarTableNew(4, static_cast<uint32_t>(values.size()), 1);
  for (int32_t v : values) *static_cast<int32_t *>(VarTableAppend(&table, 1)) = v;
  return table;
}

// A texture of two layers whose kinds, colour maps, bump kind, geometry and
// lights follow from k, so that the seeds together reach every shader.
QX_Texture *variedTexture(int k) {
  QX_Texture *t = QX_AllocTexture();
  QX_AddColorLayer(t);
  for (int16_t i = 0; i < 2; ++i) {
    ColorLayer *layer = GetLayer(t, i);
    layer->kind = static_cast<int16_t>((2 * k + i) % 25);
    layer->transferMode = static_cast<int16_t>((k + i) % 6);
    layer->variation = static_cast<int16_t>(k % 3);
    layer->washType = static_cast<int16_t>(k % 15 + kWashSolid);
    layer->turbulence = 0.25 * (k % 5);
    layer->variance = 0.1 * (k % 4);
    layer->rotation = {15.0 * k, 7.0 * i, 3.0};
    layer->scale = {1.0 + 0.5 * i, 2.0, 0.5};
    layer->translate = {0.25 * k, -0.5, 1.0};
    layer->magnification = 1.0 + 0.5 * (k % 3);
    layer->extraParams[0] = 1.5;
    layer->extraParams[1] = 0.25 * k;
    layer->userValues[0] = 0.5;
    layer->userValues[1] = 2.0;
    layer->tiling = (k + i) % 4 == 0 ? 1.0 : 0.0;
    layer->pictureMapping = static_cast<int16_t>(k % 3);
    setText(layer->name, sizeof layer->name, "layer");
    setText(layer->pictureFile, sizeof layer->pictureFile, "stone");
    const QX_Rgba red{1.0, 0.0, 0.0, 1.0}, blue{0.0, 0.0, 1.0, 0.5};
    if (k % 4 == 0) {
      QX_AutoColor(t, i, &red, &blue, static_cast<int16_t>(k % 17));
    } else {
      QX_InsertPin(t, i, 0.25, &red, &red);
      QX_InsertPin(t, i, 0.5, &red, &blue);
      QX_InsertPin(t, i, 0.75, &blue, &blue);
    }
    if (k % 5 == 0) layer->hostTableA = hostTable({1, -2, 3});
  }
  BumpLayer &bump = t->bump;
  bump.kind = static_cast<int16_t>(k % 10);
  bump.pictureMapping = static_cast<int16_t>(k % 6);
  bump.turbulence = 0.5;
  bump.amplitude = 0.75;
  bump.frequency = 3.0;
  bump.phase = 0.25 * k;
  bump.rotation = {10.0, 20.0 * k, 0.0};
  bump.tiling = k % 3 == 0 ? 1.0 : 0.0;
  setText(bump.pictureFile, sizeof bump.pictureFile, "relief.bmp");
  if (k % 5 == 1) bump.hostTableB = hostTable({42});
  for (int i = 0; i < 3; ++i) {
    t->lights[i].state = static_cast<int16_t>((k >> i) & 1);
    t->lights[i].randomness = i == 2 ? 0.1 : 0.0;
  }
  t->metallicity = 0.25 * (k % 4);
  t->geometryType = static_cast<int16_t>(k % (kGeometryFrame + 1));
  t->bevelWidth = 0.1 + 0.05 * (k % 4);
  t->layerViewMode = static_cast<int16_t>(k % kViewModeCount);
  setText(t->name, sizeof t->name, "varied");
  if (k % 5 == 2) t->hostTable = hostTable({7, 8, 9, 10});
  return t;
}

// Layers of the cellular kind in each of its seven patterns, over the
// cellular relief in one of its six.
QX_Texture *cellTexture(int16_t relief) {
  QX_Texture *t = QX_AllocTexture();
  for (int16_t i = 1; i < 7; ++i) QX_AddColorLayer(t);
  for (int16_t i = 0; i < 7; ++i) {
    ColorLayer *layer = GetLayer(t, i);
    layer->kind = kColorCellular;
    layer->washType = i;
    layer->transferMode = static_cast<int16_t>(1 + i % 3);
    layer->turbulence = i % 2 ? 0.25 : 0.0;
  }
  t->bump.kind = kBumpCellular;
  t->bump.pictureMapping = relief;
  return t;
}

std::vector<Named> textures(const char *more) {
  std::vector<Named> all;
  if (more) {
    std::vector<fs::path> files;
    for (const fs::directory_entry &entry : fs::directory_iterator(more))
      if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path &file : files) {
      QX_Texture *t = QX_LoadTexture(file.c_str(), 0, nullptr);
      if (!t) {
        std::fprintf(stderr, "%s: no texture\n", file.c_str());
        std::exit(1);
      }
      all.push_back({file.stem().string(), t});
    }
  }
  all.push_back({"default", QX_AllocTexture()});
  QX_Texture *empty = QX_AllocTexture();
  ClearLayers(empty);
  all.push_back({"nolayers", empty});
  for (int k = 0; k < 13; ++k) all.push_back({"varied" + std::to_string(k), variedTexture(k)});
  // More layers than a pixel map has cache slots.
  QX_Texture *many = QX_AllocTexture();
  for (int16_t i = 1; i < 20; ++i) QX_AddColorLayer(many);
  for (int16_t i = 0; i < 20; ++i) {
    GetLayer(many, i)->kind = static_cast<int16_t>(i % 12);
    GetLayer(many, i)->transferMode = static_cast<int16_t>(i % 11);
  }
  many->layerViewMode = kViewFromCurrent;
  many->currentLayerIndex = 17;
  all.push_back({"many", many});
  for (int16_t relief = 0; relief < 6; ++relief)
    all.push_back({"cells" + std::to_string(relief), cellTexture(relief)});
  return all;
}

// ---- streams -------------------------------------------------------------------

// A RAM file and a stream open on it, for the writers.
class RamBytes {
public:
  RamBytes() : file_(ramFileNew(0)) { streamOpen(&stream_, ramFileName(file_), 1); }
  ~RamBytes() {
    streamClose(&stream_);
    ramFileFree(file_);
  }
  Stream *stream() { return &stream_; }
  Bytes bytes() const { return Bytes(file_->data, file_->data + file_->length); }

private:
  RamFile *file_;
  Stream stream_{};
};

// A rectangle in the other byte order: the inverse of the converting reader.
int16_t writeRectSwapped(Stream *stream, int16_t count, const void *values) {
  std::vector<int16_t> v(static_cast<size_t>(count) * 4);
  std::memcpy(v.data(), values, v.size() * sizeof(int16_t));
  for (size_t i = 0; i < v.size(); i += 4) {
    std::swap(v[i], v[i + 1]);
    std::swap(v[i + 2], v[i + 3]);
  }
  return writeSwapped16(stream, static_cast<int16_t>(v.size()), v.data());
}

TypeOps writerOps(uint16_t version, bool swapped) {
  TypeOps ops;
  nxoInitTypeOps(&ops, version, kNxoByteOrderLittle);
  if (swapped) {
    ops.write16 = writeSwapped16;
    ops.write32 = writeSwapped32;
    ops.write64 = writeSwapped64;
    ops.writeRect = writeRectSwapped;
  }
  return ops;
}

// The stream of a texture as the schema gives it at a version and header
// revision, its numbers in either byte order (a swapped stream says so with
// byte order 1).
Bytes stream(QX_Texture *texture, uint16_t version, unsigned char revision, bool swapped) {
  RamBytes ram;
  unsigned char header[10];
  std::memcpy(header, kNxoMagic, 8);
  header[8] = revision;
  header[9] = swapped ? 1 : kNxoByteOrderLittle;
  TypeOps ops = writerOps(0, false);
  nxoWriteRange(ram.stream(), &ops, header, kNxoHeaderRange);
  uint16_t block[3] = {version, 0, 1};
  ops = writerOps(revision, swapped);
  nxoWriteRange(ram.stream(), &ops, block, kNxoVersionRange);
  ops = writerOps(version, swapped);
  nxoWriteRange(ram.stream(), &ops, texture, kNxoTextureBody);
  return ram.bytes();
}

struct Variant {
  const char *name;
  uint16_t version;
  unsigned char revision;
  bool swapped;
};
constexpr Variant kVariants[] = {
    {"v8", 8, 1, false}, {"v8-swapped", 8, 1, true}, {"v7", 7, 1, false},
    {"v6", 6, 1, false}, {"v6-swapped", 6, 1, true}, {"rev0", 8, 0, false},
};

// A texture file: the stream, the elements of set `set` as the host stores
// them, and the closing zero byte.
Bytes textureFile(const Bytes &objectStream, unsigned set) {
  RamBytes ram;
  streamWrite(ram.stream(), objectStream.data(), static_cast<int32_t>(objectStream.size()));
  qxfuzz::Elements elements(set);
  for (int16_t i = 0; i < elements.count(); ++i) {
    auto *bytes = static_cast<uint8_t *>(elements.records()[i].data);
    for (int32_t k = 0; k < elements.records()[i].size; ++k) bytes[k] = static_cast<uint8_t>(k);
  }
  writeElements(ram.stream(), elements.count(), elements.records());
  const unsigned char end = 0;
  streamWrite(ram.stream(), &end, 1);
  return ram.bytes();
}

// ---- TIFF files ------------------------------------------------------------------

std::vector<Bytes> tiffFiles(const Bytes &objectStream) {
  std::vector<Bytes> files;
  for (bool big : {false, true}) {
    test::TiffWriter w(big);
    const test::TiffField width{256, 3, 1, w.shorts({8})};
    const test::TiffField length{257, 4, 1, w.longs({6})};
    const test::TiffField texture{kTextureTag, 1, static_cast<uint32_t>(objectStream.size()),
                                  objectStream};
    const test::TiffField software{305, 2, 4, {'q', 'x', '!', 0}};
    files.push_back(w.file({{width, length, texture, software}}));
    files.push_back(w.file({{width, length}, {software, texture}}));
  }
  test::TiffWriter w(false);
  // The texture as 16-bit values (one byte fewer than a whole one is dropped).
  files.push_back(
      w.file({{{kTextureTag, 3, static_cast<uint32_t>(objectStream.size() / 2), objectStream}}}));
  // A field type without a size: no texture.
  files.push_back(
      w.file({{{kTextureTag, 7, static_cast<uint32_t>(objectStream.size()), objectStream}}}));
  // A chain that comes back to its first directory.
  files.push_back(
      w.file({{{256, 3, 1, w.shorts({8})}},
              {{kTextureTag, 1, static_cast<uint32_t>(objectStream.size()), objectStream}}},
             8));
  return files;
}

// ---- BMP pictures -----------------------------------------------------------------

void put(Bytes &out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct Picture {
  uint16_t bitCount;
  int32_t width, height;
  bool fileHeader = true;
  bool core = false;       // the 12-byte header with 3-byte table entries
  uint32_t colours = 0;    // colours used; 0: the bit count's full table
  bool bitsOffset = true;  // the file header points at the rows
  size_t dropRowBytes = 0; // bytes of the rows left out at the end
  uint32_t header = 40;    // 16, 40, 52, 56, 64, 108 or 124 when not core
  uint32_t compression = 0;
  std::vector<uint32_t> masks = {}; // after a 40-byte header, inside the larger ones
  bool topDown = false;
  Bytes codes = {}; // run-length codes instead of rows
};

Bytes bmp(const Picture &p) {
  const uint32_t table = p.colours ? p.colours : (p.bitCount <= 8 ? 1u << p.bitCount : 0u);
  const uint32_t entry = p.core ? 3 : 4;
  const uint32_t header =
      p.core ? 12 : p.header + (p.header == 40 ? 4 * static_cast<uint32_t>(p.masks.size()) : 0);
  const uint32_t rows = (p.fileHeader ? 14 : 0) + header + entry * table;
  const uint32_t rowBytes = (p.bitCount * static_cast<uint32_t>(p.width) + 31) / 32 * 4;
  const int32_t height = p.topDown ? -p.height : p.height;
  Bytes out;
  if (p.fileHeader) {
    put(out, 0x4D42, 2);
    put(out, rows + rowBytes * static_cast<uint32_t>(p.height), 4);
    put(out, 0, 4);
    put(out, p.bitsOffset ? rows : 0, 4);
  }
  const size_t headerAt = out.size();
  put(out, p.core ? 12 : p.header, 4);
  if (p.core) {
    put(out, static_cast<uint32_t>(p.width), 2);
    put(out, static_cast<uint32_t>(height), 2);
    put(out, 1, 2);
    put(out, p.bitCount, 2);
  } else {
    put(out, static_cast<uint32_t>(p.width), 4);
    put(out, static_cast<uint32_t>(height), 4);
    put(out, 1, 2);
    put(out, p.bitCount, 2);
    if (p.header != 16) {
      put(out, p.compression, 4);
      put(out, p.codes.empty() ? 0 : static_cast<uint32_t>(p.codes.size()), 4);
      put(out, 2835, 4);
      put(out, 2835, 4);
      put(out, p.colours, 4);
      put(out, 0, 4);
    }
    if (p.header != 64)
      for (uint32_t mask : p.masks) put(out, mask, 4);
    while (out.size() < headerAt + header) out.push_back(0);
  }
  for (uint32_t i = 0; i < table; ++i) {
    out.push_back(static_cast<uint8_t>(i * 37));
    out.push_back(static_cast<uint8_t>(255 - i * 11));
    out.push_back(static_cast<uint8_t>(i * 71));
    if (!p.core) out.push_back(0);
  }
  if (!p.codes.empty()) {
    out.insert(out.end(), p.codes.begin(), p.codes.end());
    return out;
  }
  const size_t all = size_t{rowBytes} * static_cast<size_t>(p.height);
  for (size_t i = 0; i + p.dropRowBytes < all; ++i)
    out.push_back(static_cast<uint8_t>(i * 13 + i / rowBytes * 7));
  return out;
}

// Run-length codes of every kind: runs (one past the end of its row), end of
// row, a move right and up, absolute indices of odd and even counts, and the
// end of the picture.
Bytes runLengthCodes(bool four) {
  Bytes c = {3, 0x21, 0, 0, 9, 0x53, 0, 0, 0, 2, 2, 1};
  if (four)
    c.insert(c.end(), {0, 5, 0x12, 0x34, 0x50, 0, 0, 4, 0xab, 0xcd, 2, 0x0f});
  else
    c.insert(c.end(), {0, 3, 1, 2, 3, 0, 0, 4, 4, 5, 6, 7, 2, 9});
  c.insert(c.end(), {0, 0, 6, 0x44, 0, 1});
  return c;
}

std::vector<std::pair<std::string, Bytes>> pictures() {
  std::vector<std::pair<std::string, Bytes>> all;
  all.push_back({"1bit", bmp({1, 13, 5})});
  all.push_back({"2bit", bmp({2, 9, 3})});
  all.push_back({"4bit", bmp({4, 7, 4})});
  all.push_back({"8bit", bmp({8, 9, 6})});
  all.push_back({"8bit-3colours", bmp({8, 5, 5, true, false, 3})});
  all.push_back({"24bit", bmp({24, 6, 4})});
  all.push_back({"16bit", bmp({16, 4, 3})});
  all.push_back({"32bit", bmp({32, 3, 3})});
  all.push_back({"core-8bit", bmp({8, 4, 4, true, true})});
  all.push_back({"core-24bit", bmp({24, 5, 2, true, true})});
  all.push_back({"noheader-24bit", bmp({24, 3, 7, false})});
  all.push_back({"nooffset-4bit", bmp({4, 10, 3, true, false, 0, false})});
  all.push_back({"short-24bit", bmp({24, 8, 8, true, false, 0, true, 50})});
  all.push_back({"wide-1bit", bmp({1, 300, 2})});
  Picture p{16, 5, 4};
  p.compression = 3;
  p.masks = {0xF800, 0x07E0, 0x001F};
  all.push_back({"565-16bit", bmp(p)});
  p = {32, 4, 3};
  p.compression = 6;
  p.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  all.push_back({"alpha-32bit", bmp(p)});
  for (uint32_t header : {16u, 52u, 56u, 64u, 108u, 124u}) {
    p = {header == 16 || header == 64 ? uint16_t{8} : uint16_t{16}, 6, 3};
    p.header = header;
    if (header != 16 && header != 64) {
      p.compression = 3;
      p.masks = {0x7C00, 0x03E0, 0x001F};
    }
    all.push_back({"header" + std::to_string(header), bmp(p)});
  }
  p = {32, 5, 3};
  p.header = 124;
  p.compression = 3;
  p.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
  all.push_back({"10bit-channels", bmp(p)});
  for (uint16_t bits : {8, 24, 32}) {
    p = {bits, 7, 4};
    p.topDown = true;
    all.push_back({"topdown-" + std::to_string(bits) + "bit", bmp(p)});
  }
  p = {8, 9, 4};
  p.compression = 1;
  p.codes = runLengthCodes(false);
  all.push_back({"rle8", bmp(p)});
  p = {4, 9, 4};
  p.compression = 2;
  p.codes = runLengthCodes(true);
  all.push_back({"rle4", bmp(p)});
  p = {8, 6, 5};
  p.compression = 1;
  p.codes = {4, 7, 0, 0, 2, 3};
  all.push_back({"rle8-short", bmp(p)});
  return all;
}

// ---- output ---------------------------------------------------------------------

void save(const fs::path &directory, const std::string &name, Bytes bytes,
          const uint8_t (&options)[qxfuzz::kOptionBytes]) {
  bytes.insert(bytes.end(), options, options + qxfuzz::kOptionBytes);
  fs::create_directories(directory);
  std::ofstream out(directory / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s <directory> [directory of texture files]\n", argv[0]);
    return 2;
  }
  const fs::path root(argv[1]);
  QX_InitLibrary();
  int seeds = 0;
  unsigned n = 0;
  for (const Named &t : textures(argc == 3 ? argv[2] : nullptr)) {
    for (const Variant &v : kVariants) {
      const Bytes s = stream(t.texture, v.version, v.revision, v.swapped);
      const std::string name = t.name + "-" + v.name;
      ++n;
      // Option 0: an element set, drawing, hostile doubles on every third
      // seed and the larger drawing on every fourth; 1..3 the selector.
      const uint8_t drawn = static_cast<uint8_t>((n % 8) | 8 | (n % 3 == 0 ? (n % 7) << 4 : 0) |
                                                 (n % 4 == 0 ? 128 : 0));
      const uint8_t options[] = {drawn, static_cast<uint8_t>(n * 29), static_cast<uint8_t>(n * 7),
                                 static_cast<uint8_t>(n)};
      const uint8_t plain[] = {static_cast<uint8_t>(n % 8), 0, 0, 0};
      save(root / "stream", name, s, options);
      save(root / "roundtrip", name, s, options);
      // The two largest element sets would make the seeds large and slow.
      save(root / "load", name, textureFile(s, n % (qxfuzz::kElementSets - 2)), plain);
      seeds += 3;
      if (v.version == 8 && v.revision == 1) {
        int i = 0;
        for (const Bytes &tiff : tiffFiles(s)) {
          save(root / "tiff", name + "-" + std::to_string(i++), tiff, options);
          ++seeds;
        }
      }
    }
    QX_FreeTexture(t.texture);
  }
  unsigned k = 0;
  for (const auto &[name, bytes] : pictures()) {
    for (uint8_t mode = 0; mode < 4; ++mode, ++k) {
      const uint8_t options[] = {mode, static_cast<uint8_t>(3 - mode), static_cast<uint8_t>(k % 4),
                                 0};
      save(root / "bmp", name + "-" + std::to_string(mode), bytes, options);
      ++seeds;
    }
  }
  std::printf("%d seeds written to %s\n", seeds, argv[1]);
  return 0;
}
