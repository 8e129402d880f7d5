// The export of element transfer between textures.

#include "frame/element_transfer.h"

#include "qx32100.h"

extern "C" int32_t QX_ApplyTextureElements(QX_Texture **source, QX_Texture **target, int16_t kind,
                                           int16_t count, const int16_t *ids) {
  return qx::ApplyTextureElements(source, target, kind, count, ids);
}
