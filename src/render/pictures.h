// Picture loading: the BMP files of Image Map layers and the Bump Map, laid
// onto their picture maps by stretching, centring or tiling.
#pragma once

#include "frame/texture.h"
#include "render/pixmap.h"

#include <cstdint>

namespace qx {

// Loads every picture map that the texture's work area holds; answers 1.
// A picture that fails to load leaves its map as it was.
int16_t loadPictures(Texture *texture);

// Reads one BMP file and lays it onto the picture map by the mapping mode;
// 0, or an error number when the file cannot be read.
int16_t loadPicture(PixMap *picture, const char *file, int16_t mapping);

} // namespace qx
