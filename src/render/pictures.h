// Picture loading: the BMP files of Image Map layers and the Bump Map, laid
// onto their picture maps by stretching, centring or tiling.
#pragma once

#include "frame/kinds.h"
#include "frame/texture.h"
#include "render/pixmap.h"

#include <cstddef>
#include <cstdint>

namespace qx {

// The picture mapping modes (PictureMapping) are in frame/kinds.h.

// Size of a layer's picture-file field.
inline constexpr size_t kPictureFileBytes = sizeof(ColorLayer{}.pictureFile);
static_assert(kPictureFileBytes == sizeof(BumpLayer{}.pictureFile));

// Loads every picture map that the texture's work area holds; answers 1.
// A picture that fails to load leaves its map as it was.
int16_t loadPictures(Texture *texture);

// Reads the BMP file named in the field `file` of `fileBytes` bytes and lays it
// onto the picture map by the mapping mode. A name without any dot gets
// ".BMP" appended in the field when the field has room for it; the name is
// at most fileBytes - 1 characters (and at most kPictureFileBytes - 1), even
// without a terminator. Answers 0; 7 for a missing map or a missing or empty
// name; 5 when the file cannot be read as a picture (the map keeps its
// pixels); 8 when the picture cannot be mapped.
int16_t loadPicture(PixMap *picture, char *file, size_t fileBytes, int16_t mapping);

// Writes the picture block's pixels onto the map by the mapping mode; the
// alpha plane is not touched. 1, or 0 when the map has no pixel block or
// there is no picture.
int16_t mapPicture(PixMap *map, const unsigned char *picture, int16_t mapping);

} // namespace qx
