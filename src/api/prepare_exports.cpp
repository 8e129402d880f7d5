// Preparing a texture for drawing and releasing its work area.
#include "render/prepare.h"

#include "qx32100.h"

using namespace qx;

extern "C" {

void QX_RenderPrepare(QX_Texture *texture, QX_PixMap *map) {
  if (!texture || !map) return;
  renderPrepare(texture, map);
}

int32_t QX_IsRenderPrepared(QX_Texture *texture) {
  return texture && texture->sample.renderState ? 1 : 0;
}

void QX_RenderCleanup(QX_Texture *texture) {
  if (!texture) return;
  renderCleanup(texture);
}

} // extern "C"
