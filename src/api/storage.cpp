// The exports that store textures: texture files and data blocks.

#include "persist/data_blocks.h"
#include "persist/texture_files.h"

#include "qx32100.h"

extern "C" {

// Thin forwards to the file and data-block code. The host's trailing elements travel along as
// count and elements, read-only when storing and writable when loading. This load passes null in
// place of a report, so the returned pointer is all the host learns of a failure.
QX_Texture *QX_LoadTexture(const char *file, int16_t count, QX_TrailingElement *elements) {
  return qx::loadTextureFile(file, count, elements, nullptr);
}

int16_t QX_SaveTexture(QX_Texture *texture, const char *file, int16_t count,
                       const QX_TrailingElement *elements) {
  // A null file name ends the call here with 0, before the texture is looked at.
  if (!file) return 0;
  return qx::SaveTexture(texture, file, count, elements);
}

int32_t QX_GetDataBlockSize(QX_Texture *texture, int16_t count,
                            const QX_TrailingElement *elements) {
  return qx::DataBlockSize(texture, count, elements);
}

int16_t QX_Texture2DataBlock(QX_Texture *texture, void *block, int32_t *size, int16_t count,
                             const QX_TrailingElement *elements) {
  return qx::TextureToDataBlock(texture, block, size, count, elements);
}

QX_Texture *QX_DataBlock2Texture(const void *block, int32_t size, int16_t count,
                                 QX_TrailingElement *elements) {
  return qx::DataBlockToTexture(block, size, count, elements);
}

} // extern "C"
