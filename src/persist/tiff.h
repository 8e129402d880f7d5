// Textures carried in a private tag of a TIFF file: the header and the chain
// of image file directories, read only as far as finding that tag needs.
#pragma once

#include "frame/texture.h"
#include "persist/read_report.h"
#include "persist/stream.h"
#include "support/results.h"
#include "support/vartable.h"

#include <cstddef>
#include <cstdint>

namespace qx {

// The private tag whose data is a whole object stream.
inline constexpr uint16_t kTextureTag = 49152;
inline constexpr int16_t kTiffMagic = 42;

// The reader's own results (kTiffBadSeek, kTiffNotTiff, kTiffNoTexture) are
// in support/results.h, beside the shared kErrShortRead and kErrNoMemory.

// One directory entry, numbers in host order once read. The value holds the
// value itself when it fits, else the file offset of the values; for field
// types outside 1..5 it holds the file's four bytes unconverted.
struct TiffEntry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  uint8_t value[4];
};
static_assert(sizeof(TiffEntry) == 12);

struct TiffReader {
  Stream *stream;         // the open TIFF file
  int16_t directoryRead;  // 1 once the directories were read without failure
  int16_t swap;           // 1 when the file's numbers are big-endian ("MM")
  int16_t byteOrderMark;  // the file's first two bytes
  int16_t magic;          // the second 16-bit value, 42 in a TIFF file
  int32_t firstDirectory; // offset of the first directory
  VarTable *entries;      // TiffEntry records of every directory, sorted by tag
  ReadReport *report;     // where reading notes its failure; null: nowhere
};

// A reader on the stream, positioned at the start of the file, without a
// report; none when memory runs out.
TiffReader *tiffReaderNew(Stream *stream);
void tiffReaderFree(TiffReader *reader);
// Reads the header and every directory of the chain, from the stream's
// current position (the start of the file). The chain ends at a next offset
// of 0 or at a directory already read. Answers 0, 5 (the file ends before a
// header field, directory or entry is complete, or names an offset beyond its
// end), 6, 8 or 2560.
int16_t tiffReadDirectory(TiffReader *reader);
// An entry with that tag, or none.
const TiffEntry *tiffFindTag(const TiffReader *reader, uint16_t tag);
// Bytes of one value of the field type; 0 for types outside 1..5.
int16_t tiffTypeSize(uint16_t type);
// The value field taken as a 32-bit number in host order.
uint32_t tiffEntryValue(const TiffEntry *entry);

// Reads the directories if that has not been done, then the texture whose
// object stream is the data of the texture tag. *out as nxoReadTexture leaves
// it (null unless the stream's body was reached). Answers 0, the failures of
// tiffReadDirectory, 2561 when the tag is missing or of a field type outside
// 1..5, 5 when its data lies beyond the end of the file, 8, or the result of
// reading the object stream.
int16_t tiffLoadTexture(TiffReader *reader, Texture **out);
// Whether a file that begins with these bytes is loaded as a TIFF file: it
// starts with a byte-order mark and holds at least three bytes.
bool startsTiffFile(const void *start, size_t size);
// The texture of the TIFF file open on the stream at its start, with its
// colour maps made opaque; null when it yields none. The report, when given,
// gets the reader's failure (see tiffLoadTexture) with file offsets, also of
// a failure inside the texture tag's object stream.
Texture *loadTiffTexture(Stream *file, ReadReport *report = nullptr);

} // namespace qx
