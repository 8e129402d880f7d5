// Layer caches: pixel maps of the holder's size, one per colour layer plus a
// spare and the light preview, that keep each layer's colour and alpha at
// every pixel between drawings.
#pragma once

#include "render/pixmap.h"
#include "support/types.h"

#include <cstdint>

namespace qx {

// Slot number of the light preview.
inline constexpr int16_t kLightSlot = -3;
// Slot number that stands for every layer slot in QX_SetCacheDirty.
inline constexpr int16_t kAllLayerSlots = -1;

// The cache in slot s of the holder (s = -3: the light slot), or null when
// the slot number names no slot of the table.
PixMap *cacheSlot(const PixMap *holder, int slot);

// Colour and alpha of the slot's pixel at column, row (each byte / 255);
// all zero outside the map. The slot must exist.
Rgba cacheRead(const PixMap *holder, int slot, int column, int row);
// Stores colour and alpha in the slot's pixel; outside the map nothing. The
// slot must exist.
void cacheWrite(PixMap *holder, int slot, int column, int row, const Rgba &colour);

// Bytes that `slots` layer slots of width x height pixels take, counted as 4
// per pixel; at most INT32_MAX.
int32_t cacheBytes(int16_t width, int16_t height, int slots);

// Releases every layer slot and the light slot of the holder; answers
// cacheBytes of the layer slots released.
int32_t releaseCaches(PixMap *holder);

// Makes layers + 1 layer slots (one a spare) and the light slot, all dirty;
// false for a count outside 0..kCacheSlots - 1 or when memory runs out (the
// holder keeps what it had).
bool allocCaches(PixMap *holder, int16_t layers);

// Sets the dirty flag of a slot, of the light slot (-3) or of every layer
// slot (-1); other slot numbers are ignored.
void setCacheDirty(PixMap *holder, int16_t slot, int16_t flag);
// The dirty flag of a layer slot or of the light slot; 0 for other numbers.
int16_t cacheDirty(const PixMap *holder, int16_t slot);

// Keeping the slots in step with the layer list. An insertion at index puts
// the spare last slot there, dirty; a deletion moves slot index last, dirty.
// False when index names no slot in use.
bool addCacheLayer(PixMap *holder, int16_t index);
bool deleteCacheLayer(PixMap *holder, int16_t index);
// The layer at `from` now stands before the layer that was at `to`: its slot
// moves along with its dirty flag. A target beyond the last slot leaves the
// moved slot last and dirty, and answers false.
bool moveCacheLayer(PixMap *holder, int16_t from, int16_t to);

} // namespace qx
