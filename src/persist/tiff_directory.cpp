// The TIFF header and directory chain.
//
// Every byte comes through one cursor that knows the file's size: a read
// beyond the end, an entry count whose entries do not fit, or an offset past
// the end answers 5 before anything is allocated for it. Directories of a
// real file never overlap, so all directories read together hold at most the
// file's size in bytes; a chain that would read more is damaged (5), which
// bounds both the entry table and the time spent. A chain that comes back to
// a directory already read ends there: the number of distinct directories is
// found first by cycle detection over the next-directory offsets, which needs
// no memory.

#include "persist/tiff.h"

#include "persist/tiff_cursor.h"

#include "qx32100.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace qx {
namespace {

constexpr int16_t kMarkLittle = kByteOrderLittle; // "II"
constexpr int16_t kMarkBig = kByteOrderBig;       // "MM"
constexpr uint32_t kEntryBytes = 12;
constexpr uint32_t kDirectoryOverhead = 2 + 4; // entry count and next offset

// The value field according to field type and count.
int16_t readValue(TiffCursor *c, TiffEntry *entry) {
  uint16_t shorts[2];
  uint32_t number;
  switch (entry->type) {
  case 1:
  case 2:
    if (entry->count > 4) break;
    return cursorRead(c, entry->value, 4);
  case 3:
    if (entry->count > 2) break;
    if (int16_t r = cursorRead16(c, &shorts[0])) return r;
    if (int16_t r = cursorRead16(c, &shorts[1])) return r;
    std::memcpy(entry->value, shorts, 4);
    return 0;
  case 4:
  case 5:
    break;
  default: // kept as the file holds it
    return cursorRead(c, entry->value, 4);
  }
  if (int16_t r = cursorRead32(c, &number)) return r;
  std::memcpy(entry->value, &number, 4);
  return 0;
}

int16_t readEntry(TiffCursor *c, TiffEntry *entry) {
  if (int16_t r = cursorRead16(c, &entry->tag)) return r;
  if (int16_t r = cursorRead16(c, &entry->type)) return r;
  if (int16_t r = cursorRead32(c, &entry->count)) return r;
  return readValue(c, entry);
}

// The offset of the directory after the one at offset; 0 at the end of the
// chain and wherever the directory cannot be read.
uint32_t nextDirectory(TiffCursor *c, uint32_t offset) {
  uint16_t n;
  uint32_t next;
  if (cursorSeek(c, offset) != 0 || cursorRead16(c, &n) != 0) return 0;
  if (uint64_t{n} * kEntryBytes + 4 > cursorRemaining(c)) return 0;
  if (cursorSeek(c, c->position + n * kEntryBytes) != 0 || cursorRead32(c, &next) != 0) return 0;
  return next;
}

constexpr uint64_t kNoRepeat = UINT64_MAX;

// How many distinct directories the chain from first visits before it comes
// back to one of them (Brent's cycle detection), or kNoRepeat when it ends
// or runs past maxDirectories, in which case the reading itself stops it.
uint64_t distinctDirectories(TiffCursor *c, uint32_t first, uint64_t maxDirectories) {
  // Brent's first phase takes fewer than 3 * (lead-in + cycle) steps.
  uint64_t budget = 3 * maxDirectories + 3;
  uint64_t power = 1, cycle = 1;
  uint32_t tortoise = first;
  uint32_t hare = nextDirectory(c, first);
  while (tortoise != hare) {
    if (hare == 0 || budget-- == 0) return kNoRepeat;
    if (power == cycle) {
      tortoise = hare;
      power *= 2;
      cycle = 0;
    }
    hare = nextDirectory(c, hare);
    ++cycle;
  }
  tortoise = hare = first;
  for (uint64_t i = 0; i < cycle; ++i) hare = nextDirectory(c, hare);
  uint64_t leadIn = 0;
  while (tortoise != hare) {
    tortoise = nextDirectory(c, tortoise);
    hare = nextDirectory(c, hare);
    ++leadIn;
  }
  return leadIn + cycle;
}

int16_t readChain(TiffReader *reader, TiffCursor *c, uint32_t first) {
  ReadReport *report = reader->report;
  uint64_t maxDirectories = c->size / kDirectoryOverhead;
  uint64_t distinct = distinctDirectories(c, first, maxDirectories);
  uint64_t bytesRead = 0;
  uint32_t offset = first;
  for (uint64_t d = 0; d < distinct; ++d) {
    if (int16_t r = cursorSeek(c, offset))
      return r == QX_ERR_SHORT_READ
                 ? noteFailure(report, r, c->position,
                               "a directory at byte %u, beyond the end of the file (%u bytes)",
                               offset, c->size)
                 : noteFailure(report, r, c->position, "the file cannot be read at byte %u",
                               offset);
    uint16_t n;
    if (int16_t r = cursorRead16(c, &n))
      return noteFailure(report, r, c->size, "the file ends inside the directory at byte %u",
                         offset);
    uint64_t entryBytes = uint64_t{n} * kEntryBytes;
    bytesRead += kDirectoryOverhead + entryBytes;
    if (entryBytes + 4 > cursorRemaining(c))
      return noteFailure(report, QX_ERR_SHORT_READ, c->size,
                         "the file ends inside the directory at byte %u, of %u entries", offset,
                         unsigned{n});
    if (bytesRead > c->size)
      return noteFailure(report, QX_ERR_SHORT_READ, c->position,
                         "the directories up to byte %u hold more bytes than the file", offset);
    for (uint16_t i = 0; i < n; ++i) {
      auto *entry = static_cast<TiffEntry *>(VarTableAppend(&reader->entries, 1));
      if (!entry)
        return noteFailure(report, QX_ERR_NO_MEMORY, c->position,
                           "no memory for the directory entries");
      if (int16_t r = readEntry(c, entry))
        return noteFailure(report, r, c->size, "the file ends inside the directory at byte %u",
                           offset);
    }
    if (int16_t r = cursorRead32(c, &offset))
      return noteFailure(report, r, c->size, "the file ends inside a directory");
    if (offset == 0) break;
  }
  return 0;
}

int16_t readDirectories(TiffReader *reader) {
  ReadReport *report = reader->report;
  TiffCursor c;
  if (int16_t r = cursorBegin(&c, reader->stream))
    return noteFailure(report, r, 0, "the size of the file cannot be told");
  if (int16_t r = cursorRead(&c, &reader->byteOrderMark, 2))
    return noteFailure(report, r, c.size, "the file ends inside its TIFF header");
  c.swap = reader->byteOrderMark != kMarkLittle;
  reader->swap = c.swap ? 1 : 0;
  uint16_t magic;
  if (int16_t r = cursorRead16(&c, &magic))
    return noteFailure(report, r, c.size, "the file ends inside its TIFF header");
  reader->magic = static_cast<int16_t>(magic);
  bool marked = reader->byteOrderMark == kMarkLittle || reader->byteOrderMark == kMarkBig;
  if (!marked || reader->magic != kTiffMagic) {
    char mark[4 * 2 + 3];
    quoteBytes(&reader->byteOrderMark, 2, mark, sizeof mark);
    return noteFailure(report, kTiffNotTiff, c.position,
                       "the file begins with %s and %u, not \"II\" or \"MM\" and 42", mark,
                       unsigned{magic});
  }
  uint32_t first;
  if (int16_t r = cursorRead32(&c, &first))
    return noteFailure(report, r, c.size, "the file ends inside its TIFF header");
  reader->firstDirectory = static_cast<int32_t>(first);
  if (int16_t r = readChain(reader, &c, first)) return r;
  auto *entries = static_cast<TiffEntry *>(VarTableGet(reader->entries, 0));
  std::sort(entries, entries + VarTableCount(reader->entries),
            [](const TiffEntry &a, const TiffEntry &b) { return a.tag < b.tag; });
  return 0;
}

} // namespace

TiffReader *tiffReaderNew(Stream *stream) {
  VarTable *entries = VarTableNew(sizeof(TiffEntry), 32, 16);
  if (!entries) return nullptr;
  auto *reader = static_cast<TiffReader *>(QX_ALLOC_PTR_CLEAR(sizeof(TiffReader)));
  if (!reader) {
    VarTableFree(&entries);
    return nullptr;
  }
  reader->stream = stream;
  reader->entries = entries;
  return reader;
}

void tiffReaderFree(TiffReader *reader) {
  if (!reader) return;
  VarTableFree(&reader->entries);
  FreePtr(reader);
}

int16_t tiffReadDirectory(TiffReader *reader) {
  // A repeated read starts from an empty table.
  VarTableSetCount(&reader->entries, 0);
  int16_t result = readDirectories(reader);
  reader->directoryRead = result == 0 ? 1 : 0;
  return result;
}

const TiffEntry *tiffFindTag(const TiffReader *reader, uint16_t tag) {
  if (!reader->directoryRead) return nullptr;
  auto *entries = static_cast<const TiffEntry *>(VarTableGet(reader->entries, 0));
  if (!entries) return nullptr;
  const TiffEntry *end = entries + VarTableCount(reader->entries);
  const TiffEntry *found =
      std::lower_bound(entries, end, tag, [](const TiffEntry &e, uint16_t t) { return e.tag < t; });
  return found != end && found->tag == tag ? found : nullptr;
}

int16_t tiffTypeSize(uint16_t type) {
  constexpr int16_t kSizes[] = {0, 1, 1, 2, 4, 8}; // BYTE ASCII SHORT LONG RATIONAL
  static_assert(std::size(kSizes) == 6);
  return type < std::size(kSizes) ? kSizes[type] : 0;
}

uint32_t tiffEntryValue(const TiffEntry *entry) {
  uint32_t value;
  std::memcpy(&value, entry->value, 4);
  return value;
}

} // namespace qx
