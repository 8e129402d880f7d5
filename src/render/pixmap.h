// The pixel map: a 24-bit device-independent bitmap in one block (40-byte
// header, then bottom-up rows of blue, green, red padded to 4 bytes) and a
// plane of one alpha byte per pixel, top row first. The same record carries
// the layer-cache slots of a pixel map that holds caches.
//
// Pixel reads and writes touch nothing but the pixels they address, so
// several threads may write different rows of one map at the same time.
#pragma once

#include "qx32100.h"

#include <cstdint>

namespace qx {
// Number of layer-cache slots in a pixel map.
inline constexpr int kCacheSlots = 16;
} // namespace qx

// The pixel-map record is the public opaque QX_PixMap. Fields keep their
// declared order.
struct QX_PixMap {
  int16_t width;                      // pixels per row
  int16_t height;                     // number of rows
  int16_t lockCount;                  // informational: the blocks never move
  unsigned char *dib;                 // header, then the pixel rows
  unsigned char *bits;                // first byte of the pixel rows (dib + 40)
  unsigned char *alphaPlane;          // width x height bytes, top row first, unpadded
  int32_t rowBytes;                   // bytes per DIB row
  QX_DeviceContext deviceContext;     // the surface last given to QX_DrawPixMap
  int16_t useCaches;                  // the current drawing reads and writes the caches
  int16_t cacheCount;                 // layer slots in use; 0 without caches
  QX_PixMap *caches[qx::kCacheSlots]; // slot i serves colour layer i
  int16_t dirty[qx::kCacheSlots];     // 1: slot i must be shaded again
  QX_PixMap *lightCache;              // slot -3: the light preview
  int16_t lightDirty;                 // dirty flag of slot -3
};

namespace qx {

using PixMap = QX_PixMap;

// Size of the header in front of the pixel rows.
inline constexpr int32_t kDibHeaderBytes = 40;

// Bytes in one DIB row of `width` pixels at `bitCount` bits per pixel (1, 4,
// 8, 16, 24; any other bit count gives 0), raised to a multiple of 4. A width
// below 1 gives 0.
int64_t rowBytesFor(int32_t bitCount, int64_t width);
// Bytes of the DIB block of a width x height map: header and rows.
int64_t dibBytes(int16_t width, int16_t height);

// A channel value as a byte: the integer part of c x 255, its low eight bits.
// Products that no 32-bit integer holds (and NaN) give 0.
inline uint8_t channelToByte(double c) {
  double v = c * 255.0;
  if (!(v > -2147483649.0 && v < 2147483648.0)) return 0;
  return static_cast<uint8_t>(static_cast<int32_t>(v));
}

// A byte as a channel value: b / 255.
inline double byteToChannel(uint8_t b) {
  return b * 0.00392156862745098;
}

// A zero-filled map with its header written, or null when a side is below 1 or
// memory runs out (nothing is left allocated then).
PixMap *pixmapNew(int16_t width, int16_t height);
// Releases the map, its caches and its blocks; 0, or 7 for null.
int16_t pixmapFree(PixMap *map);
// Counts a lock of the map and its cache slots; 0, or 7 for null.
int16_t pixmapLock(PixMap *map);
int16_t pixmapUnlock(PixMap *map);

// Whether column x, row y lies inside the map.
inline bool pixelInside(const PixMap *map, int x, int y) {
  return static_cast<unsigned>(x) < static_cast<unsigned>(map->width) &&
         static_cast<unsigned>(y) < static_cast<unsigned>(map->height);
}

// First byte (blue) of the pixel at column x, row y, row 0 at the top; the
// pixel must lie inside the map.
inline unsigned char *pixelAddress(const PixMap *map, int x, int y) {
  return map->bits + static_cast<int64_t>(map->height - 1 - y) * map->rowBytes + 3 * x;
}

// Alpha byte of the pixel at column x, row y; the pixel must lie inside the map.
inline unsigned char *alphaAddress(const PixMap *map, int x, int y) {
  return map->alphaPlane + static_cast<int64_t>(y) * map->width + x;
}

// Pixel operations: a pixel outside the map is left alone, and reads as black.
inline void setPixel(PixMap *map, int x, int y, double r, double g, double b) {
  if (!pixelInside(map, x, y)) return;
  unsigned char *p = pixelAddress(map, x, y);
  p[0] = channelToByte(b);
  p[1] = channelToByte(g);
  p[2] = channelToByte(r);
}
void getPixel(const PixMap *map, int x, int y, double *r, double *g, double *b);
// Paints the n x n block whose top-left pixel is (x, y), clipped to the map.
// The alpha plane is not touched.
void fillBlock(PixMap *map, int n, int x, int y, double r, double g, double b);
// Paints every pixel black; the alpha plane is not touched.
void clearPixMap(PixMap *map);

// QX_DrawPixMap: records the surface in the map, then copies the source
// rectangle (the whole map when none is given) onto the destination
// rectangle of the surface, both inclusive, by nearest-neighbour sampling.
void drawPixMap(PixMap *map, const QX_Rect *source, QX_DeviceContext *dc,
                const QX_Rect *destination);

} // namespace qx
