// The exports of a texture's picture settings and final picture names, of
// the process's picture readers and of the picture reports' reason texts.

#include "render/pictures.h"
#include "frame/host_settings.h"
#include "render/picture_reader.h"

#include "qx32100.h"

extern "C" {

// Refuses a null texture itself; otherwise the result is whatever the frame's setter returns.
int16_t QXE_SetPictureFolder(QX_Texture *texture, const char *folder) {
  if (!texture) return QX_ERR_NO_TEXTURE;
  return qx::SetPictureFolder(texture, folder);
}

const char *QXE_GetPictureFolder(QX_Texture *texture) {
  return qx::PictureFolder(texture);
}

int16_t QXE_SetPictureReport(QX_Texture *texture, QXE_PictureReportProc report, void *context) {
  if (!texture) return QX_ERR_NO_TEXTURE;
  return qx::SetPictureReport(texture, report, context);
}

const char *QXE_PictureReasonText(int16_t reason) {
  return qx::pictureReasonText(reason);
}

// Takes no texture because the reader serves the whole process. The result is QX_OK whatever is
// passed; context goes along with both callbacks.
int16_t QXE_SetPictureReader(QXE_PictureReaderProc read, QXE_PictureReleaseProc release,
                             void *context) {
  qx::setPictureReader(read, release, context);
  return QX_OK;
}

// Set for the whole process like the reader above, through a setter of its own, and likewise
// answers QX_OK in every case.
int16_t QXE_SetPictureBytesReader(QXE_PictureBytesReaderProc read, QXE_PictureReleaseProc release,
                                  void *context) {
  qx::setPictureBytesReader(read, release, context);
  return QX_OK;
}

// Unlike the two readers above, an opener belongs to one texture, so a null texture is an error
// here.
int16_t QXE_SetPictureOpener(QX_Texture *texture, QXE_PictureOpenProc open, void *context) {
  if (!texture) return QX_ERR_NO_TEXTURE;
  return qx::SetPictureOpener(texture, open, context);
}

// The texture serves to supply its picture folder, against which name is resolved; the result goes
// into the caller's buffer of bufferSize bytes.
int16_t QXE_ResolvePictureName(QX_Texture *texture, const char *name, char *buffer,
                               size_t bufferSize) {
  if (!texture) return QX_ERR_NO_TEXTURE;
  return qx::resolvePictureName(qx::PictureFolder(texture), name, buffer, bufferSize);
}

int16_t QXE_SetNormalMapStyle(QX_Texture *texture, double strength, int16_t convention) {
  if (!texture) return QX_ERR_NO_TEXTURE;
  return qx::SetNormalMapStyle(texture, strength, convention);
}

// Returns the value itself, so there is no result code to test, unlike with the setter.
double QXE_GetNormalMapStrength(QX_Texture *texture) {
  return qx::NormalMapStrength(texture);
}

int16_t QXE_GetNormalMapConvention(QX_Texture *texture) {
  return qx::NormalMapConvention(texture);
}

} // extern "C"
