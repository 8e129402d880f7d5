// Handlers of the plain fields: number arrays, byte strings and check values.
// A descriptor that is not processed moves nothing and leaves its field.

#include "persist/nxo_walk.h"
#include "support/diag.h"

#include "qx32100.h"

namespace qx {
namespace {

// Each handler here takes the descriptor at *index, steps past it, and moves the field only if
// nxoIsProcessed accepts it for ops->version. Number arrays go through the primitives that
// nxoInitTypeOps put in TypeOps, so the same handler serves both byte orders. Byte strings go
// straight to the stream, and check values are compared with the descriptor instead of being
// stored. A nonzero result ends the walk.
template <NxoReadPrimitive TypeOps::*read>
int16_t readNumbers(Stream *stream, TypeOps *ops, unsigned char *record,
                    const FieldDescriptor *descriptors, int32_t *index) {
  // The index moves before the version test, since nxoWalk would otherwise meet a skipped
  // descriptor again and again without end.
  const FieldDescriptor &d = descriptors[(*index)++];
  if (!nxoIsProcessed(d, ops->version)) return 0;
  // The primitive counts values, not bytes, in 16 bits, so d.count must fit: a count of 3 with
  // read32 fills 12 bytes from record + d.offset.
  return (ops->*read)(stream, static_cast<int16_t>(d.count), record + d.offset);
}

template <NxoWritePrimitive TypeOps::*write>
int16_t writeNumbers(Stream *stream, TypeOps *ops, unsigned char *record,
                     const FieldDescriptor *descriptors, int32_t *index) {
  const FieldDescriptor &d = descriptors[(*index)++];
  if (!nxoIsProcessed(d, ops->version)) return 0;
  return (ops->*write)(stream, static_cast<int16_t>(d.count), record + d.offset);
}

} // namespace

int16_t nxoReadInt16s(Stream *s, TypeOps *ops, unsigned char *r, const FieldDescriptor *d,
                      int32_t *i) {
  return readNumbers<&TypeOps::read16>(s, ops, r, d, i);
}
int16_t nxoWriteInt16s(Stream *s, TypeOps *ops, unsigned char *r, const FieldDescriptor *d,
                       int32_t *i) {
  return writeNumbers<&TypeOps::write16>(s, ops, r, d, i);
}
int16_t nxoReadInt32s(Stream *s, TypeOps *ops, unsigned char *r, const FieldDescriptor *d,
                      int32_t *i) {
  return readNumbers<&TypeOps::read32>(s, ops, r, d, i);
}
int16_t nxoWriteInt32s(Stream *s, TypeOps *ops, unsigned char *r, const FieldDescriptor *d,
                       int32_t *i) {
  return writeNumbers<&TypeOps::write32>(s, ops, r, d, i);
}
int16_t nxoReadDoubles(Stream *s, TypeOps *ops, unsigned char *r, const FieldDescriptor *d,
                       int32_t *i) {
  return readNumbers<&TypeOps::read64>(s, ops, r, d, i);
}
int16_t nxoWriteDoubles(Stream *s, TypeOps *ops, unsigned char *r, const FieldDescriptor *d,
                        int32_t *i) {
  return writeNumbers<&TypeOps::write64>(s, ops, r, d, i);
}
// Rectangles have a primitive of their own because the other byte order also exchanges values
// within each pair, which read16 would not do.
int16_t nxoReadRects(Stream *s, TypeOps *ops, unsigned char *r, const FieldDescriptor *d,
                     int32_t *i) {
  return readNumbers<&TypeOps::readRect>(s, ops, r, d, i);
}
int16_t nxoWriteRects(Stream *s, TypeOps *ops, unsigned char *r, const FieldDescriptor *d,
                      int32_t *i) {
  return writeNumbers<&TypeOps::writeRect>(s, ops, r, d, i);
}

// Byte strings go as they are, terminator and whatever follows it included.
int16_t nxoReadBytes(Stream *stream, TypeOps *ops, unsigned char *record,
                     const FieldDescriptor *descriptors, int32_t *index) {
  const FieldDescriptor &d = descriptors[(*index)++];
  if (!nxoIsProcessed(d, ops->version)) return 0;
  // Here d.count is a number of bytes, and no byte order applies.
  return streamRead(stream, record + d.offset, d.count) == d.count ? 0 : QX_ERR_SHORT_READ;
}

int16_t nxoWriteBytes(Stream *stream, TypeOps *ops, unsigned char *record,
                      const FieldDescriptor *descriptors, int32_t *index) {
  const FieldDescriptor &d = descriptors[(*index)++];
  if (!nxoIsProcessed(d, ops->version)) return 0;
  return streamWrite(stream, record + d.offset, d.count) == d.count ? 0 : QX_ERR_INCOMPLETE;
}

// The record is left unnamed because the value read is only compared, never stored.
int16_t nxoReadCheckPoint(Stream *stream, TypeOps *ops, unsigned char *,
                          const FieldDescriptor *descriptors, int32_t *index) {
  const FieldDescriptor &d = descriptors[(*index)++];
  if (!nxoIsProcessed(d, ops->version)) return 0;
  uint16_t found = 0;
  int16_t result = ops->read16(stream, 1, &found);
  if (result != 0) return result;
  // Both sides are compared as unsigned 16-bit values, so a count of -1 expects 65535.
  const auto expected = static_cast<uint16_t>(d.count);
  if (found == expected) return 0;
  dprintf("CheckPoint FAILURE Expected %u Found %u\n", unsigned{expected}, unsigned{found});
  // The walk may have no report, or one without a part name; nxoNote answers kNxoCheckFailed in
  // either case.
  const char *part = ops->report && ops->report->part ? ops->report->part : "stream";
  return nxoNote(stream, ops, kNxoCheckFailed, "the check value of the %s is %u, not %u", part,
                 unsigned{found}, unsigned{expected});
}

int16_t nxoWriteCheckPoint(Stream *stream, TypeOps *ops, unsigned char *,
                           const FieldDescriptor *descriptors, int32_t *index) {
  const FieldDescriptor &d = descriptors[(*index)++];
  if (!nxoIsProcessed(d, ops->version)) return 0;
  // write16 sends two bytes from memory, so the count is first narrowed into a 16-bit local, the
  // same way the read handler narrows it.
  const auto value = static_cast<uint16_t>(d.count);
  return ops->write16(stream, 1, &value);
}

} // namespace qx
