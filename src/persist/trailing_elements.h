// Blocks of the host's own data stored after a texture in a file or a data
// block: bytes as they are, or 16-, 32- and 64-bit values big-endian.
#pragma once

#include "persist/stream.h"
#include "qx32100.h"

#include <cstdint>

namespace qx {

using TrailingElement = QX_TrailingElement;

// Element kinds; any other kind is neither written nor read.
inline constexpr int16_t kElementBytes = 1;
inline constexpr int16_t kElement16 = 2;
inline constexpr int16_t kElement32 = 3;
inline constexpr int16_t kElement64 = 4;
// An element holds at most this many values; the rest of a larger one is
// neither written nor read.
inline constexpr int32_t kElementMaxValues = 32767;
// Bytes after a stream that never count as room for elements.
inline constexpr int64_t kElementSlack = 33174;

// Writes the elements in order with nothing between them. Answers 0; 21 when
// an element was not written completely; 8 when a temporary buffer is
// missing. A count of 0 or below writes nothing.
int16_t writeElements(Stream *stream, int16_t count, const TrailingElement *elements);
// Reads the elements into the host's buffers. Answers 0, or 5 when the
// stream holds less than an element needs.
int16_t readElements(Stream *stream, int16_t count, TrailingElement *elements);
// Whether rest bytes after a stream hold the elements: their sizes (skipped
// kinds included) add up to less than rest, less 33174 when rest is at least
// that.
bool elementsFit(int64_t rest, int16_t count, const TrailingElement *elements);

} // namespace qx
