// The exports of a texture's picture settings, of the process's picture
// reader and of the picture reports' reason texts.

#include "render/pictures.h"
#include "frame/host_settings.h"
#include "render/picture_reader.h"

#include "qx32100.h"

extern "C" {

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

int16_t QXE_SetPictureReader(QXE_PictureReaderProc read, QXE_PictureReleaseProc release,
                             void *context) {
  qx::setPictureReader(read, release, context);
  return QX_OK;
}

} // extern "C"
