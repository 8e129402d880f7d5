// Texture files on disk or in RAM files: loading (object streams and TIFF
// files) and saving.
#pragma once

#include "frame/texture.h"

#include "qx32100.h"

#include <cstdint>

namespace qx {

// The texture in the file (an object stream, or a TIFF file with the texture
// tag), reading count trailing elements after an object stream when they fit
// in what follows it; null when the file cannot be opened or holds no
// texture.
Texture *LoadTexture(const char *file, int16_t count, QX_TrailingElement *elements);

// Writes the texture, count trailing elements and a zero byte to the file
// (not null). A RAM file's name writes into the RAM file. A disk file is saved
// so that a failure leaves the file that was there as it was
// (support/file_replace.h): the bytes go to a temporary beside it that
// replaces it once complete, or, for a file with several links or in a folder
// that takes no new file, are made in memory first and then written over it;
// a device or a FIFO is written as it is. Answers 1 when saved, 0 otherwise.
int16_t SaveTexture(Texture *texture, const char *file, int16_t count,
                    const QX_TrailingElement *elements);

} // namespace qx
