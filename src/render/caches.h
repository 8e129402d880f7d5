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

} // namespace qx
