// Data blocks: a texture with its trailing elements in memory that the host
// owns. The block's size is the capacity that a RAM file reaches while the
// stream, the elements and the closing zero byte are written into it; every
// byte after the zero byte is zero.

#include "persist/data_blocks.h"

#include "persist/nxo.h"
#include "persist/trailing_elements.h"

#include <cstring>

namespace qx {
namespace {

const unsigned char kEnd = 0;

// A new RAM file with a stream open on it; none when memory runs out.
RamFile *openRamFile(Stream *stream) {
  RamFile *ram = ramFileNew(0);
  if (ram) streamOpen(stream, ramFileName(ram), 1);
  return ram;
}

void closeRamFile(Stream *stream, RamFile *ram) {
  streamClose(stream);
  ramFileFree(ram);
}

} // namespace

int32_t DataBlockSize(Texture *texture, int16_t count, const QX_TrailingElement *elements) {
  Stream stream;
  RamFile *ram = openRamFile(&stream);
  if (!ram) return 0;
  // Every element counts with its whole size, whatever its kind. A size
  // that could not be reached is no answer: a block of it would be too small.
  bool written = nxoWriteTexture(&stream, texture) == 0;
  for (int16_t i = 0; written && i < count; ++i)
    if (elements[i].size > 0)
      written = streamWrite(&stream, elements[i].data, elements[i].size) == elements[i].size;
  int32_t size = written && streamWrite(&stream, &kEnd, 1) == 1 ? ram->capacity : 0;
  closeRamFile(&stream, ram);
  return size;
}

int16_t TextureToDataBlock(Texture *texture, void *block, int32_t *size, int16_t count,
                           const QX_TrailingElement *elements) {
  Stream stream;
  RamFile *ram = openRamFile(&stream);
  if (!ram) return QX_ERR_NO_MEMORY;
  if (int16_t failed = nxoWriteTexture(&stream, texture)) {
    closeRamFile(&stream, ram);
    return failed;
  }
  int16_t result = writeElements(&stream, count, elements);
  if (streamWrite(&stream, &kEnd, 1) != 1) {
    closeRamFile(&stream, ram);
    return QX_ERR_NO_MEMORY;
  }
  streamClose(&stream);
  int32_t capacity = ram->capacity;
  if (capacity <= *size) {
    auto *bytes = static_cast<unsigned char *>(block);
    std::memcpy(bytes, ramFileData(ram), static_cast<size_t>(ram->length));
    std::memset(bytes + ram->length, 0, static_cast<size_t>(capacity - ram->length));
    *size = capacity;
  }
  ramFileFree(ram);
  return result;
}

Texture *DataBlockToTexture(const void *block, int32_t size, int16_t count,
                            QX_TrailingElement *elements) {
  Stream stream;
  RamFile *ram = openRamFile(&stream);
  if (!ram) return nullptr;
  // A block that cannot be copied leaves the RAM file empty: no texture.
  ramFileWrite(ram, block, size);
  streamSeek(&stream, 0, 0);
  Texture *texture = nullptr;
  nxoReadTexture(&stream, &texture);
  int32_t end = streamTell(&stream);
  if (end >= 0 && elementsFit(int64_t{size} - end, count, elements))
    readElements(&stream, count, elements);
  closeRamFile(&stream, ram);
  return texture;
}

} // namespace qx
