// Picture loading: the files named by the Image Map layers and the Bump Map,
// read anew at the start of every drawing and laid onto their picture maps.

#include "render/pictures.h"

#include "render/bmp_reader.h"
#include "render/prepare.h"

#include <algorithm>
#include <cstring>

namespace qx {
namespace {

constexpr char kPictureExtension[] = ".BMP";
constexpr size_t kExtensionLength = sizeof kPictureExtension - 1;

void putColor(PixMap *map, int32_t x, int32_t y, DibColor c) {
  unsigned char *p = pixelAddress(map, x, y);
  p[0] = c.blue;
  p[1] = c.green;
  p[2] = c.red;
}

// Writes every map pixel (j, i) from the picture pixel that source(i, j, &row,
// &column) names; a pixel for which it answers false becomes black.
template <typename Source> void mapEach(PixMap *map, const DibView &picture, Source source) {
  for (int32_t i = 0; i < map->height; ++i) {
    for (int32_t j = 0; j < map->width; ++j) {
      int32_t row, column;
      putColor(map, j, i,
               source(i, j, &row, &column) ? dibPixel(picture, row, column) : DibColor{});
    }
  }
}

// Length of the text in the field, reading no byte past its terminator nor
// past limit bytes.
size_t boundedLength(const char *text, size_t limit) {
  const void *end = std::memchr(text, '\0', limit);
  return end ? static_cast<size_t>(static_cast<const char *>(end) - text) : limit;
}

} // namespace

int16_t mapPicture(PixMap *map, const unsigned char *picture, int16_t mapping) {
  if (!map || !map->bits || !picture) return 0;
  const DibView p = viewDib(picture);
  const int32_t wm = map->width, hm = map->height, wp = p.width, hp = p.height;
  switch (mapping) {
  case kMappingStretch:
    mapEach(map, p, [&](int32_t i, int32_t j, int32_t *row, int32_t *column) {
      *row = static_cast<int32_t>(int64_t{i} * hp / hm);
      *column = static_cast<int32_t>(int64_t{j} * wp / wm);
      return true;
    });
    break;
  case kMappingCentre: {
    const int32_t c0 = wp / 2 - wm / 2, r0 = hp / 2 - hm / 2;
    mapEach(map, p, [&](int32_t i, int32_t j, int32_t *row, int32_t *column) {
      *row = r0 + i;
      *column = c0 + j;
      return *row >= 0 && *row < hp && *column >= 0 && *column < wp;
    });
    break;
  }
  case kMappingTile:
  case kMappingTileToo:
    mapEach(map, p, [&](int32_t i, int32_t j, int32_t *row, int32_t *column) {
      *row = i % hp;
      *column = j % wp;
      return true;
    });
    break;
  default: // no mapping: the map stays as it was
    break;
  }
  return 1;
}

int16_t loadPicture(PixMap *picture, char *file, size_t fileBytes, int16_t mapping) {
  if (!picture || !file || fileBytes == 0) return QX_ERR_NO_TEXTURE;
  const size_t room = std::min(fileBytes, kPictureFileBytes);
  char name[kPictureFileBytes];
  size_t length = boundedLength(file, room - 1);
  if (length == 0) return QX_ERR_NO_TEXTURE;
  std::memcpy(name, file, length);
  // A name without any dot, a dot in a directory part counting as one, is
  // given the extension in the field itself, so that the stored name keeps
  // it. A name too long for the field to take it is used unchanged.
  if (!std::memchr(name, '.', length) && length + kExtensionLength < room) {
    std::memcpy(file + length, kPictureExtension, kExtensionLength + 1);
    std::memcpy(name + length, kPictureExtension, kExtensionLength);
    length += kExtensionLength;
  }
  name[length] = '\0';
  unsigned char *dib = readDib(name);
  if (!dib) return QX_ERR_SHORT_READ;
  const int16_t mapped = mapPicture(picture, dib, mapping);
  freeDib(dib);
  return mapped ? QX_OK : QX_ERR_NO_MEMORY;
}

int16_t loadPictures(Texture *texture) {
  if (!texture || !texture->sample.renderState) return 1;
  RenderState *state = texture->sample.renderState;
  if (state->pictures) {
    const int16_t layers = std::min(state->preparedLayers, state->tableLayers);
    int16_t i = 0;
    for (ColorLayer *layer = texture->layers; layer && i < layers; layer = layer->next, ++i) {
      if (state->pictures[i])
        loadPicture(state->pictures[i], layer->pictureFile, sizeof layer->pictureFile,
                    layer->pictureMapping);
    }
  }
  if (state->bumpPicture) {
    BumpLayer &bump = texture->bump;
    loadPicture(state->bumpPicture, bump.pictureFile, sizeof bump.pictureFile, bump.pictureMapping);
  }
  return 1;
}

} // namespace qx
