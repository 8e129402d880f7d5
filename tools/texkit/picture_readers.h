// Readers of PNG and JPEG pictures for the library's picture-reader hooks
// (QXE_SetPictureReader for files by path, QXE_SetPictureBytesReader for the
// bytes a host's picture opener answers), on libpng and libjpeg-turbo: one
// decoding of each format, reading from a file or from memory. They hold
// nothing of the command line, so that any host can install them.
//
// Both are safe on hostile files: a decoder's error is caught (setjmp) and
// everything it took is released; the picture's size is checked against the
// library's bound, and against the host's pixel limit when one is set
// (setPicturePixelLimit), as soon as the header gives it and before any
// pixel memory is taken; and a picture whose pixels would take more than
// max(64 MiB, 1100 bytes for every byte of the file) is refused as damaged,
// since neither format can pack its pixels that tightly (deflate's limit is
// about 1032 : 1), so that a few hostile bytes cannot make the reader take
// gigabytes. A real file may still unpack to gigabytes (a PNG of 32767 x
// 32767 pixels of one colour takes a few megabytes): a host that must not
// spend that, such as a server, sets a pixel limit.
//
// PNG: every colour type and bit depth, palettes with their transparency,
// interlaced or not; palettes and depths below 8 are widened to 8-bit RGB,
// RGBA, grey or grey and alpha, 16-bit samples stay 16-bit, gamma and colour
// chunks are ignored (the stored samples are the pixels, as in a BMP). A file
// that ends inside its image data answers QXE_PICTURE_TRUNCATED with the
// pixels decoded until then, the rest black.
//
// JPEG: grey and colour (YCbCr or RGB) pictures, baseline, progressive or
// arithmetic-coded, decoded with the library's exact integer transform;
// CMYK and YCCK pictures are refused as QXE_PICTURE_UNSUPPORTED (turning
// them into RGB needs the ink's colour profile, which the file may not
// hold). A file that ends early answers QXE_PICTURE_TRUNCATED: the rows
// decoded before its data ran out, the rest black. Pictures of more than 500
// scans are refused as damaged (a known way to make a decoder spin).
#pragma once

#include "qx32100.h"

#include <cstddef>
#include <cstdint>

namespace qxtex {

// The reader for QXE_SetPictureReader: PNG and JPEG files told apart by
// their first bytes, anything else QXE_PICTURE_UNKNOWN_FORMAT. The context is
// unused.
int16_t readPicture(const char *path, const QXE_PictureBound *bound, QXE_PicturePixels *pixels,
                    void *context);
// Releases the pixels readPicture or readPictureBytes answered.
void releasePicture(QXE_PicturePixels *pixels, void *context);

// The same reading of a file's bytes held in memory (fuzzing, tests).
int16_t readPictureBytes(const uint8_t *data, size_t size, const QXE_PictureBound *bound,
                         QXE_PicturePixels *pixels);
// readPictureBytes as the reader for QXE_SetPictureBytesReader; the context is
// unused. Its pixels are released by releasePicture.
int16_t readPictureFromBytes(const void *bytes, size_t size, const QXE_PictureBound *bound,
                             QXE_PicturePixels *pixels, void *context);

// The most pixels (width x height) a picture may have, for the whole process
// and every reader above; 0 or less: no limit beyond the library's bound (the
// default). A picture whose header gives more is refused as
// QXE_PICTURE_TOO_LARGE before any pixel memory is taken. Safe from any
// thread; each picture is held to the limit in force when its header is read.
void setPicturePixelLimit(int64_t pixels);
// The limit in force; 0 for none.
int64_t picturePixelLimit();

// Installs readPicture as the process's picture reader and
// readPictureFromBytes as its bytes reader.
void installPictureReaders();

} // namespace qxtex
