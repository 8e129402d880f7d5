// The one table of the drawing's maps (QXE_MAP_*): the name each goes by on
// the command line, in files, requests, the page and the Python package, its
// channels, and whether its values are colours (sRGB in a PNG, linear light
// in an EXR) or data (written as they are, without a colour tag).
//
// The library draws the maps QXE_MAP_LIT .. QXE_MAP_HEIGHT; the host works
// out the physically based channels after them (pbr_maps.h): roughness and
// metallic from the lighting's settings, ambient occlusion from the drawn
// height.
#pragma once

#include "qx32100.h"

#include <string>
#include <string_view>
#include <vector>

namespace qxtex {

// The maps the host works out, numbered on from the library's.
constexpr int kMapRoughness = QXE_MAP_COUNT;
constexpr int kMapMetallic = QXE_MAP_COUNT + 1;
constexpr int kMapAo = QXE_MAP_COUNT + 2;
// Every map of the table.
constexpr int kMapCount = QXE_MAP_COUNT + 3;

// Whether the library draws the map (else the host works it out).
constexpr bool drawnByLibrary(int map) {
  return map >= 0 && map < QXE_MAP_COUNT;
}

struct MapKind {
  int map;                  // QXE_MAP_* or kMapRoughness ...
  const char *name;         // "lit", "albedo", ...
  int channels;             // values per pixel the drawing writes
  bool colour;              // colour (sRGB) rather than data
  const char *channelNames; // "RGBA", "Y", "XYZ", ...
  const char *holds;        // one line: what the map holds
};

// Every map (kMapCount of them), in QXE_MAP_* order, then the host's; the
// lit picture first.
const MapKind *mapKinds();
// The kind of map (QXE_MAP_*, kMapRoughness ...), which must be one.
const MapKind &mapKind(int map);
// The map of a name ("lit" included); -1 for none.
int mapOfName(std::string_view name);
// The name of a map; "" for none.
const char *mapName(int map);
// "albedo, alpha, normal, height, roughness, metallic and ao" (with the lit
// picture when withLit).
std::string mapNames(bool withLit);

// The material maps of a list such as --maps gives it (albedo, alpha, normal,
// height, roughness, metallic, ao, comma separated, each once; "lit" is the picture itself and no
// map beside it). Throws a UsageError naming option and the choices.
std::vector<int> parseMapList(const std::string &list, const std::string &option);

// The file of a map beside the lit picture's: OUT-albedo.png for OUT.png.
std::string mapPath(const std::string &path, int map);

} // namespace qxtex
