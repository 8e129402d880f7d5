// Building descriptor tables: one constructor per type code, and the
// compile-time check of a descriptor run against the record it walks.
#pragma once

#include "persist/nxo.h"

#include <cstdint>

namespace qx {

// A version filter: flags and the bound they use.
struct NxoFilter {
  uint8_t flags = 0;
  uint32_t version = 0;
};
inline constexpr NxoFilter kNxoAlways{};
inline constexpr NxoFilter kNxoNotStored{kNxoTransient, 0};
inline constexpr NxoFilter nxoSince(uint32_t version) {
  return {kNxoSince, version};
}
inline constexpr NxoFilter nxoUntil(uint32_t version) {
  return {kNxoUntil, version};
}

constexpr FieldDescriptor nxoField(NxoType type, int32_t count, uint32_t offset, NxoFilter filter,
                                   uint16_t span = 1, uint32_t stride = 0) {
  return {type, count, filter.flags, filter.version, span, offset, stride};
}

constexpr FieldDescriptor nxoInt16s(uint32_t offset, int32_t count, NxoFilter f = {}) {
  return nxoField(kNxoInt16Array, count, offset, f);
}
constexpr FieldDescriptor nxoInt32s(uint32_t offset, int32_t count, NxoFilter f = {}) {
  return nxoField(kNxoInt32Array, count, offset, f);
}
constexpr FieldDescriptor nxoBytes(uint32_t offset, int32_t count, NxoFilter f = {}) {
  return nxoField(kNxoBytes, count, offset, f);
}
constexpr FieldDescriptor nxoDoubles(uint32_t offset, int32_t count, NxoFilter f = {}) {
  return nxoField(kNxoDoubleArray, count, offset, f);
}
constexpr FieldDescriptor nxoRects(uint32_t offset, int32_t count, NxoFilter f = {}) {
  return nxoField(kNxoRectArray, count, offset, f);
}
constexpr FieldDescriptor nxoCheckPoint(uint16_t value, NxoFilter f = {}) {
  return nxoField(kNxoCheckPoint, value, 0, f);
}
constexpr FieldDescriptor nxoNextLink(uint32_t offset, NxoFilter f = {}) {
  return nxoField(kNxoNextLink, 0, offset, f);
}
// count repetitions, stride bytes apart, of the span - 1 descriptors that
// follow; the group's own flags are never consulted.
constexpr FieldDescriptor nxoGroup(uint32_t offset, int32_t count, uint32_t stride, uint16_t span) {
  return nxoField(kNxoGroup, count, offset, kNxoAlways, span, stride);
}
constexpr FieldDescriptor nxoRecordPtr(uint32_t offset, int32_t recordBytes, uint16_t span,
                                       NxoFilter f = {}) {
  return nxoField(kNxoRecordPtr, recordBytes, offset, f, span);
}
constexpr FieldDescriptor nxoTable(uint32_t offset, int32_t recordBytes, uint16_t span,
                                   NxoFilter f = {}) {
  return nxoField(kNxoTable, recordBytes, offset, f, span);
}
constexpr FieldDescriptor nxoList(uint32_t offset, int32_t elementBytes, uint16_t span,
                                  NxoFilter f = {}) {
  return nxoField(kNxoList, elementBytes, offset, f, span);
}

// Bytes of memory a descriptor binds; -1 for a type code the schemas do not
// use.
constexpr int64_t nxoFieldBytes(const FieldDescriptor &d) {
  const int64_t count = d.count;
  switch (d.type) {
  case kNxoInt16Array:
    return 2 * count;
  case kNxoInt32Array:
    return 4 * count;
  case kNxoBytes:
    return count;
  case kNxoDoubleArray:
  case kNxoRectArray:
    return 8 * count;
  case kNxoCheckPoint:
    return 0;
  case kNxoGroup:
    return count * d.stride;
  case kNxoRecordPtr:
  case kNxoNextLink:
  case kNxoTable:
  case kNxoList:
    return sizeof(void *);
  default:
    return -1;
  }
}

// Every field lies inside the record of recordBytes, fields come in memory
// order without overlapping, constructs keep their nested runs inside the run,
// and every list element has exactly one link field.
constexpr bool nxoWellFormed(const FieldDescriptor *d, int32_t first, int32_t last,
                             uint32_t recordBytes) {
  int64_t end = 0; // end of the previous field in memory
  for (int32_t i = first; i <= last;) {
    const FieldDescriptor &x = d[i];
    const int64_t bytes = nxoFieldBytes(x);
    if (bytes < 0) return false;
    const int32_t maxCount = x.type == kNxoRectArray ? 8191 : 32767;
    switch (x.type) {
    case kNxoInt16Array:
    case kNxoInt32Array:
    case kNxoDoubleArray:
    case kNxoRectArray:
      if (x.count < 1 || x.count > maxCount) return false;
      break;
    case kNxoBytes:
      if (x.count < 1) return false;
      break;
    default:
      break;
    }
    if (x.type != kNxoCheckPoint) {
      if (x.offset < end || x.offset + bytes > recordBytes) return false;
      end = x.offset + bytes;
    }
    const bool construct =
        x.type == kNxoGroup || x.type == kNxoRecordPtr || x.type == kNxoTable || x.type == kNxoList;
    if (!construct) {
      ++i;
      continue;
    }
    if (x.span < 1 || i + x.span - 1 > last) return false;
    const int32_t nestedFirst = i + 1;
    const int32_t nestedLast = i + x.span - 1;
    if (x.type == kNxoGroup) {
      if (x.count < 0 || (x.count > 0 && x.stride < 1)) return false;
      if (!nxoWellFormed(d, nestedFirst, nestedLast, x.stride)) return false;
    } else if (nestedFirst <= nestedLast) {
      if (x.count < 1 || !nxoWellFormed(d, nestedFirst, nestedLast, uint32_t(x.count)))
        return false;
    }
    if (x.type == kNxoList) {
      int links = 0;
      for (int32_t k = nestedFirst; k <= nestedLast;) {
        if (d[k].type == kNxoNextLink) ++links;
        const bool nested = d[k].type == kNxoGroup || d[k].type == kNxoRecordPtr ||
                            d[k].type == kNxoTable || d[k].type == kNxoList;
        k += nested ? nxoSpan(d[k]) : 1;
      }
      if (links != 1) return false;
    }
    i += x.span;
  }
  return true;
}

constexpr bool nxoWellFormed(const SchemaRange &range, uint32_t recordBytes) {
  return nxoWellFormed(range.descriptors, range.first, range.last, recordBytes);
}

} // namespace qx
