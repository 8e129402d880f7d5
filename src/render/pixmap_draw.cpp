// Drawing a pixel map onto the host's surface: a rectangle of the picture
// stretched onto a rectangle of the surface by nearest-neighbour sampling.

#include "render/pixmap.h"

#include <algorithm>

namespace qx {
namespace {

// Nearest-neighbour mapping of destination offsets i = 0 .. destSize - 1 onto
// source offsets floor((2i + 1) x sourceSize / (2 x destSize)): the source
// pixel under the centre of each destination pixel. Walks successive offsets
// with a quotient and remainder, so no product outgrows 64 bits.
struct Axis {
  int64_t quotient, remainder; // of the current numerator by the divisor
  int64_t divisor;             // 2 x destSize
  int64_t stepQuotient, stepRemainder;

  Axis(int64_t sourceSize, int64_t destSize, int64_t first) : divisor(2 * destSize) {
    const __int128 numerator = static_cast<__int128>(2 * first + 1) * sourceSize;
    quotient = static_cast<int64_t>(numerator / divisor);
    remainder = static_cast<int64_t>(numerator % divisor);
    stepQuotient = 2 * sourceSize / divisor;
    stepRemainder = 2 * sourceSize % divisor;
  }

  void next() {
    quotient += stepQuotient;
    remainder += stepRemainder;
    if (remainder >= divisor) {
      ++quotient;
      remainder -= divisor;
    }
  }
};

} // namespace

// Records the surface, then copies the source rectangle (the whole map when
// none is given) onto the destination rectangle of the surface, both
// inclusive. Destination pixels outside the surface, or whose source pixel
// lies outside the map, are left alone; an empty or inverted rectangle, a
// missing surface or a surface whose rows cannot hold its width draw nothing.
// The map's alpha plane takes no part; the fourth byte of each written pixel
// is set to 255.
void drawPixMap(PixMap *map, const QX_Rect *source, QX_DeviceContext *dc,
                const QX_Rect *destination) {
  map->deviceContext = dc ? *dc : nullptr;
  const QX_Surface *surface = map->deviceContext;
  if (!surface || !surface->data || surface->width < 1 || surface->height < 1 ||
      surface->stride < int64_t{surface->width} * 4)
    return;
  const QX_Rect whole{0, 0, map->width - 1, map->height - 1};
  const QX_Rect &from = source ? *source : whole;
  const QX_Rect &to = *destination;

  const int64_t sourceWidth = int64_t{from.right} - from.left + 1;
  const int64_t sourceHeight = int64_t{from.bottom} - from.top + 1;
  const int64_t destWidth = int64_t{to.right} - to.left + 1;
  const int64_t destHeight = int64_t{to.bottom} - to.top + 1;
  if (sourceWidth < 1 || sourceHeight < 1 || destWidth < 1 || destHeight < 1) return;

  // The part of the destination that lies on the surface.
  const int64_t left = std::max<int64_t>(to.left, 0);
  const int64_t top = std::max<int64_t>(to.top, 0);
  const int64_t right = std::min<int64_t>(to.right, surface->width - 1);
  const int64_t bottom = std::min<int64_t>(to.bottom, surface->height - 1);
  if (left > right || top > bottom) return;

  Axis rows(sourceHeight, destHeight, top - to.top);
  for (int64_t y = top; y <= bottom; ++y, rows.next()) {
    const int64_t sourceRow = from.top + rows.quotient;
    if (sourceRow < 0 || sourceRow >= map->height) continue;
    const unsigned char *line = pixelAddress(map, 0, static_cast<int>(sourceRow));
    unsigned char *out = surface->data + y * surface->stride + left * 4;
    Axis columns(sourceWidth, destWidth, left - to.left);
    for (int64_t x = left; x <= right; ++x, columns.next(), out += 4) {
      const int64_t sourceColumn = from.left + columns.quotient;
      if (sourceColumn < 0 || sourceColumn >= map->width) continue;
      const unsigned char *p = line + 3 * sourceColumn;
      out[0] = p[0];
      out[1] = p[1];
      out[2] = p[2];
      out[3] = 0xFF;
    }
  }
}

} // namespace qx
