// Automatic colour maps: seventeen patterns generated from a layer's
// Forground and Background Colors.
#pragma once

#include "colormap/colormap.h"
#include "frame/texture.h"

#include <cstdint>

namespace qx {

// Number of generated patterns; modes outside 0 .. kAutoColorModes - 1 make
// no map.
inline constexpr int16_t kAutoColorModes = 17;

// A new map of the given pattern from the layer's foreColor (F) and backColor
// (B); null for an unknown mode or when the map cannot be made. Random modes
// advance the thread's rand state.
ColorMap *autoColorMap(const ColorLayer &layer, int16_t mode);

// Gives the layer at index the colours f and b, the mode and a new map of
// that pattern (none for an unknown mode or without memory), and clears its
// automatic-colour flag. A layer index that names no layer changes nothing.
void ApplyAutoColor(Texture *texture, int16_t layer, const Rgba &f, const Rgba &b, int16_t mode);

} // namespace qx
