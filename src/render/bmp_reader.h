// The BMP reader: a picture file, or the same bytes in memory, decoded into
// one platform block that holds the 40-byte info header, the colour table
// (4-byte entries: blue, green, red, reserved) and the pixel rows, bottom row
// first and each row padded to 4 bytes, as they lie in the file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx {

// Largest side of a picture: that of a pixel map.
inline constexpr int32_t kPictureSideMax = 32767;

// Decodes the bytes of a BMP file. Answers the picture block, or null when the
// bytes are no picture the reader takes or memory runs out. The block keeps
// only the bytes of the rows that the input holds, and its image size says
// how many; the bytes of the rows that the input does not hold (it ends
// early) read as zero: black in a 24-bit picture, colour-table entry 0 in the
// others.
unsigned char *decodeBmp(const uint8_t *data, size_t size);

// Reads the BMP file of that name (a relative name from the current
// directory) as decodeBmp decodes its bytes; null when the file cannot be
// opened or read as a picture, or memory runs out.
unsigned char *readDib(const char *name);

// Releases a picture block; null is left alone.
void freeDib(unsigned char *picture);

// Entries of the picture's colour table.
int32_t dibColorCount(const unsigned char *picture);

// The fields of a picture block that reading its pixels needs.
struct DibView {
  int32_t width;
  int32_t height;
  int32_t bitCount;
  int32_t colours;            // entries of the colour table
  const unsigned char *table; // colour table, 4 bytes an entry
  const unsigned char *rows;  // bottom row first
  int64_t rowBytes;           // 0 for a bit count whose pixels are not decoded
  int64_t rowsHeld;           // bytes of the rows in the block; the rest read as zero
};
DibView viewDib(const unsigned char *picture);

struct DibColor {
  uint8_t blue, green, red;
};

// Colour of the pixel at row (counted from the top) and column, both inside
// the picture. Pictures of 1, 4 and 8 bits look their index up in the colour
// table, and an index beyond the table is black; 24-bit pictures hold blue,
// green, red; any other bit count is black.
DibColor dibPixel(const DibView &picture, int32_t row, int32_t column);

} // namespace qx
