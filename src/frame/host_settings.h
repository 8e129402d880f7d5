// Settings that a host gives one texture through QXE_ calls: where relative
// picture names are looked up, whom to tell about a picture that cannot be
// read, and who opens the picture files. They belong to the texture in memory only: no file, data
// block or cookie stores them, a loaded texture starts without them, and an element transfer copies
// none of them (QX_ApplyTextureElements kind 0 hands the target's on to the texture that takes its
// place).
#pragma once

#include "qx32100.h"

#include <cstddef>

struct QX_Texture;

namespace qx {

// Bytes of the longest path a picture is opened by (Linux's PATH_MAX, the
// terminator included).
inline constexpr size_t kPicturePathBytes = 4096;
// Longest picture folder: room for it, a separator, the longest picture name
// (127 characters) and the terminator.
inline constexpr size_t kPictureFolderMax = kPicturePathBytes - 128 - 1;

// Owned by the texture (QX_Texture::hostSettings), made at the first setting.
struct HostSettings {
  char pictureFolder[kPictureFolderMax + 1]; // "" for the current directory
  QXE_PictureReportProc pictureReport;       // null: no reports
  void *pictureReportContext;
  QXE_PictureOpenProc pictureOpener; // null: the library opens the files by path
  void *pictureOpenerContext;
  double normalStrength;    // the normal map's slope scale; 0 (never set): 1
  int16_t normalConvention; // QXE_NORMALS_*, QXE_NORMALS_OPENGL (0) when never set
  int16_t periodicTile; // 1: tiled layers and bump repeat over the picture (QXE_SetPeriodicTile)
};

// The texture's settings, or null when it has none.
const HostSettings *hostSettingsOf(const QX_Texture *texture);
// Releases the texture's settings.
void releaseHostSettings(QX_Texture *texture);
// Gives `to` the settings of `from` (none if it has none), releasing those
// `to` had; `from` is left without.
void moveHostSettings(QX_Texture *from, QX_Texture *to);

// The picture folder of the texture (not null): QX_OK; QX_ERR_BAD_RANGE for
// a folder longer than kPictureFolderMax; QX_ERR_NO_MEMORY when the settings
// cannot be made. Null or "" means the current directory.
int16_t SetPictureFolder(QX_Texture *texture, const char *folder);
// The texture's picture folder; "" when it has none or for a null texture.
const char *PictureFolder(const QX_Texture *texture);
// Whom to tell about pictures of the texture (not null) that cannot be read;
// a null report tells no one. QX_OK, or QX_ERR_NO_MEMORY.
int16_t SetPictureReport(QX_Texture *texture, QXE_PictureReportProc report, void *context);
// Who opens the pictures of the texture (not null); a null opener has the
// library open them by path. QX_OK, or QX_ERR_NO_MEMORY.
int16_t SetPictureOpener(QX_Texture *texture, QXE_PictureOpenProc open, void *context);
// Whether drawings of the texture (not null) tile periodically (on: 1) or
// as the stored Tiling says (0). QX_OK, or QX_ERR_NO_MEMORY.
int16_t SetPeriodicTile(QX_Texture *texture, int16_t on);
// 1 when the texture tiles periodically; 0 without the setting or for null.
int16_t PeriodicTile(const QX_Texture *texture);

// How the texture's normal maps are written: strength finite, above 0 and
// at most QXE_NORMAL_STRENGTH_MAX, convention QXE_NORMALS_OPENGL or
// QXE_NORMALS_DIRECTX. QX_OK; QX_ERR_BAD_RANGE leaving the setting as it
// was; QX_ERR_NO_MEMORY when the settings cannot be made.
int16_t SetNormalMapStyle(QX_Texture *texture, double strength, int16_t convention);
// The texture's normal-map strength (1 when never set) and convention.
double NormalMapStrength(const QX_Texture *texture);
int16_t NormalMapConvention(const QX_Texture *texture);

} // namespace qx
