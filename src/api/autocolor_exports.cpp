// The automatic colour map export: it draws from the calling thread's
// generator.
#include "api/thread_context.h"
#include "colormap/autocolor.h"

#include "qx32100.h"

extern "C" int16_t QX_AutoColor(QX_Texture *texture, int16_t layer, const QX_Rgba *colour1,
                                const QX_Rgba *colour2, int16_t mode) {
  qx::ColorLayer *l = texture ? qx::GetLayer(texture, layer) : nullptr;
  if (!l) return 0;
  const QX_Rgba f = *colour1, b = *colour2;
  qx::autoColorLayer(*l, {f.r, f.g, f.b, f.a}, {b.r, b.g, b.b, b.a}, mode,
                     qx::callingThreadContext().random);
  return 0;
}
