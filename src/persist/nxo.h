// The NXO object stream: a ten-byte header, a version block and a body of
// numbers and fixed-size byte strings in exactly the order that a schema of
// field descriptors prescribes. One engine walks a run of descriptors over a
// record and, per descriptor, reads the field's stream form into the record or
// writes the field to the stream.
#pragma once

#include "frame/texture.h"
#include "persist/read_report.h"
#include "persist/stream.h"
#include "support/results.h"

#include <cstdint>

namespace qx {

// ---- result codes ---------------------------------------------------------

// The stream's own codes (kNxoBadMagic .. kNxoNoLink) live in the table of
// support/results.h with the shared ones the engine answers as well:
// kErrShortRead for a short read (or a short write of a number),
// kErrNoMemory, and kErrIncomplete for a short write of a byte string.

// ---- descriptors ----------------------------------------------------------

// Type codes; a code c selects the handlers at position -1 - c of the read and
// write tables. The other codes of -1..-35 have no handlers.
enum NxoType : int8_t {
  kNxoInt16Array = -2,  // count int16
  kNxoInt32Array = -3,  // count int32
  kNxoBytes = -5,       // count bytes, as they are
  kNxoGroup = -10,      // count repetitions of the nested record
  kNxoRecordPtr = -12,  // pointer to an optional nested record of count bytes
  kNxoCheckPoint = -20, // no memory; the int16 count in the stream
  kNxoDoubleArray = -25,
  kNxoRectArray = -28, // count rectangles of four int16
  kNxoNextLink = -30,  // the link field of a list element
  kNxoTable = -34,     // pointer to a variable table of count-byte records
  kNxoList = -35,      // pointer to a singly linked list of count-byte elements
};
inline constexpr int kNxoTypeCodes = 35; // -1..-35

// Version filter bits.
enum NxoFlags : uint8_t {
  kNxoTransient = 1, // never in the stream
  kNxoUntil = 2,     // only in streams of a version below `version`
  kNxoSince = 4,     // only in streams of `version` or later
};

struct FieldDescriptor {
  int8_t type;      // NxoType
  int32_t count;    // elements; Group: repetitions; RecordPtr/Table/List: bytes of one
                    // nested record in memory; CheckPoint: the check value
  uint8_t flags;    // NxoFlags, 0 for none
  uint32_t version; // bound of Until and Since
  uint16_t span;    // Group/RecordPtr/Table/List: descriptors of the construct, itself
                    // included; the span - 1 that follow describe one nested record
  // Binding to memory: the field's byte offset in the record the run walks
  // (nested runs: in the nested record or repetition).
  uint32_t offset;
  uint32_t stride; // Group: bytes from one repetition to the next
};

// Descriptors first..last (inclusive) of an array.
struct SchemaRange {
  int32_t first;
  int32_t last;
  const FieldDescriptor *descriptors;
};

// A descriptor is processed when its flags are 0, or when it is not transient
// and the version passes its Since and Until bounds.
constexpr bool nxoIsProcessed(const FieldDescriptor &d, uint16_t version) {
  if (d.flags == 0) return true;
  if (d.flags & kNxoTransient) return false;
  if ((d.flags & kNxoSince) && version < d.version) return false;
  if ((d.flags & kNxoUntil) && version >= d.version) return false;
  return true;
}

constexpr int32_t nxoSpan(const FieldDescriptor &d) {
  return d.span ? d.span : 1;
}

// The fewest stream bytes that descriptors first..last take at a version:
// optional and repeated parts count with their presence value, count or flag
// alone. Readers compare it with what the stream still holds before they
// allocate.
constexpr int64_t nxoMinStreamBytes(const FieldDescriptor *d, int32_t first, int32_t last,
                                    uint16_t version) {
  int64_t total = 0;
  for (int32_t i = first; i <= last;) {
    const FieldDescriptor &x = d[i];
    const int64_t count = x.count > 0 ? x.count : 0;
    const bool on = nxoIsProcessed(x, version);
    switch (x.type) {
    case kNxoInt16Array:
      total += on ? 2 * count : 0;
      break;
    case kNxoInt32Array:
      total += on ? 4 * count : 0;
      break;
    case kNxoBytes:
      total += on ? count : 0;
      break;
    case kNxoDoubleArray:
    case kNxoRectArray:
      total += on ? 8 * count : 0;
      break;
    case kNxoCheckPoint:
    case kNxoRecordPtr:
    case kNxoList:
      total += on ? 2 : 0;
      break;
    case kNxoTable:
      total += on ? 4 : 0;
      break;
    case kNxoGroup:
      total += count * nxoMinStreamBytes(d, i + 1, i + nxoSpan(x) - 1, version);
      break;
    default:
      break;
    }
    bool construct =
        x.type == kNxoGroup || x.type == kNxoRecordPtr || x.type == kNxoTable || x.type == kNxoList;
    i += construct ? nxoSpan(x) : 1;
  }
  return total;
}

// ---- the walk -------------------------------------------------------------

// Primitives: (stream, number of values, values) -> 0, or 5 when the stream
// delivered or accepted fewer bytes than the values occupy.
using NxoReadPrimitive = int16_t (*)(Stream *stream, int16_t count, void *values);
using NxoWritePrimitive = int16_t (*)(Stream *stream, int16_t count, const void *values);

// The state of one step of a read or write.
struct TypeOps {
  NxoReadPrimitive read16;
  NxoWritePrimitive write16;
  NxoReadPrimitive read32;
  NxoWritePrimitive write32;
  NxoReadPrimitive read64;
  NxoWritePrimitive write64;
  NxoReadPrimitive readRect;
  NxoWritePrimitive writeRect;
  uint16_t version;         // schema version of the stream
  unsigned char *linkField; // link field of the list element being walked
  ReadReport *report;       // where a read notes its failure; null: nowhere
};

// Clears ops (no report), sets the version and picks the readers: converting
// ones for byte order 1, plain ones otherwise. Writers always send
// little-endian.
void nxoInitTypeOps(TypeOps *ops, uint16_t version, int16_t byteOrder);

// Walk the range reading into / writing from the record at cursor; the walk
// stops at the first failure and answers it (0 for an empty range). A read
// with a report in ops notes the failure there.
int16_t nxoReadRange(Stream *stream, TypeOps *ops, void *cursor, const SchemaRange &range);
int16_t nxoWriteRange(Stream *stream, TypeOps *ops, void *cursor, const SchemaRange &range);

// ---- textures -------------------------------------------------------------

// The three ranges of the texture schema: the header (ten bytes: the magic,
// revision, byte order), the version block (three int16, then the check value
// from revision 1 on) and the texture body.
extern const SchemaRange kNxoHeaderRange;
extern const SchemaRange kNxoVersionRange;
extern const SchemaRange kNxoTextureBody;

inline constexpr char kNxoMagic[] = "NXOVARDE";
inline constexpr unsigned char kNxoRevision = 1;
inline constexpr unsigned char kNxoByteOrderLittle = 2; // 1: numbers must be swapped
inline constexpr uint16_t kNxoSchemaVersion = 8;
inline constexpr uint16_t kNxoCheckValue = 100;

// Writes the header, the version block and the body (schema version 8).
// Answers 0 or the first failure: 5 or 21 for a short write, 7 for a null
// texture.
int16_t nxoWriteTexture(Stream *stream, const Texture *texture);

// Reads a texture. On success and on a failure inside the body, *out is the
// new texture (as far as it was read; the caller frees it); on a failure
// before the body, *out is null. The layer count is the number of layers in
// the list (at most 32767; further layers are released). Answers 0, 5, 8,
// 2851, 2852 or 2854. A report, when given, gets the failure, where reading
// stopped and what was found (on success: where the stream ended); the
// texture read is the same with and without one.
int16_t nxoReadTexture(Stream *stream, Texture **out, ReadReport *report = nullptr);

} // namespace qx
