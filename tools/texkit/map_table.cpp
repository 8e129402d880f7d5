/*
 * Ties each map number to its name, channels and description, and answers lookups in both
 * directions. A number is used directly as an index into the table, while a name is found by
 * walking the rows. Listing, parsing and path building all draw on the same rows, so a new row
 * shows up in the options, the error messages and the file names together.
 */
#include "map_table.h"

#include "errors.h"

namespace qxtex {
namespace {

constexpr MapKind kMapKinds[kMapCount] = {
    {QXE_MAP_LIT, "lit", 4, true, "RGBA", "the lit picture, with the alpha map"},
    {QXE_MAP_ALBEDO, "albedo", 4, true, "RGBA",
     "the layers' composited colour before lighting and geometry, with its opacity"},
    {QXE_MAP_ALPHA, "alpha", 1, false, "Y", "the surface's coverage times the composited opacity"},
    {QXE_MAP_NORMAL, "normal", 3, false, "XYZ",
     "the shading normal in tangent space: +x right, +y up the picture, +z out"},
    {QXE_MAP_HEIGHT, "height", 1, false, "Y",
     "1 on the surface's top face, lowered by the bevel, times a Bump Map picture"},
    {kMapRoughness, "roughness", 1, false, "Y",
     "the microfacet roughness matching the lighting's highlight (0 mirror, 1 matte)"},
    {kMapMetallic, "metallic", 1, false, "Y", "the lighting's Metallicity (0 dielectric, 1 metal)"},
    {kMapAo, "ao", 1, false, "Y",
     "ambient occlusion worked out from the height map (1 open, 0 fully occluded)"},
};

// mapKind and mapName index by map number, so row i must hold map i. These asserts pin the ends of
// the numbering, not the order of the rows.
static_assert(QXE_MAP_LIT == 0 && QXE_MAP_HEIGHT == QXE_MAP_COUNT - 1);
static_assert(kMapAo == kMapCount - 1);

} // namespace

const MapKind *mapKinds() {
  return kMapKinds;
}

const MapKind &mapKind(int map) {
  return kMapKinds[map];
}

int mapOfName(std::string_view name) {
  for (const MapKind &kind : kMapKinds)
    if (name == kind.name) return kind.map;
  return -1;
}

const char *mapName(int map) {
  return map >= 0 && map < kMapCount ? kMapKinds[map].name : "";
}

std::string mapNames(bool withLit) {
  std::string out;
  const int first = withLit ? QXE_MAP_LIT : QXE_MAP_ALBEDO;
  for (int m = first; m < kMapCount; ++m) {
    if (m > first) out += m + 1 == kMapCount ? " and " : ", ";
    out += kMapKinds[m].name;
  }
  return out;
}

std::vector<int> parseMapList(const std::string &list, const std::string &option) {
  std::vector<int> maps;
  size_t at = 0;
  while (at < list.size()) {
    size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    const std::string name = list.substr(at, comma - at);
    const int map = mapOfName(name);
    // Catches both -1 for an unknown name and 0 for lit. An empty name before a comma fails here
    // too, while an empty list gives no maps.
    if (map <= QXE_MAP_LIT) {
      std::string choices = mapNames(false);
      choices.replace(choices.rfind(" and "), 5, ", ");
      throw UsageError(option + ": '" + name + "' is not a map; choose from " + choices);
    }
    for (int m : maps)
      if (m == map) throw UsageError(option + ": " + name + " is named twice");
    maps.push_back(map);
    at = comma + 1;
  }
  return maps;
}

std::string mapPath(const std::string &path, int map) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot starts the extension only after the last slash: out.d/pic becomes out.d/pic-albedo.
  const size_t cut =
      dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : path.size();
  return path.substr(0, cut) + "-" + mapName(map) + path.substr(cut);
}

} // namespace qxtex
