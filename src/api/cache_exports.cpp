// The layer-cache exports of a pixel map.
#include "render/caches.h"

#include "qx32100.h"

using namespace qx;

extern "C" {

// Each export hands its map straight to the layer-cache code without checking it or the slot here.
// Allocating, adding, deleting and moving turn a bool into 1 or 0, while QX_FreeCaches and
// QX_IsCacheDirty return the inner result as it is.
int16_t QX_AllocCaches(QX_PixMap *map, int16_t layers) {
  return allocCaches(map, layers) ? 1 : 0;
}

int32_t QX_FreeCaches(QX_PixMap *map) {
  return releaseCaches(map);
}

int16_t QX_SetCacheDirty(QX_PixMap *map, int16_t slot, int16_t flag) {
  setCacheDirty(map, slot, flag);
  return 0;
}

int16_t QX_IsCacheDirty(QX_PixMap *map, int16_t slot) {
  return cacheDirty(map, slot);
}

QX_PixMap *QX_GetLayerCache(QX_PixMap *map, int16_t slot) {
  return cacheSlot(map, slot);
}

int16_t QX_AddCacheLayer(QX_PixMap *map, int16_t index) {
  return addCacheLayer(map, index) ? 1 : 0;
}

int16_t QX_DeleteCacheLayer(QX_PixMap *map, int16_t index) {
  return deleteCacheLayer(map, index) ? 1 : 0;
}

int16_t QX_MoveCacheLayer(QX_PixMap *map, int16_t from, int16_t to) {
  return moveCacheLayer(map, from, to) ? 1 : 0;
}

} // extern "C"
