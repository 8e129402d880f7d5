// The one way a command turns a texture into a picture file: drawn as the
// request asks and written as PNG, BMP or EXR through a PictureFile, which is put
// in place only once complete. render and vary both write their pictures here.
#pragma once

#include "picture_file.h"
#include "progress.h"
#include "renderer.h"

#include "qx32100.h"

#include <string>

namespace qxtex {

// How long the work took, in seconds: all of it, and the writing within it.
struct PictureTimes {
  double total = 0, writing = 0;
};

// Draws texture into the picture file path (- for standard output) in format
// at depth bits per channel (checked by the caller).
// The bar follows the drawing and the writing; completing it is the caller's.
// Throws a ToolError naming origin or path, or Interrupted.
PictureTimes drawPicture(QX_Texture *texture, const RenderRequest &request, const std::string &path,
                         PictureFormat format, int depth, ProgressBar &bar,
                         const std::string &origin);

} // namespace qxtex
