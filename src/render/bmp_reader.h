// The BMP reader: a picture file, or the same bytes in memory, decoded into
// one platform block that holds the 40-byte info header, for 16- and 32-bit
// pictures the red, green and blue masks (the header then says compression
// 3), the colour table (4-byte entries: blue, green, red, reserved) and the
// pixel rows, each padded to 4 bytes. Uncompressed rows lie as in the file:
// bottom row first, or top row first when the header's height is negative.
// Run-length coded pictures are held decoded, as the uncompressed 4- or
// 8-bit rows they stand for (bottom row first).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx {

// Largest side of a picture: that of a pixel map.
inline constexpr int32_t kPictureSideMax = 32767;

// What became of a picture: the first three give a picture block, the others
// none.
enum class BmpStatus : int16_t {
  Ok,
  Truncated,   // the input ends before the pixels do; the pixels it lacks read as zero
  BlackPixels, // a bit count whose pixels are not decoded: every pixel is black
  NotBmp,      // no BMP header
  Unsupported, // a BMP form or size the reader does not take
  Damaged,     // fields that contradict each other, or headers or table cut short
  NoMemory,
  NotFound,   // readDib: no file of that name
  NotAFile,   // readDib: the name is a directory, a device or a pipe
  Unreadable, // readDib: the file cannot be opened or read
};

// Whether a status comes with a picture block.
inline bool bmpDecoded(BmpStatus status) {
  return status == BmpStatus::Ok || status == BmpStatus::Truncated ||
         status == BmpStatus::BlackPixels;
}

// Decodes the bytes of a BMP file. Answers the picture block, or null when the
// bytes are no picture the reader takes or memory runs out; *status (if
// given) says which. The block keeps only the bytes of the rows that the
// input holds, and its image size says how many; the bytes of the rows that
// the input does not hold (it ends early) read as zero: black in a 16-, 24-
// or 32-bit picture, colour-table entry 0 in the others.
unsigned char *decodeBmp(const uint8_t *data, size_t size, BmpStatus *status = nullptr);

// Reads the BMP file of that name (a relative name from the current
// directory) as decodeBmp decodes its bytes; null when the file cannot be
// opened or read as a picture, or memory runs out.
unsigned char *readDib(const char *name, BmpStatus *status = nullptr);

// A zeroed 24-bit picture block of width x height pixels (both 1 to
// kPictureSideMax), its rows top row first, for pixels that come from
// elsewhere; *rows and *rowBytes say where its rows lie. Null when memory
// runs out or a side is out of range.
unsigned char *newTopDownDib24(int32_t width, int32_t height, unsigned char **rows,
                               int64_t *rowBytes);

// Releases a picture block; null is left alone.
void freeDib(unsigned char *picture);

// Entries of the picture's colour table.
int32_t dibColorCount(const unsigned char *picture);

// One colour channel of a 16- or 32-bit pixel: the bits under its mask,
// scaled from 0..max to 0..255.
struct DibChannel {
  uint32_t mask;
  int32_t shift; // of the mask's lowest bit
  uint32_t max;  // mask >> shift; 0 for an empty mask (the channel reads 0)
};

// The fields of a picture block that reading its pixels needs.
struct DibView {
  int32_t width;
  int32_t height;
  int32_t bitCount;
  int32_t colours;             // entries of the colour table
  const unsigned char *table;  // colour table, 4 bytes an entry
  const unsigned char *rows;   // in the file's order
  int64_t rowBytes;            // 0 for a bit count whose pixels are not decoded
  int64_t rowsHeld;            // bytes of the rows in the block; the rest read as zero
  bool topDown;                // the first row held is the top one
  DibChannel red, green, blue; // 16 and 32 bits
};
DibView viewDib(const unsigned char *picture);

struct DibColor {
  uint8_t blue, green, red;
};

// Colour of the pixel at row (counted from the top) and column, both inside
// the picture. Pictures of 1, 4 and 8 bits look their index up in the colour
// table, and an index beyond the table is black; 24-bit pictures hold blue,
// green, red; 16- and 32-bit ones are read through their masks; any other
// bit count is black.
DibColor dibPixel(const DibView &picture, int32_t row, int32_t column);

} // namespace qx
