// The one table of the drawing's maps (QXE_MAP_*): the name each goes by on
// the command line, in files, requests, the page and the Python package, its
// channels, and whether its values are colours (sRGB in a PNG, linear light
// in an EXR) or data (written as they are, without a colour tag).
#pragma once

#include "qx32100.h"

#include <string>
#include <string_view>
#include <vector>

namespace qxtex {

struct MapKind {
  int map;                  // QXE_MAP_*
  const char *name;         // "lit", "albedo", ...
  int channels;             // values per pixel the drawing writes
  bool colour;              // colour (sRGB) rather than data
  const char *channelNames; // "RGBA", "Y", "XYZ", ...
  const char *holds;        // one line: what the map holds
};

// Every map, in QXE_MAP_* order; the lit picture first.
const MapKind *mapKinds();
// The kind of map (QXE_MAP_*), which must be one.
const MapKind &mapKind(int map);
// The map of a name ("lit" included); -1 for none.
int mapOfName(std::string_view name);
// The name of a map; "" for none.
const char *mapName(int map);
// "albedo, alpha, normal and height" (with the lit picture when withLit).
std::string mapNames(bool withLit);

// The material maps of a list such as --maps gives it (albedo, alpha, normal
// and height, comma separated, each once; "lit" is the picture itself and no
// map beside it). Throws a UsageError naming option and the choices.
std::vector<int> parseMapList(const std::string &list, const std::string &option);

// The file of a map beside the lit picture's: OUT-albedo.png for OUT.png.
std::string mapPath(const std::string &path, int map);

} // namespace qxtex
