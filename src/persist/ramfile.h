// RAM files: growable files kept in one locked handle block, named so that a
// stream can be opened on them like a disk file.
#pragma once

#include "support/memory.h"

#include <cstdint>

namespace qx {

struct RamFile {
  int32_t capacity;        // bytes held by the data block; grows in steps of 2048
  int32_t length;          // bytes written so far
  Handle handle;           // the data block, locked for the RAM file's whole life
  unsigned char *data;     // locked address of the first data byte
  unsigned char *position; // address of the next byte to read or write
};

// Every RAM-file name begins with these ten characters; the decimal number
// after them is the RAM file's id among the live RAM files.
inline constexpr char kRamFilePrefix[] = ":**RAM**:.";
inline constexpr int32_t kRamFileStep = 2048;
// Capacity of a RAM file made without a size hint.
inline constexpr int32_t kRamFileDefaultCapacity = 8192;

// A new empty RAM file. Capacity: 8192 for hint 0, else the hint rounded up
// to a multiple of 2048 plus 2048. None for a negative hint, a capacity beyond
// the 32-bit range or when memory runs out.
RamFile *ramFileNew(int32_t hint);
// Releases the data block and the record; nothing for null or for a pointer
// that is not a live RAM file.
void ramFileFree(RamFile *file);
// True while file is a RAM file made by ramFileNew and not yet released.
bool ramFileIsLive(const RamFile *file);
// The RAM file's name, in a per-thread buffer that the next call on the same
// thread overwrites. A pointer that is not a live RAM file gets a name that
// denotes none (number 0).
const char *ramFileName(const RamFile *file);
// The live RAM file that name denotes: the prefix, then only decimal digits
// naming the id of a live RAM file. None for every other name.
RamFile *ramFileFromName(const char *name);
unsigned char *ramFileData(RamFile *file);
// Moves the position (origin 0 start, 1 current position, 2 end of the data);
// the target may lie from the start up to one byte beyond the capacity.
// Answers the new position from the start, or -1 with the position kept.
int32_t ramFileSeek(RamFile *file, int32_t offset, int16_t origin);
// The byte at the position (0..255), advancing past it; -1 at the end of the
// data.
int32_t ramFileReadByte(RamFile *file);
// Writes n bytes at the position and moves past them, growing the block by
// (n / 2048 + 1) * 2048 bytes when they do not fit. Answers 0, or -1 (the RAM
// file as it was) when it cannot grow or n is negative.
int16_t ramFileWrite(RamFile *file, const void *bytes, int32_t n);

} // namespace qx
