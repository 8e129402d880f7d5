// The texture in a TIFF file: the data of the texture tag, copied into a RAM
// file and read as an object stream.

#include "persist/tiff.h"

#include "frame/attributes.h"
#include "frame/kinds.h"
#include "persist/nxo.h"
#include "persist/tiff_cursor.h"
#include "qx32100.h"

#include <algorithm>
#include <cstring>

namespace qx {
namespace {

// Copies len bytes at offset of the file into the empty RAM file. The length
// was checked against the file: the RAM file was made to hold it.
int16_t copyData(TiffCursor *c, uint32_t offset, uint32_t len, RamFile *ram) {
  if (int16_t r = cursorSeek(c, offset)) return r;
  unsigned char piece[kDiskPiece];
  while (len > 0) {
    uint32_t n = std::min<uint32_t>(len, sizeof piece);
    if (int16_t r = cursorRead(c, piece, n)) return r;
    if (ramFileWrite(ram, piece, static_cast<int32_t>(n)) != 0) return QX_ERR_NO_MEMORY;
    len -= n;
  }
  return 0;
}

int16_t readTagData(TiffReader *reader, const TiffEntry *tag, Texture **out) {
  ReadReport *report = reader->report;
  TiffCursor c;
  if (int16_t r = cursorBegin(&c, reader->stream))
    return noteFailure(report, r, 0, "the size of the file cannot be told");
  uint64_t len = uint64_t{static_cast<uint16_t>(tiffTypeSize(tag->type))} * tag->count;
  uint64_t offset = tiffEntryValue(tag);
  if (offset > c.size || len > c.size - offset)
    return noteFailure(report, QX_ERR_SHORT_READ, c.size,
                       "the file ends at byte %u, inside the texture tag's %llu bytes from byte "
                       "%llu",
                       c.size, static_cast<unsigned long long>(len),
                       static_cast<unsigned long long>(offset));
  RamFile *ram = ramFileNew(static_cast<int32_t>(len));
  if (!ram)
    return noteFailure(report, QX_ERR_NO_MEMORY, c.position,
                       "no memory for the texture tag's %llu bytes",
                       static_cast<unsigned long long>(len));
  Stream stream;
  streamOpen(&stream, ramFileName(ram), 0);
  int16_t result =
      copyData(&c, static_cast<uint32_t>(offset), static_cast<uint32_t>(len), stream.ramFile);
  if (result != 0) {
    noteFailure(report, result, c.position, "the texture tag's data cannot be read");
  } else {
    streamSeek(&stream, 0, 0);
    // Inside the tag, failures are told in offsets of the file.
    ReadReport *inner = report;
    if (inner) {
      inner->base = static_cast<int64_t>(offset);
      inner->source = "texture tag's data";
    }
    result = nxoReadTexture(&stream, out, inner);
  }
  streamClose(&stream);
  ramFileFree(ram);
  return result;
}

// Transparency 1.0 for every pin: the left one of pin 0 (which a start pin
// does not keep), then both of pins 1, 2, ... until the left one is refused.
void makeOpaque(Texture *texture) {
  const double opaque = 1.0;
  for (int16_t i = 0; i < texture->layerCount; ++i) {
    if (SetAttr(texture, i, 0, kAttrPinTransparencyLeft, &opaque) == 0) continue;
    for (int16_t k = 1; k < INT16_MAX; ++k) {
      SetAttr(texture, i, k, kAttrPinTransparencyRight, &opaque);
      if (SetAttr(texture, i, k, kAttrPinTransparencyLeft, &opaque) == 0) break;
    }
  }
}

} // namespace

int16_t tiffLoadTexture(TiffReader *reader, Texture **out) {
  *out = nullptr;
  if (!reader->directoryRead) {
    if (int16_t r = tiffReadDirectory(reader)) return r;
  }
  // Told at the first directory: the entries are sorted, not kept in place.
  const TiffEntry *tag = tiffFindTag(reader, kTextureTag);
  const int64_t directories = static_cast<uint32_t>(reader->firstDirectory);
  if (!tag)
    return noteFailure(reader->report, kTiffNoTexture, directories,
                       "no tag %u in the file's directories", unsigned{kTextureTag});
  if (tiffTypeSize(tag->type) == 0)
    return noteFailure(reader->report, kTiffNoTexture, directories,
                       "tag %u has field type %u, not 1..5", unsigned{kTextureTag},
                       unsigned{tag->type});
  return readTagData(reader, tag, out);
}

bool startsTiffFile(const void *start, size_t size) {
  return size >= 3 && (std::memcmp(start, "MM", 2) == 0 || std::memcmp(start, "II", 2) == 0);
}

Texture *loadTiffTexture(Stream *file, ReadReport *report) {
  TiffReader *reader = tiffReaderNew(file);
  if (!reader) {
    noteFailure(report, QX_ERR_NO_MEMORY, 0, "no memory for the TIFF reader");
    return nullptr;
  }
  reader->report = report;
  Texture *texture = nullptr;
  tiffLoadTexture(reader, &texture);
  tiffReaderFree(reader);
  if (texture) makeOpaque(texture);
  return texture;
}

} // namespace qx
