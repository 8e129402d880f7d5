// The host's picture readers: the process-wide hooks that decode the picture
// files, or the bytes of a host's opener, that the BMP reader finds are no
// BMP (PNG, JPEG, ... as the host can), and the conversion of the pixels it answers into a 24-bit
// picture block that maps exactly as a BMP of the same pixels.
#pragma once

#include "qx32100.h"

#include <cstddef>
#include <cstdint>

namespace qx {

// The bound handed to every reader: the BMP reader's limits, a side of at
// most kPictureSideMax and pixel rows of at most 4 bytes a pixel at both
// sides' limit.
QXE_PictureBound pictureBound();

// Sets the process's reader; a null `read` removes it. Safe from any thread.
void setPictureReader(QXE_PictureReaderProc read, QXE_PictureReleaseProc release, void *context);
// The same for the reader of bytes in memory.
void setPictureBytesReader(QXE_PictureBytesReaderProc read, QXE_PictureReleaseProc release,
                           void *context);

// Whether a reader is set.
bool pictureReaderSet();

// Reads the file at `path` through the reader set now: the picture block
// (reason 0 or QXE_PICTURE_TRUNCATED), or null with the reason it cannot be
// had. Without a reader: null and QXE_PICTURE_NOT_BMP. The reader's pixels
// are released on every path.
unsigned char *readThroughPictureReader(const char *path, int16_t *reason);

// The same for `size` bytes at `bytes` (null only when size is 0) through the
// bytes reader set now; without one: null and QXE_PICTURE_NOT_BMP.
unsigned char *readBytesThroughPictureReader(const void *bytes, size_t size, int16_t *reason);

// The 24-bit picture block of the pixels a reader answered, or null with
// *reason set: QXE_PICTURE_BAD_READER for pixels outside the contract or the
// bound, QXE_PICTURE_NO_MEMORY when the block cannot be made.
unsigned char *dibFromPixels(const QXE_PicturePixels &pixels, const QXE_PictureBound &bound,
                             int16_t *reason);

} // namespace qx
