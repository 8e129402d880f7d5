// The exports that read and change attributes by id and scope.

#include "frame/attributes.h"

#include "qx32100.h"

extern "C" {

int16_t QX_GetAttr(QX_Texture *texture, int16_t scope, int16_t sub, int16_t id, void *buffer) {
  return qx::GetAttr(texture, scope, sub, id, buffer);
}

int16_t QX_SetAttr(QX_Texture *texture, int16_t scope, int16_t sub, int16_t id, void *buffer) {
  return qx::SetAttr(texture, scope, sub, id, buffer);
}

int16_t QX_GetAttrType(int16_t id) {
  return qx::AttrTypeOf(id);
}

const char *QX_GetAttrName(int16_t id) {
  return qx::AttrNameOf(id);
}

} // extern "C"
