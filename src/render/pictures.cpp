// Picture loading: the files named by the Image Map layers and the Bump Map,
// read anew at the start of every drawing (opened by path, or their bytes
// asked of the host's opener) and laid onto their picture maps, and the
// reports of the pictures that cannot be read.

#include "render/pictures.h"

#include "render/bmp_reader.h"
#include "render/picture_reader.h"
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

// Writes every map pixel (j, i) that lies in the frame from the frame pixel
// (j, top + i): from the picture pixel that source(top + i, j, &row,
// &column) names, or black when it answers false.
template <typename Source>
void mapEach(PixMap *map, const DibView &picture, const PictureFrame &frame, Source source) {
  // Map rows before the frame's first (a strip above the picture) or after
  // its last are left alone.
  const int64_t first = std::max<int64_t>(-int64_t{frame.top}, 0);
  const int64_t rows = std::min<int64_t>(map->height, int64_t{frame.height} - frame.top);
  const int32_t columns = std::min<int32_t>(map->width, frame.width);
  for (auto i = static_cast<int32_t>(first); i < rows; ++i) {
    const int32_t y = frame.top + i;
    for (int32_t j = 0; j < columns; ++j) {
      int32_t row, column;
      putColor(map, j, i,
               source(y, j, &row, &column) ? dibPixel(picture, row, column) : DibColor{});
    }
  }
}

// Length of the text in the field, reading no byte past its terminator nor
// past limit bytes.
size_t boundedLength(const char *text, size_t limit) {
  const void *end = std::memchr(text, '\0', limit);
  return end ? static_cast<size_t>(static_cast<const char *>(end) - text) : limit;
}

int16_t reasonOf(BmpStatus status) {
  switch (status) {
  case BmpStatus::Ok:
    return 0;
  case BmpStatus::Truncated:
    return QXE_PICTURE_TRUNCATED;
  case BmpStatus::BlackPixels:
    return QXE_PICTURE_BLACK;
  case BmpStatus::NotBmp:
    return QXE_PICTURE_NOT_BMP;
  case BmpStatus::Unsupported:
    return QXE_PICTURE_UNSUPPORTED;
  case BmpStatus::Damaged:
    return QXE_PICTURE_DAMAGED;
  case BmpStatus::NoMemory:
    return QXE_PICTURE_NO_MEMORY;
  case BmpStatus::NotFound:
    return QXE_PICTURE_NOT_FOUND;
  case BmpStatus::NotAFile:
    return QXE_PICTURE_NOT_A_FILE;
  case BmpStatus::Unreadable:
    return QXE_PICTURE_UNREADABLE;
  }
  return QXE_PICTURE_UNREADABLE;
}

// Paints the first `rows` rows of the map black.
void clearRows(PixMap *map, int32_t rows) {
  rows = std::clamp<int32_t>(rows, 0, map->height);
  for (int32_t y = 0; y < rows; ++y)
    std::memset(pixelAddress(map, 0, y), 0, 3 * size_t(map->width));
}

// Makes the picture map in *slot at least width x height, replacing it by a
// black one that large; false (the map as it was) when that cannot be made.
bool fitPicture(PixMap **slot, int32_t width, int32_t height) {
  PixMap *old = *slot;
  if (old->width >= width && old->height >= height) return true;
  width = std::max<int32_t>(width, old->width);
  height = std::max<int32_t>(height, old->height);
  if (width > INT16_MAX || height > INT16_MAX) return false;
  PixMap *map = pixmapNew(static_cast<int16_t>(width), static_cast<int16_t>(height));
  if (!map) return false;
  pixmapLock(map);
  pixmapUnlock(old);
  pixmapFree(old);
  *slot = map;
  return true;
}

// The strip a drawing loads its pictures for, or null for a whole drawing.
struct StripWindow {
  int32_t width, height, top, rows;
};

// Loads the picture in *slot for a whole drawing or a strip and reports it
// when it cannot be read.
void loadOne(Texture *texture, int16_t layer, PixMap **slot, char *file, size_t fileBytes,
             int16_t mapping, const StripWindow *strip) {
  const HostSettings *settings = hostSettingsOf(texture);
  PictureLoad load;
  load.folder = settings ? settings->pictureFolder : nullptr;
  load.open = settings ? settings->pictureOpener : nullptr;
  load.openContext = settings ? settings->pictureOpenerContext : nullptr;
  int32_t rows = 0; // the strip's rows of the picture map
  int16_t result;
  if (strip) {
    // The Bump Map has one more pixel on every side.
    const int32_t border = layer < 0 ? 2 : 0;
    rows = std::max(std::min(strip->rows, strip->height - strip->top), 0) + border;
    load.framed = true;
    load.frame = {strip->width + border, strip->height + border, strip->top};
  }
  if (strip && !fitPicture(slot, load.frame.width, rows)) {
    char name[kPictureFileBytes] = {};
    std::memcpy(name, file, boundedLength(file, std::min(fileBytes, kPictureFileBytes) - 1));
    picturePath(load.folder, name, load.path);
    load.reason = QXE_PICTURE_NO_MEMORY;
    result = QX_ERR_NO_MEMORY;
  } else {
    result = loadPicture(*slot, file, fileBytes, mapping, &load);
  }
  // A strip that cannot show its picture shows black, not the rows that an
  // earlier strip left in the map.
  if (strip && result != QX_OK) clearRows(*slot, rows);
  if (load.reason != 0 && settings && settings->pictureReport)
    settings->pictureReport(layer, load.path, load.reason, pictureReasonText(load.reason),
                            settings->pictureReportContext);
}

int16_t loadAll(Texture *texture, const StripWindow *strip) {
  if (!texture || !texture->sample.renderState) return 1;
  RenderState *state = texture->sample.renderState;
  if (state->pictures) {
    const int16_t layers = std::min(state->preparedLayers, state->tableLayers);
    int16_t i = 0;
    for (ColorLayer *layer = texture->layers; layer && i < layers; layer = layer->next, ++i) {
      if (state->pictures[i])
        loadOne(texture, i, &state->pictures[i], layer->pictureFile, sizeof layer->pictureFile,
                layer->pictureMapping, strip);
    }
  }
  if (state->bumpPicture) {
    BumpLayer &bump = texture->bump;
    loadOne(texture, -1, &state->bumpPicture, bump.pictureFile, sizeof bump.pictureFile,
            bump.pictureMapping, strip);
  }
  return 1;
}

} // namespace

bool picturePath(const char *folder, const char *name, char (&path)[kPicturePathBytes]) {
  path[0] = '\0';
  const size_t n = std::strlen(name);
  const size_t f = folder && name[0] != '/' ? std::strlen(folder) : 0;
  const bool separator = f > 0 && folder[f - 1] != '/';
  if (f + separator + n >= kPicturePathBytes) return false;
  if (f) std::memcpy(path, folder, f);
  if (separator) path[f] = '/';
  std::memcpy(path + f + separator, name, n + 1);
  return true;
}

int16_t mapPicture(PixMap *map, const unsigned char *picture, int16_t mapping) {
  if (!map) return 0;
  return mapPicture(map, picture, mapping, wholeFrame(map));
}

int16_t mapPicture(PixMap *map, const unsigned char *picture, int16_t mapping,
                   const PictureFrame &frame) {
  if (!map || !map->bits || !picture) return 0;
  const DibView p = viewDib(picture);
  const int32_t wm = frame.width, hm = frame.height, wp = p.width, hp = p.height;
  switch (mapping) {
  case kMappingStretch:
    mapEach(map, p, frame, [&](int32_t i, int32_t j, int32_t *row, int32_t *column) {
      *row = static_cast<int32_t>(int64_t{i} * hp / hm);
      *column = static_cast<int32_t>(int64_t{j} * wp / wm);
      return true;
    });
    break;
  case kMappingCentre: {
    const int32_t c0 = wp / 2 - wm / 2, r0 = hp / 2 - hm / 2;
    mapEach(map, p, frame, [&](int32_t i, int32_t j, int32_t *row, int32_t *column) {
      *row = r0 + i;
      *column = c0 + j;
      return *row >= 0 && *row < hp && *column >= 0 && *column < wp;
    });
    break;
  }
  case kMappingTile:
  case kMappingTileToo:
    mapEach(map, p, frame, [&](int32_t i, int32_t j, int32_t *row, int32_t *column) {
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

PictureName finalPictureName(const char *folder, const char *file, size_t fileBytes,
                             char (&path)[kPicturePathBytes]) {
  PictureName out;
  path[0] = '\0';
  if (!file || fileBytes == 0) return out;
  const size_t room = std::min(fileBytes, kPictureFileBytes);
  char name[kPictureFileBytes];
  size_t length = boundedLength(file, room - 1);
  if (length == 0) return out;
  out.length = length;
  std::memcpy(name, file, length);
  // A name without any dot, a dot in a directory part counting as one, is
  // given the extension, which the field keeps once the picture is read. A
  // name too long for the field to take it is used unchanged.
  if (!std::memchr(name, '.', length) && length + kExtensionLength < room) {
    std::memcpy(name + length, kPictureExtension, kExtensionLength);
    length += kExtensionLength;
    out.extended = true;
  }
  name[length] = '\0';
  // The folder is bounded so that every name fits after it.
  out.fits = picturePath(folder, name, path);
  if (!out.fits) std::memcpy(path, name, length + 1);
  return out;
}

int16_t resolvePictureName(const char *folder, const char *name, char *buffer, size_t bufferSize) {
  if (buffer && bufferSize > 0) buffer[0] = '\0';
  if (!name || !buffer) return QX_ERR_BAD_RANGE;
  char path[kPicturePathBytes];
  const PictureName picture = finalPictureName(folder, name, kPictureFileBytes, path);
  const size_t length = std::strlen(path);
  if (picture.length == 0 || !picture.fits || length >= bufferSize) return QX_ERR_BAD_RANGE;
  std::memcpy(buffer, path, length + 1);
  return QX_OK;
}

namespace {

// The reason an opener's failure is reported as.
int16_t openerFailure(int16_t answer) {
  switch (answer) {
  case QXE_PICTURE_NOT_FOUND:
  case QXE_PICTURE_NOT_A_FILE:
  case QXE_PICTURE_UNREADABLE:
  case QXE_PICTURE_TOO_LARGE:
  case QXE_PICTURE_NO_MEMORY:
  case QXE_PICTURE_REFUSED:
    return answer;
  default:
    return QXE_PICTURE_BAD_OPENER;
  }
}

// The picture of the bytes that the host's opener answers for the path: a
// BMP read as from a file, other bytes through the bytes reader. The bytes
// are released, exactly once, before this answers.
unsigned char *readOpened(const PictureLoad &load, int16_t *reason) {
  const void *bytes = nullptr;
  size_t size = 0;
  QXE_PictureBytesReleaseProc release = nullptr;
  void *releaseContext = nullptr;
  const int16_t answer =
      load.open(load.openContext, load.path, &bytes, &size, &release, &releaseContext);
  if (answer != 0) {
    *reason = openerFailure(answer);
    return nullptr;
  }
  unsigned char *dib = nullptr;
  if (!bytes && size > 0) {
    *reason = QXE_PICTURE_BAD_OPENER;
  } else {
    BmpStatus status;
    const auto *data = static_cast<const uint8_t *>(bytes);
    dib = decodeBmp(data, data ? size : 0, &status);
    *reason = reasonOf(status);
    if (!dib && status == BmpStatus::NotBmp)
      dib = readBytesThroughPictureReader(bytes, data ? size : 0, reason);
  }
  if (release) release(releaseContext, bytes, size);
  return dib;
}

} // namespace

int16_t loadPicture(PixMap *picture, char *file, size_t fileBytes, int16_t mapping,
                    PictureLoad *load) {
  PictureLoad plain;
  if (!load) load = &plain;
  load->reason = 0;
  load->path[0] = '\0';
  if (!picture || !file || fileBytes == 0) return QX_ERR_NO_TEXTURE;
  const PictureName name = finalPictureName(load->folder, file, fileBytes, load->path);
  if (name.length == 0) {
    load->reason = QXE_PICTURE_NO_NAME;
    return QX_ERR_NO_TEXTURE;
  }
  // The stored name keeps the extension.
  if (name.extended) std::memcpy(file + name.length, kPictureExtension, kExtensionLength + 1);
  if (!name.fits) {
    load->reason = QXE_PICTURE_UNREADABLE;
    return QX_ERR_SHORT_READ;
  }
  unsigned char *dib;
  if (load->open) {
    dib = readOpened(*load, &load->reason);
  } else {
    BmpStatus status;
    dib = readDib(load->path, &status);
    load->reason = reasonOf(status);
    // A file that is no BMP goes to the host's picture reader, if there is one.
    if (!dib && status == BmpStatus::NotBmp)
      dib = readThroughPictureReader(load->path, &load->reason);
  }
  if (!dib) return QX_ERR_SHORT_READ;
  const int16_t mapped = load->framed ? mapPicture(picture, dib, mapping, load->frame)
                                      : mapPicture(picture, dib, mapping);
  freeDib(dib);
  if (!mapped) load->reason = QXE_PICTURE_NO_MEMORY;
  return mapped ? QX_OK : QX_ERR_NO_MEMORY;
}

int16_t loadPictures(Texture *texture) {
  return loadAll(texture, nullptr);
}

int16_t loadStripPictures(Texture *texture, int32_t width, int32_t height, int32_t top,
                          int32_t rows) {
  const StripWindow strip{width, height, top, rows};
  return loadAll(texture, &strip);
}

const char *pictureReasonText(int16_t reason) {
  switch (reason) {
  case QXE_PICTURE_NO_NAME:
    return "no picture file is named";
  case QXE_PICTURE_NOT_FOUND:
    return "no such file";
  case QXE_PICTURE_NOT_A_FILE:
    return "not a regular file";
  case QXE_PICTURE_UNREADABLE:
    return "cannot be opened or read";
  case QXE_PICTURE_NOT_BMP:
    return "not a BMP picture";
  case QXE_PICTURE_UNSUPPORTED:
    return "a picture form or size that is not supported";
  case QXE_PICTURE_DAMAGED:
    return "a damaged picture";
  case QXE_PICTURE_TRUNCATED:
    return "the file ends before its pixels do; the rest is black";
  case QXE_PICTURE_BLACK:
    return "a bit count whose pixels are not decoded; drawn black";
  case QXE_PICTURE_NO_MEMORY:
    return "out of memory";
  case QXE_PICTURE_UNKNOWN_FORMAT:
    return "not a picture format that can be read";
  case QXE_PICTURE_TOO_LARGE:
    return "a picture larger than can be read";
  case QXE_PICTURE_BAD_READER:
    return "the picture reader gave an answer that cannot be used";
  case QXE_PICTURE_REFUSED:
    return "the host refused to open the picture file";
  case QXE_PICTURE_BAD_OPENER:
    return "the picture opener gave an answer that cannot be used";
  default:
    return "unknown reason";
  }
}

} // namespace qx
