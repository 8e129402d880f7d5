// Reading and changing single settings of a texture by attribute id and
// scope; the path that element transfer and the TIFF reader use as well.
#pragma once

#include "frame/texture.h"

#include <cstdint>

namespace qx {

// Answer -1 when the value moved between buffer and texture, 0 when refused
// (texture and buffer then untouched). A null texture is refused.
int16_t GetAttr(Texture *texture, int16_t scope, int16_t sub, int16_t id, void *buffer);
int16_t SetAttr(Texture *texture, int16_t scope, int16_t sub, int16_t id, const void *buffer);

// The type code of attribute id as hosts read it; the double's code for an
// unknown id.
int16_t AttrTypeOf(int16_t id);
// The name of attribute id; null for ids without a name (65, 66 and any id
// outside 0..66).
const char *AttrNameOf(int16_t id);

} // namespace qx
