// The range walk that reading and writing share: each descriptor's type code
// picks its handler from the direction's table.

#include "persist/nxo_walk.h"

namespace qx {

int16_t nxoWalk(Stream *stream, TypeOps *ops, unsigned char *record,
                const FieldDescriptor *descriptors, int32_t first, int32_t last,
                NxoDirection direction) {
  const NxoTypeHandler *funcs = direction == NxoDirection::kRead ? kNxoReadFuncs : kNxoWriteFuncs;
  int16_t result = 0;
  for (int32_t index = first; index <= last && result == 0;) {
    int32_t code = descriptors[index].type;
    if (code > -1 || code < -kNxoTypeCodes) return kNxoBadTypeCode;
    NxoHandler handler = funcs[-1 - code].handler;
    if (!handler) return kNxoNoHandler;
    result = handler(stream, ops, record, descriptors, &index);
  }
  return result;
}

int16_t nxoReadRange(Stream *stream, TypeOps *ops, void *cursor, const SchemaRange &range) {
  return nxoWalk(stream, ops, static_cast<unsigned char *>(cursor), range.descriptors, range.first,
                 range.last, NxoDirection::kRead);
}

int16_t nxoWriteRange(Stream *stream, TypeOps *ops, void *cursor, const SchemaRange &range) {
  return nxoWalk(stream, ops, static_cast<unsigned char *>(cursor), range.descriptors, range.first,
                 range.last, NxoDirection::kWrite);
}

} // namespace qx
