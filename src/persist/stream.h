// Byte streams over disk files and RAM files, opened by name, and the arrays
// of foreign-order numbers read and written through them.
#pragma once

#include "persist/ramfile.h"
#include "support/platform_file.h"

#include <cstdint>

namespace qx {

// Kept by callers on their own stack; opening fills it, closing releases what
// the opening took (a disk file; a RAM file stays with its owner).
struct Stream {
  FileHandle file;  // the open disk file; 0 for a RAM stream
  int16_t isRam;    // 1 when the stream works on a RAM file
  RamFile *ramFile; // the RAM file of a RAM stream
};

// A name of a live RAM file opens a stream on it from its start (its length
// stays). Any other name opens a disk file: with create != 0 it is created or
// truncated, else opened for reading. Answers 0, or 1 when the disk file
// cannot be opened or created (or name is null).
int16_t streamOpen(Stream *stream, const char *name, int16_t create);
// A disk stream on a file that its caller opened and closes itself; such a
// stream is not given to streamClose.
Stream streamOnFile(FileHandle file);
// Answers 0.
int16_t streamClose(Stream *stream);
// A RAM stream answers the bytes copied (fewer than n at the end of the
// data); a disk stream answers n, or 0 when not all n bytes arrived.
int32_t streamRead(Stream *stream, void *buffer, int32_t n);
// Answers n when all bytes were written, else 0.
int32_t streamWrite(Stream *stream, const void *buffer, int32_t n);
// Origin 0 start, 1 current position, 2 end. Answers the new position from
// the start, or -1.
int32_t streamSeek(Stream *stream, int32_t offset, int16_t origin);
int32_t streamTell(Stream *stream);

// Reads count values of 2, 4 or 8 bytes into values and reverses the bytes of
// each. Answers 0, or 5 when fewer bytes arrived (those stay unconverted).
// Counts are 0..32767; a negative count transfers nothing.
int16_t readSwapped16(Stream *stream, int16_t count, void *values);
int16_t readSwapped32(Stream *stream, int16_t count, void *values);
int16_t readSwapped64(Stream *stream, int16_t count, void *values);
// Writes count values with the bytes of each reversed, leaving the caller's
// values as they are. Answers 0; 21 when fewer bytes were written; 8 when the
// temporary buffer cannot be allocated.
int16_t writeSwapped16(Stream *stream, int16_t count, const void *values);
int16_t writeSwapped32(Stream *stream, int16_t count, const void *values);
int16_t writeSwapped64(Stream *stream, int16_t count, const void *values);

// The byte-order mark of the library's platform: "II", little-endian.
inline constexpr int16_t kByteOrderLittle = 18761;
// The mark of big-endian data: "MM".
inline constexpr int16_t kByteOrderBig = 19789;
int16_t hostByteOrder();

} // namespace qx
