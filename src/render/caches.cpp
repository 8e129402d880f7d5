// Layer caches of a pixel map: creating and releasing the slots, their dirty
// flags, keeping them in step with layer-list edits, and reading and writing
// a slot's pixels.
//
// Slots 0..cacheCount - 1 serve the colour layers, the last of them a spare
// that an insertion recycles; slot -3 is the light preview. Slot pointers past
// cacheCount are always null.

#include "render/caches.h"

#include "support/memory.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace qx {
namespace {

bool layerSlot(int slot) {
  return slot >= 0 && slot < kCacheSlots;
}

// Moves slots index .. last - 1 one place up, each with its dirty flag, and
// puts the last slot at index, dirty.
void insertLast(PixMap *holder, int index) {
  const int last = holder->cacheCount - 1;
  PixMap *taken = holder->caches[last];
  for (int i = last - 1; i >= index; --i) {
    holder->caches[i + 1] = holder->caches[i];
    holder->dirty[i + 1] = holder->dirty[i];
  }
  holder->caches[index] = taken;
  holder->dirty[index] = 1;
}

// Takes slot index out, moves the slots above it one place down with their
// dirty flags, and puts it last, dirty.
void removeToLast(PixMap *holder, int index) {
  const int last = holder->cacheCount - 1;
  PixMap *taken = holder->caches[index];
  for (int i = index; i < last; ++i) {
    holder->caches[i] = holder->caches[i + 1];
    holder->dirty[i] = holder->dirty[i + 1];
  }
  holder->caches[last] = taken;
  holder->dirty[last] = 1;
}

bool inUse(const PixMap *holder, int index) {
  return index >= 0 && index < holder->cacheCount;
}

} // namespace

PixMap *cacheSlot(const PixMap *holder, int slot) {
  if (slot == kLightSlot) return holder->lightCache;
  return layerSlot(slot) ? holder->caches[slot] : nullptr;
}

Rgba cacheRead(const PixMap *holder, int slot, int column, int row) {
  const PixMap *cache = cacheSlot(holder, slot);
  if (!cache || !pixelInside(cache, column, row)) return Rgba{0.0, 0.0, 0.0, 0.0};
  const unsigned char *p = pixelAddress(cache, column, row);
  return Rgba{byteToChannel(p[2]), byteToChannel(p[1]), byteToChannel(p[0]),
              byteToChannel(*alphaAddress(cache, column, row))};
}

void cacheWrite(PixMap *holder, int slot, int column, int row, const Rgba &colour) {
  PixMap *cache = cacheSlot(holder, slot);
  if (!cache || !pixelInside(cache, column, row)) return;
  unsigned char *p = pixelAddress(cache, column, row);
  p[0] = channelToByte(colour.b);
  p[1] = channelToByte(colour.g);
  p[2] = channelToByte(colour.r);
  *alphaAddress(cache, column, row) = channelToByte(colour.a);
}

int32_t cacheBytes(int16_t width, int16_t height, int slots) {
  const int64_t bytes = int64_t{width} * height * 4 * slots;
  return static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
}

int32_t releaseCaches(PixMap *holder) {
  int released = 0;
  for (int i = 0; i < holder->cacheCount; ++i) {
    if (!holder->caches[i]) continue;
    pixmapFree(holder->caches[i]);
    ++released;
  }
  if (holder->lightCache) pixmapFree(holder->lightCache);
  holder->lightCache = nullptr;
  std::memset(holder->caches, 0, sizeof holder->caches);
  holder->cacheCount = 0;
  // Every slot has the holder's size.
  return cacheBytes(holder->width, holder->height, released);
}

// Every slot is made before any is installed: a failed call releases what it
// made and leaves the holder as it was; a successful one replaces earlier
// slots.
bool allocCaches(PixMap *holder, int16_t layers) {
  if (layers < 0 || layers >= kCacheSlots) return false;
  const int count = layers + 1;
  PixMap *made[kCacheSlots] = {};
  PixMap *light = nullptr;
  bool complete = true;
  for (int i = 0; i < count && complete; ++i) {
    made[i] = pixmapNew(holder->width, holder->height);
    complete = made[i] != nullptr;
  }
  if (complete) {
    light = pixmapNew(holder->width, holder->height);
    complete = light != nullptr;
  }
  if (!complete) {
    for (PixMap *cache : made) pixmapFree(cache);
    return false;
  }
  releaseCaches(holder);
  for (int i = 0; i < count; ++i) {
    holder->caches[i] = made[i];
    holder->dirty[i] = 1;
  }
  holder->lightCache = light;
  holder->lightDirty = 1;
  holder->cacheCount = static_cast<int16_t>(count);
  return true;
}

void setCacheDirty(PixMap *holder, int16_t slot, int16_t flag) {
  if (slot == kLightSlot) {
    holder->lightDirty = flag;
  } else if (slot == kAllLayerSlots) {
    for (int i = 0; i < holder->cacheCount; ++i) holder->dirty[i] = flag;
  } else if (layerSlot(slot)) {
    holder->dirty[slot] = flag;
  }
}

int16_t cacheDirty(const PixMap *holder, int16_t slot) {
  if (slot == kLightSlot) return holder->lightDirty;
  return layerSlot(slot) ? holder->dirty[slot] : 0;
}

bool addCacheLayer(PixMap *holder, int16_t index) {
  if (!inUse(holder, index)) return false;
  insertLast(holder, index);
  return true;
}

bool deleteCacheLayer(PixMap *holder, int16_t index) {
  if (!inUse(holder, index)) return false;
  removeToLast(holder, index);
  return true;
}

bool moveCacheLayer(PixMap *holder, int16_t from, int16_t to) {
  if (!inUse(holder, from) || to < 0 || to == from || to == from + 1) return false;
  const int16_t flag = holder->dirty[from];
  removeToLast(holder, from);
  const int target = to > from ? to - 1 : to;
  if (!inUse(holder, target)) return false;
  insertLast(holder, target);
  holder->dirty[target] = flag;
  return true;
}

} // namespace qx
