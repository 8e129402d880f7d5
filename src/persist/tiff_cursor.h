// The one way the TIFF reader takes bytes from its file: a cursor that knows
// the file's size, so that every read, seek and length is checked against the
// end of the file before it is acted on.
#pragma once

#include "persist/stream.h"

#include <cstdint>

namespace qx {

struct TiffCursor {
  Stream *stream;
  uint32_t size;     // bytes in the file
  uint32_t position; // offset of the next byte to read
  bool swap;         // numbers are converted from the other byte order
};

// Learns the file's size and stays where the stream stood. 0, or 6 when the
// stream cannot tell its size.
int16_t cursorBegin(TiffCursor *cursor, Stream *stream);
// Bytes from the position to the end of the file.
uint32_t cursorRemaining(const TiffCursor *cursor);
// 5 for an offset past the end of the file, 6 when the stream does not reach
// the offset, else 0.
int16_t cursorSeek(TiffCursor *cursor, uint32_t offset);
// Exactly n bytes, or 5 when the file does not hold them.
int16_t cursorRead(TiffCursor *cursor, void *buffer, uint32_t n);
// Numbers in host order; 5 when the file ends first.
int16_t cursorRead16(TiffCursor *cursor, uint16_t *value);
int16_t cursorRead32(TiffCursor *cursor, uint32_t *value);

} // namespace qx
