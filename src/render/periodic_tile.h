// The periodic tile: with the texture's periodic setting on (QXE_SetPeriodicTile),
// every layer whose kind has a period of its own repeats over the picture. The
// picture's two period vectors (its width along x and its height along y, in
// world units) are taken into the layer's texture space, rounded to whole
// lattice vectors, and the layer is drawn through matrices that map them onto
// the rounded vectors exactly, with its noise lattice reduced modulo the
// lattice they span. The other layers, and every layer of a bevelled geometry,
// fall back to the blended tiling.
#pragma once

#include <cstdint>

#include "frame/texture.h"
#include "qx32100.h"
#include "shading/lattice_period.h"
#include "support/matrix.h"

namespace qx {

enum TileMode : int16_t {
  kTileNone = 0,     // drawn as it is
  kTileBlend = 1,    // the blended tiling of a Tiling of 1
  kTilePeriodic = 2, // repeats over the picture
};

// A layer's tiling for one picture size, under the texture's periodic
// setting: kTileNone without the setting (the layer's Tiling decides when it
// is drawn), kTileBlend for a layer that falls back to the blend.
struct LayerTile {
  int16_t mode;          // TileMode
  LatticePeriod period;  // kTilePeriodic: the lattice the noise repeats by
  MatrixPair matrix;     // kTilePeriodic: the layer's matrices, periods rounded
  Point3 exact[2];       // the picture's period vectors in texture space
  int32_t rounded[2][3]; // kTilePeriodic: the whole lattice vectors they became
};

// How a layer tiles as it is drawn: its tile's mode, or the blend of a
// Tiling of exactly 1.
inline int16_t tileModeOf(const LayerTile &tile, double tiling) {
  if (tile.mode != kTileNone) return tile.mode;
  return tiling == 1.0 ? kTileBlend : kTileNone;
}

// Whether the colour kind (bump kind) repeats with a period of its own.
bool colorKindPeriodic(int16_t kind);
bool bumpKindPeriodic(int16_t kind);

// The tiling of a layer (`layer` null: the bump) of the texture whose
// matrices are `matrices`, for a picture of width x height pixels.
void layerTile(const Texture *texture, const ColorLayer *layer, const MatrixPair &matrices,
               int16_t width, int16_t height, LayerTile *tile);

// QXE_GetTilePeriod: the tiling of layer `index` (-1: the bump) from the
// layer's own transform. QX_OK, or QX_ERR_BAD_RANGE for no such layer.
int16_t tilePeriod(const Texture *texture, int16_t index, int16_t width, int16_t height,
                   QXE_TilePeriod *out);

} // namespace qx
