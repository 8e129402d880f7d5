// The periodic tile as hosts ask for it (qxtex render --tile, the package's
// render(tile=True), a recipe's "tile"): the texture's setting, and how each
// of its layers and its bump tile a picture of a given size, in words.
#pragma once

#include "qx32100.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qxtex {

// How one place (a layer that shows something, or the bump) tiles.
struct TilePlace {
  std::string place; // layers[1], bump
  std::string kind;  // the kind's name
  bool bevelled;     // the geometry is bevelled (every place falls back then)
  QXE_TilePeriod period;
};

// Turns the texture's periodic tile on (QXE_SetPeriodicTile); false when the
// library cannot (out of memory).
bool setPeriodicTile(QX_Texture *texture);

// The places of the texture and how each tiles a width x height picture.
std::vector<TilePlace> tilePlaces(QX_Texture *texture, int16_t width, int16_t height);

// "layers[0] (Wood) has no period of its own: tiled by the blend", or ""
// for a place that tiles periodically.
std::string tileFallback(const TilePlace &place);

// "layers[0] (Marble): periodic; across x (6.928, 0, 4) rounded to (7, 0, 4),
// across y ..." for a periodic place; "" otherwise.
std::string tileRounding(const TilePlace &place);

} // namespace qxtex
