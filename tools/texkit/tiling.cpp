/*
 * Tells how each visible layer and the bump of a texture would tile a picture of a given size, and
 * puts the answer into words. tilePlaces asks the library for each place's tile period and keeps
 * only the places it gets an answer for. tileFallback and tileRounding then take one such place
 * each and split on its period mode, so for a given place at most one of them returns text.
 */
#include "tiling.h"

#include "places.h"
#include "value_names.h"

#include <cstdio>

namespace qxtex {

namespace {

// Kinds that show nothing to tile: no kind, a solid colour, a filter, a
// layer switched off.
bool showsNothing(int16_t kind) {
  return kind == QX_COLOR_KIND_NONE || kind == QX_COLOR_KIND_SOLID ||
         kind == QX_COLOR_KIND_FILTER || kind == QX_COLOR_KIND_LAYER_OFF || kind == 12 ||
         kind == 14;
}

std::string vectorText(const double v[3]) {
  // Each %.4g number takes at most 11 characters, as in -1.234e-308, so three with their
  // punctuation fit easily.
  char text[96];
  std::snprintf(text, sizeof text, "(%.4g, %.4g, %.4g)", v[0], v[1], v[2]);
  return text;
}

std::string vectorText(const int32_t v[3]) {
  return "(" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) +
         ")";
}

} // namespace

bool setPeriodicTile(QX_Texture *texture) {
  return QXE_SetPeriodicTile(texture, 1) == QX_OK;
}

std::vector<TilePlace> tilePlaces(QX_Texture *texture, int16_t width, int16_t height) {
  std::vector<TilePlace> places;
  int16_t geometry = 0;
  QX_GetAttr(texture, QX_SCOPE_GLOBAL, 0, QX_ATTR_GEOMETRY, &geometry);
  // The range test needs the bevelled geometries to be numbered without a gap from BEVEL to FRAME.
  // The answer holds for the whole texture, so each place gets the same flag.
  const bool bevelled = geometry >= QX_GEOMETRY_BEVEL && geometry <= QX_GEOMETRY_FRAME;
  for (int16_t i = 0;; ++i) {
    int16_t kind = 0, transfer = 0;
    // QX_GetAttr answers -1 on success; the first index whose kind it refuses ends the list of
    // layers.
    if (QX_GetAttr(texture, i, 0, QX_ATTR_COLOR_KIND, &kind) != -1) break;
    QX_GetAttr(texture, i, 0, QX_ATTR_TRANSFER_MODE, &transfer);
    // A skipped layer still uses up its index, so the paths keep the texture's own numbering: if
    // layer 0 is solid, the first entry is layer 1.
    if (showsNothing(kind) || transfer < 0) continue;
    TilePlace p{placePath({Where::Layer, i}),
                nameOf(QX_ATTR_COLOR_KIND, kind).value_or("kind " + std::to_string(kind)),
                bevelled,
                {}};
    if (QXE_GetTilePeriod(texture, i, width, height, &p.period) == QX_OK)
      places.push_back(std::move(p));
  }
  int16_t bump = 0;
  if (QX_GetAttr(texture, QX_SCOPE_BUMP, 0, QX_ATTR_BUMP_KIND, &bump) == -1 &&
      bump != QX_BUMP_KIND_NONE) {
    TilePlace p{"bump",
                nameOf(QX_ATTR_BUMP_KIND, bump).value_or("kind " + std::to_string(bump)),
                bevelled,
                {}};
    // Index -1 asks for the period of the bump rather than of a layer.
    if (QXE_GetTilePeriod(texture, -1, width, height, &p.period) == QX_OK)
      places.push_back(std::move(p));
  }
  return places;
}

std::string tileFallback(const TilePlace &place) {
  if (place.period.mode == QXE_TILE_PERIODIC) return "";
  const std::string what = place.place + " (" + place.kind + ")";
  if (place.bevelled) return what + ": the geometry is bevelled; tiled by the blend";
  return what + " has no period of its own: tiled by the blend";
}

std::string tileRounding(const TilePlace &place) {
  if (place.period.mode != QXE_TILE_PERIODIC) return "";
  const QXE_TilePeriod &p = place.period;
  return place.place + " (" + place.kind + "): periodic; across x " + vectorText(p.exact[0]) +
         " rounded to " + vectorText(p.rounded[0]) + ", across y " + vectorText(p.exact[1]) +
         " rounded to " + vectorText(p.rounded[1]);
}

} // namespace qxtex
