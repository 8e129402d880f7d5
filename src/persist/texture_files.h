// Texture files: the object stream, the trailing elements and a zero byte;
// loading also takes TIFF files, recognised by their byte-order mark.
#pragma once

#include "frame/texture.h"
#include "persist/read_report.h"
#include "persist/trailing_elements.h"

#include <cstdint>

namespace qx {

// Writes the texture, count trailing elements and a zero byte to the file
// (not null). A RAM file's name writes into the RAM file. A disk file is saved
// so that a failure leaves the file that was there as it was
// (support/file_replace.h): the bytes go to a temporary beside it that
// replaces it once complete, or, for a file with several links or in a folder
// that takes no new file, are made in memory first and then written over it;
// a device or a FIFO is written as it is. Answers 1 when saved, 0 otherwise.
int16_t SaveTexture(Texture *texture, const char *file, int16_t count,
                    const QX_TrailingElement *elements);

// The texture read from the file (or RAM file) of that name, which the caller
// frees: null when the file cannot be opened, its header fails or a TIFF file
// yields none; the texture as far as it was read when the body fails. The
// elements are read only after a stream read without failure, and only when
// the bytes after it hold them. A report, when given, is filled: the result
// (0, kErrCannotOpen, or the object stream's or the TIFF reader's), the file
// offset where reading stopped (on success: after the stream, or after the
// elements when they were read) and what was found. The texture is the same
// with and without a report.
Texture *loadTextureFile(const char *file, int16_t count, TrailingElement *elements,
                         ReadReport *report);

} // namespace qx
