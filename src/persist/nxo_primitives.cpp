// The primitives of a walk: numbers move between memory and stream in one
// call per array. Writers send the numbers as they lie in memory, which is
// little-endian on every platform the library builds for; readers of a
// stream marked with byte order 1 reverse the bytes of every value.

#include "persist/nxo.h"

#include "qx32100.h"

#include <bit>
#include <cstring>
#include <utility>

namespace qx {
namespace {

static_assert(std::endian::native == std::endian::little,
              "object streams are written in memory order, which must be little-endian");

int16_t readPlain(Stream *stream, int16_t count, void *values, int32_t size) {
  if (count <= 0) return 0;
  int32_t n = int32_t{count} * size;
  return streamRead(stream, values, n) == n ? 0 : QX_ERR_SHORT_READ;
}

int16_t writePlain(Stream *stream, int16_t count, const void *values, int32_t size) {
  if (count <= 0) return 0;
  int32_t n = int32_t{count} * size;
  return streamWrite(stream, values, n) == n ? 0 : QX_ERR_SHORT_READ;
}

int16_t read16(Stream *s, int16_t count, void *values) {
  return readPlain(s, count, values, 2);
}
int16_t read32(Stream *s, int16_t count, void *values) {
  return readPlain(s, count, values, 4);
}
int16_t read64(Stream *s, int16_t count, void *values) {
  return readPlain(s, count, values, 8);
}
int16_t readRect(Stream *s, int16_t count, void *values) {
  return readPlain(s, count, values, 8);
}
int16_t write16(Stream *s, int16_t count, const void *values) {
  return writePlain(s, count, values, 2);
}
int16_t write32(Stream *s, int16_t count, const void *values) {
  return writePlain(s, count, values, 4);
}
int16_t write64(Stream *s, int16_t count, const void *values) {
  return writePlain(s, count, values, 8);
}
int16_t writeRect(Stream *s, int16_t count, const void *values) {
  return writePlain(s, count, values, 8);
}

// A rectangle from the other byte order: each 16-bit value swapped, then the
// first and second value exchanged, and the third and fourth.
int16_t readRectSwapped(Stream *s, int16_t count, void *values) {
  if (count <= 0) return 0;
  int16_t result = readSwapped16(s, static_cast<int16_t>(count * 4), values);
  if (result != 0) return result;
  auto *bytes = static_cast<unsigned char *>(values);
  for (int16_t i = 0; i < count; ++i, bytes += 8) {
    int16_t v[4];
    std::memcpy(v, bytes, sizeof v);
    std::swap(v[0], v[1]);
    std::swap(v[2], v[3]);
    std::memcpy(bytes, v, sizeof v);
  }
  return 0;
}

} // namespace

void nxoInitTypeOps(TypeOps *ops, uint16_t version, int16_t byteOrder) {
  *ops = TypeOps{};
  const bool swapped = byteOrder == 1;
  ops->read16 = swapped ? readSwapped16 : read16;
  ops->read32 = swapped ? readSwapped32 : read32;
  ops->read64 = swapped ? readSwapped64 : read64;
  ops->readRect = swapped ? readRectSwapped : readRect;
  ops->write16 = write16;
  ops->write32 = write32;
  ops->write64 = write64;
  ops->writeRect = writeRect;
  ops->version = version;
  ops->linkField = nullptr;
}

} // namespace qx
