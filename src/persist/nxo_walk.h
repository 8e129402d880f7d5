// Inside the object-stream engine: the handler tables and the walk over a run
// of descriptors that the handlers of constructs call for their nested runs.
#pragma once

#include "persist/nxo.h"

#include <cstdint>

namespace qx {

// Handles the descriptor at *index over the record that the run walks and
// moves *index past it (constructs: past their nested descriptors too).
using NxoHandler = int16_t (*)(Stream *stream, TypeOps *ops, unsigned char *record,
                               const FieldDescriptor *descriptors, int32_t *index);

struct NxoTypeHandler {
  int16_t type;       // the type code of this position
  NxoHandler handler; // null when the code has none
};

// Position -1 - c holds the handlers of type code c.
extern const NxoTypeHandler kNxoReadFuncs[kNxoTypeCodes];
extern const NxoTypeHandler kNxoWriteFuncs[kNxoTypeCodes];

enum class NxoDirection { kRead, kWrite };

// Walks descriptors first..last over the record: 2857 for a type code outside
// -1..-35, 2858 for one without a handler, else the first handler failure.
int16_t nxoWalk(Stream *stream, TypeOps *ops, unsigned char *record,
                const FieldDescriptor *descriptors, int32_t first, int32_t last,
                NxoDirection direction);

// Notes a failure of a read at the stream's position in the walk's report
// (nothing without one, or when one is noted already). Answers result.
int16_t nxoNote(Stream *stream, const TypeOps *ops, int16_t result, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

// The handlers, read and write per type code.
int16_t nxoReadInt16s(Stream *, TypeOps *, unsigned char *, const FieldDescriptor *, int32_t *);
int16_t nxoWriteInt16s(Stream *, TypeOps *, unsigned char *, const FieldDescriptor *, int32_t *);
int16_t nxoReadInt32s(Stream *, TypeOps *, unsigned char *, const FieldDescriptor *, int32_t *);
int16_t nxoWriteInt32s(Stream *, TypeOps *, unsigned char *, const FieldDescriptor *, int32_t *);
int16_t nxoReadDoubles(Stream *, TypeOps *, unsigned char *, const FieldDescriptor *, int32_t *);
int16_t nxoWriteDoubles(Stream *, TypeOps *, unsigned char *, const FieldDescriptor *, int32_t *);
int16_t nxoReadRects(Stream *, TypeOps *, unsigned char *, const FieldDescriptor *, int32_t *);
int16_t nxoWriteRects(Stream *, TypeOps *, unsigned char *, const FieldDescriptor *, int32_t *);
int16_t nxoReadBytes(Stream *, TypeOps *, unsigned char *, const FieldDescriptor *, int32_t *);
int16_t nxoWriteBytes(Stream *, TypeOps *, unsigned char *, const FieldDescriptor *, int32_t *);
int16_t nxoReadCheckPoint(Stream *, TypeOps *, unsigned char *, const FieldDescriptor *, int32_t *);
int16_t nxoWriteCheckPoint(Stream *, TypeOps *, unsigned char *, const FieldDescriptor *,
                           int32_t *);
int16_t nxoReadGroup(Stream *, TypeOps *, unsigned char *, const FieldDescriptor *, int32_t *);
int16_t nxoWriteGroup(Stream *, TypeOps *, unsigned char *, const FieldDescriptor *, int32_t *);
int16_t nxoReadRecordPtr(Stream *, TypeOps *, unsigned char *, const FieldDescriptor *, int32_t *);
int16_t nxoWriteRecordPtr(Stream *, TypeOps *, unsigned char *, const FieldDescriptor *, int32_t *);
int16_t nxoNextLink(Stream *, TypeOps *, unsigned char *, const FieldDescriptor *, int32_t *);
int16_t nxoReadTable(Stream *, TypeOps *, unsigned char *, const FieldDescriptor *, int32_t *);
int16_t nxoWriteTable(Stream *, TypeOps *, unsigned char *, const FieldDescriptor *, int32_t *);
int16_t nxoReadList(Stream *, TypeOps *, unsigned char *, const FieldDescriptor *, int32_t *);
int16_t nxoWriteList(Stream *, TypeOps *, unsigned char *, const FieldDescriptor *, int32_t *);

} // namespace qx
