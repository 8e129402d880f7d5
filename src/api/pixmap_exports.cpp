// The pixel-map exports: making and releasing maps, their pixels, and
// drawing them onto the host's surface.
#include "render/pixmap.h"

#include "qx32100.h"

using namespace qx;

extern "C" {

QX_PixMap *QX_AllocPixMap(int16_t width, int16_t height) {
  return pixmapNew(width, height);
}

int16_t QX_FreePixMap(QX_PixMap *map) {
  return pixmapFree(map);
}

int16_t QX_LockPixMap(QX_PixMap *map) {
  return pixmapLock(map);
}

int16_t QX_UnlockPixMap(QX_PixMap *map) {
  return pixmapUnlock(map);
}

int16_t QX_SetPixel(QX_PixMap *map, int16_t x, int16_t y, const double *r, const double *g,
                    const double *b) {
  setPixel(map, x, y, *r, *g, *b);
  return QX_OK;
}

int16_t QX_GetPixel(QX_PixMap *map, int16_t x, int16_t y, double *r, double *g, double *b) {
  getPixel(map, x, y, r, g, b);
  return QX_OK;
}

int16_t QX_ClearPixMap(QX_PixMap *map) {
  clearPixMap(map);
  return QX_OK;
}

void QX_GetPlatformBuffer(QX_PixMap *map, void **dib) {
  *dib = map->dib;
}

// Destination pixels outside the surface, or whose source pixel lies outside
// the map, are left alone; an empty or inverted rectangle, a missing surface
// or a surface whose rows cannot hold its width draw nothing. The map's alpha
// plane takes no part; the fourth byte of each written pixel is set to 255.
int16_t QX_DrawPixMap(QX_PixMap *map, const QX_Rect *source, QX_DeviceContext *dc,
                      const QX_Rect *destination) {
  drawPixMap(map, source, dc, destination);
  return QX_OK;
}

} // extern "C"
