// Arrays of numbers in the foreign byte order: every value's bytes reversed
// between memory and stream.

#include "persist/stream.h"

#include "qx32100.h"

#include <algorithm>

namespace qx {
namespace {

// Moves arrays of 2, 4 or 8-byte numbers between memory and a stream, reversing each value's
// bytes. The public calls only fix the value size; reading reverses in place in the caller's
// buffer, while writing reverses a temporary copy because the caller's values are const.
void reverseEach(unsigned char *bytes, int32_t count, int32_t size) {
  for (int32_t i = 0; i < count; ++i, bytes += size) std::reverse(bytes, bytes + size);
}

int16_t readSwapped(Stream *stream, int16_t count, void *values, int32_t size) {
  if (count <= 0) return 0;
  // Widening first keeps the product in range: at most 32767 * 8 = 262136 bytes.
  int32_t n = int32_t{count} * size;
  if (streamRead(stream, values, n) < n) return QX_ERR_SHORT_READ;
  reverseEach(static_cast<unsigned char *>(values), count, size);
  return 0;
}

int16_t writeSwapped(Stream *stream, int16_t count, const void *values, int32_t size) {
  // A negative count becomes 0 but still passes through the allocation and an empty write, unlike
  // reading, which returns at once.
  int32_t n = int32_t{std::max<int16_t>(count, 0)} * size;
  auto *copy = static_cast<unsigned char *>(QX_ALLOC_PTR(n));
  if (!copy) return QX_ERR_NO_MEMORY;
  if (n > 0) std::copy_n(static_cast<const unsigned char *>(values), n, copy);
  // Dividing n recovers the clamped count: 3 values of 4 bytes give 12 / 4 = 3.
  reverseEach(copy, n / size, size);
  int32_t written = streamWrite(stream, copy, n);
  // Released before the outcome is judged, so a failed write frees the copy as well.
  FreePtr(copy);
  return written == n ? 0 : QX_ERR_INCOMPLETE;
}

} // namespace

int16_t readSwapped16(Stream *stream, int16_t count, void *values) {
  return readSwapped(stream, count, values, 2);
}

int16_t readSwapped32(Stream *stream, int16_t count, void *values) {
  return readSwapped(stream, count, values, 4);
}

int16_t readSwapped64(Stream *stream, int16_t count, void *values) {
  return readSwapped(stream, count, values, 8);
}

int16_t writeSwapped16(Stream *stream, int16_t count, const void *values) {
  return writeSwapped(stream, count, values, 2);
}

int16_t writeSwapped32(Stream *stream, int16_t count, const void *values) {
  return writeSwapped(stream, count, values, 4);
}

int16_t writeSwapped64(Stream *stream, int16_t count, const void *values) {
  return writeSwapped(stream, count, values, 8);
}

} // namespace qx
