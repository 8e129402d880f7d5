// The one way a host turns a texture into picture files: drawn as the request
// asks and written as PNG, BMP or EXR through PictureFiles, each put in place
// only once complete, the material maps beside the lit picture. qxtex render
// and vary, the editor's export and the Python package write pictures here.
#pragma once

#include "drawing.h"
#include "map_table.h"
#include "picture_file.h"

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

// The maps of --maps (albedo, alpha, normal and height, comma separated,
// each once) and --alpha; throws a UsageError naming the choices.
PictureMaps parseMaps(const std::string &list, bool alpha);

// Draws texture into the picture file path (- for standard output) in format
// at depth bits per channel (checked by the caller), with the maps asked for
// in files beside it. With folder, path is a name inside it, and every file
// is written by the folder's rules (output_file.h).
// Progress follows the drawing and the writing (drawing.h). Throws a
// ToolError naming origin or path, or Stopped when the hooks stop it; the
// files of a picture that was not completed are not left behind.
PictureTimes drawPicture(QX_Texture *texture, const RenderRequest &request, const std::string &path,
                         PictureFormat format, int depth, const DrawHooks &hooks,
                         const std::string &origin, const PictureMaps &maps = {},
                         const OutputFolder *folder = nullptr);

} // namespace qxtex
