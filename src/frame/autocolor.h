// Automatic colour maps: seventeen patterns generated from a layer's
// Forground and Background Colors.
#pragma once

#include "colormap/colormap.h"
#include "frame/texture.h"
#include "support/rand.h"

#include <cstdint>

namespace qx {

// Number of generated patterns; modes outside 0 .. kAutoColorModes - 1 make
// no map.
inline constexpr int16_t kAutoColorModes = 17;

// A new map of the given pattern from the layer's foreColor (F) and backColor
// (B); null for an unknown mode or when the map cannot be made. Random modes
// draw from `random`.
ColorMap *autoColorMap(const ColorLayer &layer, int16_t mode, RandomState &random);

// Gives the layer the colours F and B and replaces its map by a new one of
// the pattern (none for an unknown mode or when memory runs out), and clears
// its automatic-colour flag.
void autoColorLayer(ColorLayer &layer, const Rgba &f, const Rgba &b, int16_t mode,
                    RandomState &random);

} // namespace qx
