// The one way a command turns a texture into a picture file: drawn as the
// request asks and written as PNG, BMP or EXR through a PictureFile, which is put
// in place only once complete. render and vary both write their pictures here.
#pragma once

#include "picture_file.h"
#include "progress.h"
#include "renderer.h"

#include "qx32100.h"

#include <string>
#include <vector>

namespace qxtex {

// How long the work took, in seconds: all of it, and the writing within it.
struct PictureTimes {
  double total = 0, writing = 0;
};

// The material maps a command writes beside the lit picture, and whether the
// lit picture carries the alpha map.
struct PictureMaps {
  std::vector<int> maps; // QXE_MAP_ALBEDO ... QXE_MAP_HEIGHT, each once
  bool alpha = false;
};

// The names of the maps as the command line gives them, by QXE_MAP_*.
const char *mapName(int map);
// The map of a name; -1 for none.
int mapOfName(const std::string &name);
// The maps of --maps (albedo, alpha, normal and height, comma separated,
// each once) and --alpha; throws a UsageError naming the choices.
PictureMaps parseMaps(const std::string &list, bool alpha);
// The file of a map beside the lit picture's: OUT-albedo.png for OUT.png.
std::string mapPath(const std::string &path, int map);

// Draws texture into the picture file path (- for standard output) in format
// at depth bits per channel (checked by the caller), with the maps asked for
// in files beside it.
// The bar follows the drawing and the writing; completing it is the caller's.
// Throws a ToolError naming origin or path, or Interrupted.
PictureTimes drawPicture(QX_Texture *texture, const RenderRequest &request, const std::string &path,
                         PictureFormat format, int depth, ProgressBar &bar,
                         const std::string &origin, const PictureMaps &maps = {});

} // namespace qxtex
