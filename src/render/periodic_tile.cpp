#include "render/periodic_tile.h"

#include <cmath>

#include "frame/host_settings.h"
#include "frame/kinds.h"
#include "render/lighting.h"

namespace qx {

namespace {

// How a kind's period vectors are rounded: Agate's sine of 1.1 z repeats
// when z moves by a multiple of 10; Checkers alternate by the parity of
// x + y + z, which the period must keep.
enum class Rounding { kWhole, kZTens, kEvenSum };

Rounding roundingOf(const ColorLayer *layer) {
  if (layer && layer->kind == kColorAgate) return Rounding::kZTens;
  if (layer && layer->kind == kColorCheckers) return Rounding::kEvenSum;
  return Rounding::kWhole;
}

// v rounded to a whole lattice vector as `rounding` asks; false when a
// component lies beyond the period limit or is not a number.
bool roundPeriod(const Point3 &v, Rounding rounding, int32_t out[3]) {
  const double c[3] = {v.x, v.y, v.z};
  double r[3];
  for (int k = 0; k < 3; ++k) {
    if (!(std::fabs(c[k]) < kMaxPeriod)) return false;
    r[k] = std::round(c[k]);
  }
  if (rounding == Rounding::kZTens) r[2] = 10.0 * std::round(c[2] / 10.0);
  if (r[0] == 0.0 && r[1] == 0.0 && r[2] == 0.0) {
    // A period shorter than half a cell: one cell along its longest axis.
    int k = 0;
    for (int j = 1; j < 3; ++j)
      if (std::fabs(c[j]) > std::fabs(c[k])) k = j;
    r[k] = c[k] < 0.0 ? -1.0 : 1.0;
    if (rounding == Rounding::kZTens && k == 2) r[k] *= 10.0;
  }
  if (rounding == Rounding::kEvenSum &&
      static_cast<int64_t>(std::fabs(r[0] + r[1] + r[2])) % 2 != 0) {
    // Move the component rounded farthest one step the other way.
    int k = 0;
    for (int j = 1; j < 3; ++j)
      if (std::fabs(c[j] - r[j]) > std::fabs(c[k] - r[k])) k = j;
    r[k] += c[k] >= r[k] ? 1.0 : -1.0;
  }
  for (int k = 0; k < 3; ++k) out[k] = static_cast<int32_t>(r[k]);
  return true;
}

} // namespace

bool colorKindPeriodic(int16_t kind) {
  switch (kind) {
  case kColorClouds:
  case kColorMarble:
  case kColorCheckers:
  case kColorSpots:
  case kColorAgate:
  case kColorGranite:
  case kColorRidgedMultifractal:
  case kColorPoweredNoise:
  case kColorRandomGrain:
  case kColorCellular:
  case kColorVectorNoise:
    return true;
  default:
    return false;
  }
}

bool bumpKindPeriodic(int16_t kind) {
  return kind == kBumpWrinkles || kind == kBumpBumps || kind == kBumpDents || kind == kBumpCellular;
}

void layerTile(const Texture *texture, const ColorLayer *layer, const MatrixPair &matrices,
               int16_t width, int16_t height, LayerTile *tile) {
  *tile = LayerTile{};
  // The picture's width and height in world units (prepare.cpp's window).
  const double m = width < height ? width : height;
  if (!(m > 0.0)) return;
  const double px = 8.0 * width / m, py = 8.0 * height / m;
  const double(*n)[4] = matrices.inverse;
  tile->exact[0] = {px * n[0][0], px * n[0][1], px * n[0][2]};
  tile->exact[1] = {py * n[1][0], py * n[1][1], py * n[1][2]};
  if (!PeriodicTile(texture)) return;
  // A bump of no kind has nothing to tile.
  if (!layer && texture->bump.kind == kBumpNone) return;
  tile->mode = kTileBlend;
  const bool periodicKind =
      layer ? colorKindPeriodic(layer->kind) : bumpKindPeriodic(texture->bump.kind);
  if (!periodicKind || !geometryIsFlat(texture->geometryType)) return;
  const Rounding rounding = roundingOf(layer);
  if (!roundPeriod(tile->exact[0], rounding, tile->rounded[0]) ||
      !roundPeriod(tile->exact[1], rounding, tile->rounded[1]) ||
      !makeLatticePeriod(tile->rounded[0], tile->rounded[1], &tile->period))
    return;
  tile->matrix = matrices;
  for (int k = 0; k < 3; ++k) {
    tile->matrix.inverse[0][k] = tile->rounded[0][k] / px;
    tile->matrix.inverse[1][k] = tile->rounded[1][k] / py;
  }
  tile->mode = kTilePeriodic;
}

int16_t tilePeriod(const Texture *texture, int16_t index, int16_t width, int16_t height,
                   QXE_TilePeriod *out) {
  const ColorLayer *layer = index >= 0 ? GetLayer(texture, index) : nullptr;
  if (index >= 0 && !layer) return QX_ERR_BAD_RANGE;
  MatrixPair matrices;
  if (layer)
    buildMatrices(&matrices, layer->rotation, layer->scale, layer->translate, layer->magnification);
  else
    buildMatrices(&matrices, texture->bump.rotation, texture->bump.scale, texture->bump.translate,
                  texture->bump.magnification);
  LayerTile tile;
  layerTile(texture, layer, matrices, width, height, &tile);
  *out = QXE_TilePeriod{};
  out->mode = tileModeOf(tile, layer ? layer->tiling : texture->bump.tiling);
  for (int v = 0; v < 2; ++v) {
    out->exact[v][0] = tile.exact[v].x;
    out->exact[v][1] = tile.exact[v].y;
    out->exact[v][2] = tile.exact[v].z;
    for (int k = 0; k < 3; ++k)
      out->rounded[v][k] = tile.mode == kTilePeriodic ? tile.rounded[v][k] : 0;
  }
  return QX_OK;
}

} // namespace qx
