// Picture loading: the BMP files of Image Map layers and the Bump Map, opened
// by path or by the host's opener, laid onto their picture maps by
// stretching, centring or tiling, and the reports of the pictures that
// cannot be read.
#pragma once

#include "frame/host_settings.h"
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
static_assert(kPictureFolderMax + 1 + (kPictureFileBytes - 1) + 1 == kPicturePathBytes);
static_assert(kPicturePathBytes == QXE_PICTURE_NAME_BYTES);

// Where a picture map lies in the picture that its file is laid onto: the
// file is laid onto a frame of width x height pixels, of which the map holds
// the rows from `top` on (the map's row 0 is the frame's row top) and the
// columns from 0, as far as both reach. The maps of a whole drawing hold
// their whole frame; those of a strip hold the rows that the strip reads.
struct PictureFrame {
  int32_t width, height, top;
};

// The frame that a map holds whole.
inline PictureFrame wholeFrame(const PixMap *map) {
  return {map->width, map->height, 0};
}

// How loadPicture looks for a picture, and what became of it.
struct PictureLoad {
  const char *folder = nullptr; // relative names are taken from here; null or "": current directory
  bool framed = false;          // lay the picture onto `frame`, else onto the whole map
  PictureFrame frame{};
  // The host's opener: with one the file is not opened by path but its bytes
  // are asked of it (QXE_SetPictureOpener).
  QXE_PictureOpenProc open = nullptr;
  void *openContext = nullptr;
  // Set by loadPicture:
  int16_t reason = 0;             // a QXE_PICTURE_ reason to report, 0 when there is none
  char path[kPicturePathBytes]{}; // the name the file was opened by
};

// Loads every picture map that the texture's work area holds, each onto its
// whole map; answers 1. A picture that fails to load leaves its map as it
// was. Every picture that cannot be read, or is read only in part, is
// reported to the texture's picture report on this thread.
int16_t loadPictures(Texture *texture);

// The same for strip drawing: the pictures are laid onto a frame of width x
// height (the Bump Map's two pixels larger), and each picture map holds the
// `rows` rows from `top` on that a strip reads (the Bump Map's two more).
// Maps too small for that are replaced by larger ones. A picture that fails
// to load leaves those rows black, never the rows of another strip.
int16_t loadStripPictures(Texture *texture, int32_t width, int32_t height, int32_t top,
                          int32_t rows);

// Reads the picture file named in the field `file` of `fileBytes` bytes (a
// BMP, or what the host's picture reader reads of a file that is no BMP) and
// lays it onto the picture map by the mapping mode. A name without any dot gets
// ".BMP" appended in the field when the field has room for it; the name is
// at most fileBytes - 1 characters (and at most kPictureFileBytes - 1), even
// without a terminator. Answers 0; 7 for a missing map or a missing or empty
// name; 5 when the file cannot be read as a picture (the map keeps its
// pixels); 8 when the picture cannot be mapped. With `load` the name is
// looked for in its folder, or asked of its opener, the picture laid onto
// its frame, and the reason to report stored there.
int16_t loadPicture(PixMap *picture, char *file, size_t fileBytes, int16_t mapping,
                    PictureLoad *load = nullptr);

// What the picture name in a field stands for.
struct PictureName {
  size_t length = 0;     // of the name in the field, before ".BMP"; 0: it names no file
  bool extended = false; // ".BMP" is appended
  bool fits = false;     // the folder and the name fit a path
};

// The final name that loadPicture opens for the name in the field `file`
// (at most fileBytes - 1 characters of it, and at most kPictureFileBytes -
// 1), into `path`: ".BMP" appended when the name holds no dot and the field
// has room for it, then put after the folder by picturePath; the name alone
// when the two do not fit, "" when the field names no file. The field is
// not changed.
PictureName finalPictureName(const char *folder, const char *file, size_t fileBytes,
                             char (&path)[kPicturePathBytes]);

// QXE_ResolvePictureName: the final name of a host's picture name (read as
// a field of kPictureFileBytes would hold it) after the folder, copied into
// buffer of bufferSize bytes. QX_OK; QX_ERR_BAD_RANGE, leaving "" in a
// buffer of at least one byte, for a null or empty name, a null buffer, a
// buffer too small, or a path that does not fit.
int16_t resolvePictureName(const char *folder, const char *name, char *buffer, size_t bufferSize);

// Writes the picture block's pixels onto the map by the mapping mode; the
// alpha plane is not touched. 1, or 0 when the map has no pixel block or
// there is no picture.
int16_t mapPicture(PixMap *map, const unsigned char *picture, int16_t mapping);
// The same onto a frame of which the map holds a part.
int16_t mapPicture(PixMap *map, const unsigned char *picture, int16_t mapping,
                   const PictureFrame &frame);

// The path a picture name is opened by: the name itself when it is absolute
// or there is no folder, else the folder and the name. Answers false (and
// an empty path) when the two do not fit kPicturePathBytes.
bool picturePath(const char *folder, const char *name, char (&path)[kPicturePathBytes]);

// What a picture report's reason code says; "unknown reason" for any other
// code.
const char *pictureReasonText(int16_t reason);

} // namespace qx
