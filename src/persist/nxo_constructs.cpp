// Handlers of the constructs: groups, optional records, tables and lists,
// and the link field of a list element.
//
// Counts, presence values and list flags come from outside input: before a
// nested record, table or element is allocated, the stream must still hold at
// least the bytes that it takes (its fewest stream bytes, times the record
// count of a table); otherwise the read fails with 5 and allocates nothing.

#include "persist/nxo_walk.h"
#include "support/memory.h"
#include "support/vartable.h"

#include "qx32100.h"

#include <cstdio>
#include <cstring>

namespace qx {
namespace {

// Record counts that a table may hold; its count has 16 bits in the
// library's other readers.
constexpr uint32_t kMaxTableRecords = 65535;
// Growth step of the tables that reading creates.
constexpr uint32_t kReadTableStep = 8;

unsigned char *loadPointer(const unsigned char *field) {
  void *p;
  std::memcpy(&p, field, sizeof p);
  return static_cast<unsigned char *>(p);
}

void storePointer(unsigned char *field, void *p) {
  std::memcpy(field, &p, sizeof p);
}

// Bytes the stream holds from its position on; 0 when that cannot be told.
int64_t bytesLeft(Stream *stream) {
  int32_t here = streamTell(stream);
  if (here < 0) return 0;
  int32_t end = streamSeek(stream, 0, 2);
  streamSeek(stream, here, 0);
  return end > here ? int64_t{end} - here : 0;
}

// The nested run of the construct at index.
struct Nested {
  int32_t first, last;
};
Nested nestedOf(const FieldDescriptor &d, int32_t index) {
  return {index + 1, index + nxoSpan(d) - 1};
}

int64_t minBytes(const FieldDescriptor *descriptors, Nested n, uint16_t version) {
  return nxoMinStreamBytes(descriptors, n.first, n.last, version);
}

int16_t walk(Stream *stream, TypeOps *ops, unsigned char *record,
             const FieldDescriptor *descriptors, Nested n, NxoDirection direction) {
  return nxoWalk(stream, ops, record, descriptors, n.first, n.last, direction);
}

// A count or presence value announces more than the stream still holds: the
// data runs out inside what it announces, which begins here and takes at
// least `needed` bytes. Told as ending at the end of the data.
int16_t runsOut(Stream *stream, const TypeOps *ops, int64_t left, const char *what,
                int64_t needed) {
  ReadReport *report = ops->report;
  if (!report || report->result != 0) return QX_ERR_SHORT_READ;
  const int64_t here = streamTell(stream);
  return noteFailure(report, QX_ERR_SHORT_READ, here + left,
                     "the %s ends at byte %lld, inside %s of at least %lld bytes from byte %lld",
                     reportSource(report), static_cast<long long>(report->base + here + left), what,
                     static_cast<long long>(needed), static_cast<long long>(report->base + here));
}

// 0 when the stream still holds the fewest bytes of a list element, else 5.
int16_t elementFits(Stream *stream, const TypeOps *ops, int64_t elementBytes) {
  const int64_t left = bytesLeft(stream);
  if (left >= elementBytes) return 0;
  return runsOut(stream, ops, left, "a list element", elementBytes);
}

int16_t noElement(Stream *stream, const TypeOps *ops) {
  return nxoNote(stream, ops, QX_ERR_NO_MEMORY, "no memory for a list element");
}

// Both directions: the nested run count times over consecutive repetitions.
// A group's own flags are not consulted.
int16_t group(Stream *stream, TypeOps *ops, unsigned char *record,
              const FieldDescriptor *descriptors, int32_t *index, NxoDirection direction) {
  const FieldDescriptor &d = descriptors[*index];
  const Nested n = nestedOf(d, *index);
  *index += nxoSpan(d);
  int16_t result = 0;
  unsigned char *repetition = record + d.offset;
  for (int32_t k = 0; k < d.count && result == 0; ++k, repetition += d.stride)
    result = walk(stream, ops, repetition, descriptors, n, direction);
  return result;
}

} // namespace

int16_t nxoReadGroup(Stream *s, TypeOps *ops, unsigned char *r, const FieldDescriptor *d,
                     int32_t *i) {
  return group(s, ops, r, d, i, NxoDirection::kRead);
}

int16_t nxoWriteGroup(Stream *s, TypeOps *ops, unsigned char *r, const FieldDescriptor *d,
                      int32_t *i) {
  return group(s, ops, r, d, i, NxoDirection::kWrite);
}

// A 16-bit presence value, then the nested record when it is not 0. The
// nested walk has its own copy of the walk state, so that a link field
// recorded inside stays local.
int16_t nxoReadRecordPtr(Stream *stream, TypeOps *ops, unsigned char *record,
                         const FieldDescriptor *descriptors, int32_t *index) {
  const FieldDescriptor &d = descriptors[*index];
  const Nested n = nestedOf(d, *index);
  *index += nxoSpan(d);
  if (!nxoIsProcessed(d, ops->version)) return 0;
  uint16_t presence = 0;
  int16_t result = ops->read16(stream, 1, &presence);
  if (result != 0 || presence == 0) return result;
  unsigned char *field = record + d.offset;
  unsigned char *nested = loadPointer(field);
  if (!nested) {
    const int64_t needed = minBytes(descriptors, n, ops->version), left = bytesLeft(stream);
    if (left < needed) return runsOut(stream, ops, left, "a record", needed);
    nested = static_cast<unsigned char *>(QX_ALLOC_PTR_CLEAR(d.count));
    if (!nested)
      return nxoNote(stream, ops, QX_ERR_NO_MEMORY, "no memory for a record of %d bytes",
                     static_cast<int>(d.count));
    storePointer(field, nested);
  }
  TypeOps local = *ops;
  return walk(stream, &local, nested, descriptors, n, NxoDirection::kRead);
}

int16_t nxoWriteRecordPtr(Stream *stream, TypeOps *ops, unsigned char *record,
                          const FieldDescriptor *descriptors, int32_t *index) {
  const FieldDescriptor &d = descriptors[*index];
  const Nested n = nestedOf(d, *index);
  *index += nxoSpan(d);
  if (!nxoIsProcessed(d, ops->version)) return 0;
  unsigned char *nested = loadPointer(record + d.offset);
  const uint16_t presence = nested ? 1 : 0;
  int16_t result = ops->write16(stream, 1, &presence);
  if (result != 0 || !nested) return result;
  TypeOps local = *ops;
  return walk(stream, &local, nested, descriptors, n, NxoDirection::kWrite);
}

// Both directions: records where this element's link field lies.
int16_t nxoNextLink(Stream *, TypeOps *ops, unsigned char *record,
                    const FieldDescriptor *descriptors, int32_t *index) {
  const FieldDescriptor &d = descriptors[(*index)++];
  if (nxoIsProcessed(d, ops->version)) ops->linkField = record + d.offset;
  return 0;
}

// A 32-bit record count N, then the N records. Reading makes a table of
// exactly N zero records (growth step 8) and stores it in the field, also
// when a record fails.
int16_t nxoReadTable(Stream *stream, TypeOps *ops, unsigned char *record,
                     const FieldDescriptor *descriptors, int32_t *index) {
  const FieldDescriptor &d = descriptors[*index];
  const Nested n = nestedOf(d, *index);
  *index += nxoSpan(d);
  if (!nxoIsProcessed(d, ops->version)) return 0;
  uint32_t count = 0;
  int16_t result = ops->read32(stream, 1, &count);
  if (result != 0) return result;
  if (count > kMaxTableRecords)
    return nxoNote(stream, ops, QX_ERR_SHORT_READ, "a table of %u records, more than %u",
                   unsigned{count}, unsigned{kMaxTableRecords});
  if (count > 0) {
    const int64_t needed = int64_t{count} * minBytes(descriptors, n, ops->version);
    const int64_t left = bytesLeft(stream);
    if (left < needed) {
      char what[40];
      std::snprintf(what, sizeof what, "a table of %u records", unsigned{count});
      return runsOut(stream, ops, left, what, needed);
    }
  }
  const auto recordBytes = static_cast<uint32_t>(d.count);
  VarTable *table = VarTableNew(recordBytes, count, kReadTableStep);
  if (!table)
    return nxoNote(stream, ops, QX_ERR_NO_MEMORY, "no memory for a table of %u records",
                   unsigned{count});
  VarTableSetCount(&table, count); // within the capacity: cannot fail
  storePointer(record + d.offset, table);
  for (uint32_t k = 0; k < count && result == 0; ++k)
    result = walk(stream, ops, static_cast<unsigned char *>(VarTableGet(table, k)), descriptors, n,
                  NxoDirection::kRead);
  return result;
}

// A field without a table is written as an empty one.
int16_t nxoWriteTable(Stream *stream, TypeOps *ops, unsigned char *record,
                      const FieldDescriptor *descriptors, int32_t *index) {
  const FieldDescriptor &d = descriptors[*index];
  const Nested n = nestedOf(d, *index);
  *index += nxoSpan(d);
  if (!nxoIsProcessed(d, ops->version)) return 0;
  auto *table = reinterpret_cast<VarTable *>(loadPointer(record + d.offset));
  const uint32_t count = VarTableCount(table);
  int16_t result = ops->write32(stream, 1, &count);
  for (uint32_t k = 0; k < count && result == 0; ++k)
    result = walk(stream, ops, static_cast<unsigned char *>(VarTableGet(table, k)), descriptors, n,
                  NxoDirection::kWrite);
  return result;
}

// Each element preceded by a 16-bit 1, a 16-bit 0 after the last. The
// element's descriptors run with the walk's own state, so that its NextLink
// records the element's link field; the link recorded before the list is
// given back afterwards, so that a list inside an element cannot misdirect
// the element's own link.
int16_t nxoReadList(Stream *stream, TypeOps *ops, unsigned char *record,
                    const FieldDescriptor *descriptors, int32_t *index) {
  const FieldDescriptor &d = descriptors[*index];
  const Nested n = nestedOf(d, *index);
  *index += nxoSpan(d);
  if (!nxoIsProcessed(d, ops->version)) return 0;
  unsigned char *field = record + d.offset;
  uint16_t flag = 0;
  int16_t result = ops->read16(stream, 1, &flag);
  if (result != 0) return result;
  storePointer(field, nullptr);
  if (flag == 0) return 0;

  const int64_t elementBytes = minBytes(descriptors, n, ops->version);
  if (int16_t r = elementFits(stream, ops, elementBytes)) return r;
  auto *element = static_cast<unsigned char *>(QX_ALLOC_PTR_CLEAR(d.count));
  if (!element) return noElement(stream, ops);
  storePointer(field, element);

  unsigned char *const outerLink = ops->linkField;
  for (;;) {
    ops->linkField = nullptr;
    result = walk(stream, ops, element, descriptors, n, NxoDirection::kRead);
    if (result != 0) break;
    unsigned char *link = ops->linkField;
    if (!link) {
      result = kNxoNoLink;
      break;
    }
    storePointer(link, nullptr);
    result = ops->read16(stream, 1, &flag);
    if (result != 0 || flag == 0) break;
    result = elementFits(stream, ops, elementBytes);
    if (result != 0) break;
    element = static_cast<unsigned char *>(QX_ALLOC_PTR_CLEAR(d.count));
    if (!element) {
      result = noElement(stream, ops);
      break;
    }
    storePointer(link, element);
  }
  ops->linkField = outerLink;
  return result;
}

int16_t nxoWriteList(Stream *stream, TypeOps *ops, unsigned char *record,
                     const FieldDescriptor *descriptors, int32_t *index) {
  const FieldDescriptor &d = descriptors[*index];
  const Nested n = nestedOf(d, *index);
  *index += nxoSpan(d);
  if (!nxoIsProcessed(d, ops->version)) return 0;
  unsigned char *const outerLink = ops->linkField;
  int16_t result = 0;
  for (unsigned char *element = loadPointer(record + d.offset); element && result == 0;) {
    const uint16_t one = 1;
    result = ops->write16(stream, 1, &one);
    if (result != 0) break;
    ops->linkField = nullptr;
    result = walk(stream, ops, element, descriptors, n, NxoDirection::kWrite);
    if (result == 0 && !ops->linkField) result = kNxoNoLink;
    if (result == 0) element = loadPointer(ops->linkField);
  }
  if (result == 0) {
    const uint16_t zero = 0;
    result = ops->write16(stream, 1, &zero);
  }
  ops->linkField = outerLink;
  return result;
}

} // namespace qx
