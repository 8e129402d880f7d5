// Pixel maps: allocation and release, the lock count, and reading and writing
// pixels.

#include "render/pixmap.h"

#include "render/caches.h"
#include "support/memory.h"

#include <algorithm>
#include <cstring>

namespace qx {
namespace {

// Storing byte by byte, low byte first, gives the header's little-endian order whatever the host's
// byte order or the alignment of `at`: 24 becomes 18 00 in hex.
void put16(unsigned char *at, uint16_t v) {
  at[0] = static_cast<unsigned char>(v);
  at[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char *at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The 40-byte header of a bottom-up, uncompressed 24-bit DIB: size, width,
// height, planes, bit count, compression, image size, horizontal and vertical
// resolution, colours used, colours important.
void writeHeader(PixMap *map) {
  unsigned char *h = map->dib;
  put32(h + 0, kDibHeaderBytes);
  put32(h + 4, static_cast<uint32_t>(map->width));
  // A positive height marks the rows as bottom-up, which is the order pixelAddress counts on when
  // it places row y at height - 1 - y.
  put32(h + 8, static_cast<uint32_t>(map->height));
  put16(h + 12, 1);
  put16(h + 14, 24);
  put32(h + 16, 0);
  // At most 98304 x 32767 bytes: fits the unsigned 32-bit field.
  put32(h + 20, static_cast<uint32_t>(int64_t{map->rowBytes} * map->height));
  put32(h + 24, 0);
  put32(h + 28, 0);
  put32(h + 32, 0);
  put32(h + 36, 0);
}

} // namespace

int64_t rowBytesFor(int32_t bitCount, int64_t width) {
  if (width < 1) return 0;
  int64_t bytes;
  switch (bitCount) {
  case 1:
    // Part of a byte counts as a whole one: 9 one-bit pixels take (9 + 7) / 8 = 2 bytes.
    bytes = (width + 7) / 8;
    break;
  case 4:
    bytes = (width + 1) / 2;
    break;
  case 8:
    bytes = width;
    break;
  case 16:
    bytes = 2 * width;
    break;
  case 24:
    bytes = 3 * width;
    break;
  default:
    return 0;
  }
  // Rounds up to the 4-byte row boundary: 5 pixels at 24 bits are 15 bytes, stored as 16.
  return (bytes + 3) / 4 * 4;
}

// The product is formed in 64 bits because the largest map, 98304 x 32767 bytes, exceeds a signed
// 32-bit integer. A height below 0 counts as 0, leaving the header alone.
int64_t dibBytes(int16_t width, int16_t height) {
  return rowBytesFor(24, width) * std::max<int64_t>(height, 0) + kDibHeaderBytes;
}

PixMap *pixmapNew(int16_t width, int16_t height) {
  if (width < 1 || height < 1) return nullptr;
  // The cleared record starts with no locks and a cacheCount of 0, so locking or freeing a new map
  // visits no cache slot.
  auto *map = static_cast<PixMap *>(QX_ALLOC_PTR_CLEAR(sizeof(PixMap)));
  if (!map) return nullptr;
  map->width = width;
  map->height = height;
  map->rowBytes = static_cast<int32_t>(rowBytesFor(24, width));
  map->dib = static_cast<unsigned char *>(
      PlatformAlloc(static_cast<size_t>(dibBytes(width, height)), true));
  if (!map->dib) {
    FreePtr(map);
    return nullptr;
  }
  writeHeader(map);
  map->bits = map->dib + kDibHeaderBytes;
  map->alphaPlane = static_cast<unsigned char *>(
      PlatformAlloc(static_cast<size_t>(int64_t{width} * height), true));
  if (!map->alphaPlane) {
    PlatformFree(map->dib);
    FreePtr(map);
    return nullptr;
  }
  return map;
}

int16_t pixmapLock(PixMap *map) {
  if (!map) return QX_ERR_NO_TEXTURE;
  ++map->lockCount;
  // Slots may be empty: the recursive call answers an error for null, which is ignored here.
  for (int i = 0; i < map->cacheCount; ++i) pixmapLock(map->caches[i]);
  if (map->cacheCount > 0) pixmapLock(map->lightCache);
  return QX_OK;
}

int16_t pixmapUnlock(PixMap *map) {
  if (!map) return QX_ERR_NO_TEXTURE;
  // The count stops at 0, yet the caches below are still unlocked, each with its own count.
  if (map->lockCount != 0) --map->lockCount;
  for (int i = map->cacheCount - 1; i >= 0; --i) pixmapUnlock(map->caches[i]);
  if (map->cacheCount > 0) pixmapUnlock(map->lightCache);
  return QX_OK;
}

int16_t pixmapFree(PixMap *map) {
  if (!map) return QX_ERR_NO_TEXTURE;
  while (map->lockCount > 0) pixmapUnlock(map);
  // Must come before FreePtr, since the cache slots are fields of the record.
  releaseCaches(map);
  PlatformFree(map->dib);
  PlatformFree(map->alphaPlane);
  FreePtr(map);
  return QX_OK;
}

void getPixel(const PixMap *map, int x, int y, double *r, double *g, double *b) {
  if (!pixelInside(map, x, y)) {
    *r = *g = *b = 0.0;
    return;
  }
  const unsigned char *p = pixelAddress(map, x, y);
  *r = byteToChannel(p[2]);
  *g = byteToChannel(p[1]);
  *b = byteToChannel(p[0]);
}

void fillBlock(PixMap *map, int n, int x, int y, double r, double g, double b) {
  const unsigned char blue = channelToByte(b), green = channelToByte(g), red = channelToByte(r);
  // Clipping in 64 bits keeps x + n from overflowing. With x = -2 and n = 5, left is 0 and right
  // is 3, so three columns are painted.
  const int64_t left = std::max<int64_t>(x, 0);
  const int64_t top = std::max<int64_t>(y, 0);
  const int64_t right = std::min<int64_t>(int64_t{x} + n, map->width);
  const int64_t bottom = std::min<int64_t>(int64_t{y} + n, map->height);
  if (left >= right || top >= bottom) return;
  const size_t spanBytes = static_cast<size_t>(3 * (right - left));
  for (int64_t row = top; row < bottom; ++row) {
    unsigned char *p = pixelAddress(map, static_cast<int>(left), static_cast<int>(row));
    // Equal channels let one memset fill the span; spanBytes counts pixels only, so row padding
    // stays untouched.
    if (blue == green && green == red) {
      std::memset(p, blue, spanBytes);
      continue;
    }
    for (int64_t column = left; column < right; ++column, p += 3) {
      p[0] = blue;
      p[1] = green;
      p[2] = red;
    }
  }
}

void clearPixMap(PixMap *map) {
  pixmapLock(map);
  // A square of the longer side covers the whole map once clipped: 640 x 480 uses n = 640, cut to
  // 480 rows.
  fillBlock(map, std::max(map->width, map->height), 0, 0, 0.0, 0.0, 0.0);
  pixmapUnlock(map);
}

} // namespace qx
