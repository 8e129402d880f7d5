// The single-sample exports: a texture's colour at a point and the light
// preview pixel. Both run in the calling thread's shading context.
#include "api/thread_context.h"
#include "render/evaluate.h"
#include "render/lighting.h"

#include "qx32100.h"

static_assert(sizeof(QX_Rgba) == sizeof(qx::Rgba));

using namespace qx;

extern "C" {

int16_t QX_GetTextureColor(QX_Texture *texture, double x, double y, double z, double nx, double ny,
                           double nz, double u, double v, QX_Rgba *colour) {
  if (!texture || !colour) return 0;
  Rgba working{colour->r, colour->g, colour->b, colour->a};
  textureColor(texture, callingThreadContext(), Point3{x, y, z}, Point3{nx, ny, nz}, u, v,
               &working);
  *colour = QX_Rgba{working.r, working.g, working.b, working.a};
  return 0;
}

// Needs no work area: the preview's texture is a private copy of the
// lighting that is never prepared itself.
int16_t QX_DoLightSample(QX_Texture *texture, QX_PixMap *map, int16_t column, int16_t row, double x,
                         double y) {
  if (!texture || !map) return 0;
  lightPreviewSample(texture, texture->sample, callingThreadContext(), map, column, row, x, y);
  return 0;
}

} // extern "C"
