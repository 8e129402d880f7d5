// The export that describes attributes for a host's editing controls.

#include "frame/attr_info.h"

#include "qx32100.h"

extern "C" QX_API int16_t QXE_GetAttrInfo(int16_t id, int16_t kind, int16_t scope,
                                          QXE_AttrInfo *info) {
  return qx::DescribeAttr(id, kind, scope, info) ? 1 : 0;
}
