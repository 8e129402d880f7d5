// The bounded cursor over a TIFF file.

#include "persist/tiff_cursor.h"

#include "persist/tiff.h"
#include "qx32100.h"

namespace qx {
namespace {

uint16_t swap16(uint16_t v) {
  return static_cast<uint16_t>((v >> 8) | (v << 8));
}
// Reverses all four bytes: 0x11223344 becomes 0x44332211.
uint32_t swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

} // namespace

int16_t cursorBegin(TiffCursor *c, Stream *stream) {
  *c = TiffCursor{stream, 0, 0, false};
  int32_t start = streamTell(stream);
  // The seek to the end answers the file's size, so the stream must be put back at start
  // afterwards. A negative answer is caught below by end < start.
  int32_t end = streamSeek(stream, 0, 2);
  if (start < 0 || end < start || streamSeek(stream, start, 0) != start) return kTiffBadSeek;
  c->size = static_cast<uint32_t>(end);
  c->position = static_cast<uint32_t>(start);
  return 0;
}

uint32_t cursorRemaining(const TiffCursor *c) {
  // Cannot wrap below zero, because cursorBegin, cursorSeek and cursorRead keep position at or
  // below size.
  return c->size - c->position;
}

int16_t cursorSeek(TiffCursor *c, uint32_t offset) {
  if (offset > c->size) return QX_ERR_SHORT_READ;
  if (streamSeek(c->stream, static_cast<int32_t>(offset), 0) != static_cast<int32_t>(offset))
    return kTiffBadSeek;
  c->position = offset;
  return 0;
}

int16_t cursorRead(TiffCursor *c, void *buffer, uint32_t n) {
  // Compared with the remaining bytes because position + n could wrap: 10 + 0xFFFFFFFF gives 9.
  if (n > cursorRemaining(c)) return QX_ERR_SHORT_READ;
  if (streamRead(c->stream, buffer, static_cast<int32_t>(n)) != static_cast<int32_t>(n))
    return QX_ERR_SHORT_READ;
  c->position += n;
  return 0;
}

int16_t cursorRead16(TiffCursor *c, uint16_t *value) {
  if (int16_t r = cursorRead(c, value, 2)) return r;
  // cursorBegin leaves swap false; the caller sets it once the byte order mark is read.
  if (c->swap) *value = swap16(*value);
  return 0;
}

int16_t cursorRead32(TiffCursor *c, uint32_t *value) {
  if (int16_t r = cursorRead(c, value, 4)) return r;
  if (c->swap) *value = swap32(*value);
  return 0;
}

} // namespace qx
