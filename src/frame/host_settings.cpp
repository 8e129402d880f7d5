// The settings a host gives one texture.

#include "frame/host_settings.h"

#include "frame/texture.h"
#include "support/memory.h"

#include <cmath>
#include <cstring>

namespace qx {
namespace {

// The texture's settings, made (all empty) when it has none; null when
// memory runs out.
HostSettings *settingsFor(Texture *texture) {
  // A failed allocation leaves the field null, so the next setter simply tries again.
  if (!texture->hostSettings)
    texture->hostSettings =
        static_cast<HostSettings *>(QX_ALLOC_PTR_CLEAR(int32_t{sizeof(HostSettings)}));
  return texture->hostSettings;
}

} // namespace

const HostSettings *hostSettingsOf(const Texture *texture) {
  // The getters below all read through this null check, which is why they accept a null texture
  // while the setters do not.
  return texture ? texture->hostSettings : nullptr;
}

void releaseHostSettings(Texture *texture) {
  if (texture && texture->hostSettings) FreePtr(texture->hostSettings);
  // Clearing the field makes a second release do nothing and lets a later setter make a new block.
  if (texture) texture->hostSettings = nullptr;
}

void moveHostSettings(Texture *from, Texture *to) {
  // Moving a texture's settings onto itself would release them first and leave it with none.
  if (from == to) return;
  releaseHostSettings(to);
  to->hostSettings = from->hostSettings;
  // Only one texture may own the block; with two owners it would be released twice.
  from->hostSettings = nullptr;
}

int16_t SetPictureFolder(Texture *texture, const char *folder) {
  const size_t length = folder ? std::strlen(folder) : 0;
  // A folder of exactly kPictureFolderMax (4096 - 128 - 1 = 3967) characters still fits: its
  // terminator takes the last byte, index 3967.
  if (length > kPictureFolderMax) return QX_ERR_BAD_RANGE;
  if (length == 0 && !texture->hostSettings) return QX_OK;
  HostSettings *settings = settingsFor(texture);
  if (!settings) return QX_ERR_NO_MEMORY;
  // The folder may be the pointer PictureFolder answered, which lies in this same buffer, hence
  // memmove. With length 0 it may be null and is not read.
  if (length) std::memmove(settings->pictureFolder, folder, length);
  settings->pictureFolder[length] = '\0';
  return QX_OK;
}

int16_t SetPeriodicTile(Texture *texture, int16_t on) {
  if (!on && !texture->hostSettings) return QX_OK;
  HostSettings *settings = settingsFor(texture);
  if (!settings) return QX_ERR_NO_MEMORY;
  // Any nonzero value is stored as 1.
  settings->periodicTile = on ? 1 : 0;
  return QX_OK;
}

int16_t PeriodicTile(const Texture *texture) {
  const HostSettings *settings = hostSettingsOf(texture);
  return settings ? settings->periodicTile : 0;
}

const char *PictureFolder(const Texture *texture) {
  const HostSettings *settings = hostSettingsOf(texture);
  // The pointer leads into the settings block: the next SetPictureFolder changes its text, and
  // releasing the settings ends its life.
  return settings ? settings->pictureFolder : "";
}

int16_t SetPictureReport(Texture *texture, QXE_PictureReportProc report, void *context) {
  if (!report && !texture->hostSettings) return QX_OK;
  HostSettings *settings = settingsFor(texture);
  if (!settings) return QX_ERR_NO_MEMORY;
  settings->pictureReport = report;
  // Without a callback no context is kept, so no pointer to host data lingers.
  settings->pictureReportContext = report ? context : nullptr;
  return QX_OK;
}

int16_t SetPictureOpener(Texture *texture, QXE_PictureOpenProc open, void *context) {
  if (!open && !texture->hostSettings) return QX_OK;
  HostSettings *settings = settingsFor(texture);
  if (!settings) return QX_ERR_NO_MEMORY;
  settings->pictureOpener = open;
  settings->pictureOpenerContext = open ? context : nullptr;
  return QX_OK;
}

int16_t SetNormalMapStyle(Texture *texture, double strength, int16_t convention) {
  if (!std::isfinite(strength) || !(strength > 0.0) || strength > QXE_NORMAL_STRENGTH_MAX)
    return QX_ERR_BAD_RANGE;
  if (convention != QXE_NORMALS_OPENGL && convention != QXE_NORMALS_DIRECTX)
    return QX_ERR_BAD_RANGE;
  // These values are what a texture without settings already answers, so no block is made. If one
  // exists, they must be stored to replace an earlier style.
  if (strength == 1.0 && convention == QXE_NORMALS_OPENGL && !texture->hostSettings) return QX_OK;
  HostSettings *settings = settingsFor(texture);
  if (!settings) return QX_ERR_NO_MEMORY;
  settings->normalStrength = strength;
  settings->normalConvention = convention;
  return QX_OK;
}

double NormalMapStrength(const Texture *texture) {
  const HostSettings *settings = hostSettingsOf(texture);
  // A block made by another setter, such as SetPeriodicTile, still has strength 0 from the cleared
  // allocation and answers 1.
  return settings && settings->normalStrength > 0.0 ? settings->normalStrength : 1.0;
}

int16_t NormalMapConvention(const Texture *texture) {
  const HostSettings *settings = hostSettingsOf(texture);
  return settings ? settings->normalConvention : QXE_NORMALS_OPENGL;
}

} // namespace qx
