// A BMP picture: decoded from its bytes and read from a file, which must give
// the same picture; laid onto maps of a few sizes by every mapping mode; and
// drawn through an Image Map colour layer and a Bump Map bump layer that name
// the file. Options: 0 the layer's mapping mode, 1 the bump layer's, 2 the
// drawing's size and whether the name is given without its extension, 3 the
// way of drawing.

#include "fuzz_target.h"

#include "frame/kinds.h"
#include "frame/texture.h"
#include "render/bmp_reader.h"
#include "render/pictures.h"
#include "render/pixmap.h"

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace qxfuzz;

namespace {

constexpr int16_t kMappings[] = {0, 1, 2, -1, 3, -2, 5, 0x7FFF};
// The picture laid onto a map of width x height by the mapping mode; the
// map's pixel bytes.
std::vector<uint8_t> mapped(const unsigned char *picture, int16_t width, int16_t height,
                            int16_t mapping) {
  qx::PixMap *map = qx::pixmapNew(width, height);
  if (!map) return {};
  QXF_CHECK(qx::mapPicture(map, picture, mapping) == 1, "a picture maps onto a map");
  std::vector<uint8_t> pixels(map->bits, map->bits + int64_t{map->rowBytes} * height);
  qx::pixmapFree(map);
  return pixels;
}

void compareReaders(const Input &in, const std::string &path) {
  qx::BmpStatus decodedStatus, readStatus;
  unsigned char *decoded = qx::decodeBmp(in.data, in.size, &decodedStatus);
  unsigned char *read = qx::readDib(path.c_str(), &readStatus);
  QXF_CHECK((decoded == nullptr) == (read == nullptr),
            "the file and its bytes are the same picture or none");
  QXF_CHECK(decodedStatus == readStatus, "the file and its bytes have the same status");
  QXF_CHECK(qx::bmpDecoded(decodedStatus) == (decoded != nullptr),
            "a picture comes with a status that has one");
  if (decoded) {
    // Rows that the input holds, or that run-length codes justify.
    const int64_t justified =
        std::max<int64_t>(int64_t{256} * static_cast<int64_t>(in.size), int64_t{16} << 20);
    QXF_CHECK(qx::viewDib(decoded).rowsHeld <= justified,
              "a picture holds no more rows than its input justifies");
    const qx::DibView a = qx::viewDib(decoded), b = qx::viewDib(read);
    QXF_CHECK(a.width == b.width && a.height == b.height && a.bitCount == b.bitCount &&
                  a.colours == b.colours && std::memcmp(decoded, read, 40) == 0 &&
                  std::memcmp(a.table, b.table, 4 * static_cast<size_t>(a.colours)) == 0,
              "the file and its bytes have the same header and colour table");
    QXF_CHECK(a.width >= 1 && a.height >= 1 && a.width <= qx::kPictureSideMax &&
                  a.height <= qx::kPictureSideMax,
              "a picture has sides within the limits");
    const int16_t sizes[][2] = {{1, 1}, {5, 3}, {17, 9}};
    for (const auto &s : sizes)
      for (int16_t mapping : {int16_t{0}, int16_t{1}, int16_t{2}})
        QXF_CHECK(mapped(decoded, s[0], s[1], mapping) == mapped(read, s[0], s[1], mapping),
                  "the file and its bytes map to the same pixels");
  }
  qx::freeDib(decoded);
  qx::freeDib(read);
}

void drawThroughLayers(const Input &in, const std::string &name) {
  QX_Texture *texture = QX_AllocTexture();
  if (!texture) return;
  if (qx::ColorLayer *layer = texture->layers) {
    layer->kind = qx::kColorImageMap;
    std::strncpy(layer->pictureFile, name.c_str(), sizeof layer->pictureFile - 1);
    layer->pictureMapping = kMappings[in.option[0] % std::size(kMappings)];
  }
  texture->bump.kind = qx::kBumpMap;
  std::strncpy(texture->bump.pictureFile, name.c_str(), sizeof texture->bump.pictureFile - 1);
  texture->bump.pictureMapping = kMappings[in.option[1] % std::size(kMappings)];
  texture->bump.amplitude = 2.0;
  const bool large = (in.option[2] & 1) != 0;
  drawSmall(texture, large ? 16 : 5, large ? 11 : 4, in.option[3]);
  QX_FreeTexture(texture);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  startLibrary();
  const Input in = splitInput(data, size);
  // A name without a dot is opened with ".BMP" appended.
  static const std::string bare = tempPath("picture");
  static const std::string path = bare + ".BMP";
  writeFile(path, in.data, in.size);
  MemoryBalance balance(size);
  compareReaders(in, path);
  drawThroughLayers(in, (in.option[2] & 2) ? bare : path);
  return 0;
}
