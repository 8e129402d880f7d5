// The range walk that reading and writing share: each descriptor's type code
// picks its handler from the direction's table.

#include "persist/nxo_walk.h"

#include <cstdarg>

namespace qx {
namespace {

// A failure that its handler did not describe, described by the descriptor
// that failed: for a short read, the bytes its field takes in the stream
// (a construct's own presence value, count or flag).
void noteStep(Stream *stream, const TypeOps *ops, const FieldDescriptor *descriptors, int32_t at,
              int16_t result) {
  if (!ops->report || ops->report->result != 0) return;
  if (result == kErrShortRead) {
    const int64_t bytes = nxoMinStreamBytes(descriptors, at, at, ops->version);
    const char *part = ops->report->part ? ops->report->part : "stream";
    nxoNote(stream, ops, result, "the %s ends inside its %s, in a field of %lld bytes",
            reportSource(ops->report), part, static_cast<long long>(bytes));
  } else {
    nxoNote(stream, ops, result, "%s", resultMessage(result));
  }
}

// The handler of the descriptor at *index: 2857 for a type code outside
// -1..-35, 2858 for one without a handler.
int16_t step(Stream *stream, TypeOps *ops, unsigned char *record,
             const FieldDescriptor *descriptors, int32_t *index, const NxoTypeHandler *funcs) {
  const int32_t code = descriptors[*index].type;
  if (code > -1 || code < -kNxoTypeCodes) return kNxoBadTypeCode;
  NxoHandler handler = funcs[-1 - code].handler;
  if (!handler) return kNxoNoHandler;
  return handler(stream, ops, record, descriptors, index);
}

} // namespace

int16_t nxoNote(Stream *stream, const TypeOps *ops, int16_t result, const char *format, ...) {
  if (!ops->report || ops->report->result != 0) return result;
  va_list args;
  va_start(args, format);
  noteFailureV(ops->report, result, streamTell(stream), format, args);
  va_end(args);
  return result;
}

int16_t nxoWalk(Stream *stream, TypeOps *ops, unsigned char *record,
                const FieldDescriptor *descriptors, int32_t first, int32_t last,
                NxoDirection direction) {
  const NxoTypeHandler *funcs = direction == NxoDirection::kRead ? kNxoReadFuncs : kNxoWriteFuncs;
  int16_t result = 0;
  for (int32_t index = first; index <= last && result == 0;) {
    const int32_t at = index;
    result = step(stream, ops, record, descriptors, &index, funcs);
    if (result != 0) noteStep(stream, ops, descriptors, at, result);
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
