// The BMP reader: every bit count and header form, the colour table, the bits
// offset, top-down rows, colour masks, run-length codes, files a common
// converter writes, refused and damaged files, files that end early, the
// file wrapper against the byte decoder, and running out of memory.

#include "render/bmp_reader.h"

#include "bmp_converter_files.h"
#include "bmp_files.h"
#include "render/memory_balance.h"
#include "render/pixmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace qx {
namespace {

using test::Bgr;
using test::BmpRecipe;
using test::expectedPixel;
using test::makeBmp;
using test::makePalette;
using test::makePixels;
using test::toBgr;

// Builds the number byte by byte, lowest first, so the result depends neither on the host's byte
// order nor on how p is aligned: bytes 28 00 00 00 (hex) give 40. Four bytes must be readable at
// p. The casts keep the shift by 24 out of signed arithmetic.
uint32_t get32(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Bytes of a picture block: header, masks, table and the rows its header
// counts.
size_t blockBytes(const unsigned char *dib) {
  // Compression 3 at offset 16 means that three 4-byte masks lie between the header and the table,
  // 12 bytes that would otherwise be lost from the sum.
  const size_t masks = get32(dib + 16) == 3 ? 12 : 0;
  // Takes the counts at offsets 32 and 20 literally, so a zero there means no table or no rows. A
  // 16 x 16 picture of 8 bits with 256 colours gives 40 + 0 + 4 * 256 + 256 = 1320.
  return 40 + masks + 4 * size_t{get32(dib + 32)} + get32(dib + 20);
}

// Bytes of one stored row: the bits are rounded up to whole 32-bit units. Ten pixels of 1 bit give
// (10 + 31) / 32 * 4 = 4 bytes, ten of 24 bits give 271 / 32 * 4 = 32.
size_t paddedRow(int bits, int width) {
  return (size_t(bits) * size_t(width) + 31) / 32 * 4;
}

// A picture of the bit count with a full table (none above 8 bits).
BmpRecipe picture(uint16_t bits, int32_t width, int32_t height) {
  // Everything not set here keeps the recipe's defaults: file header, 40-byte header, no
  // compression, bottom row first. Callers change single fields afterwards, and must replace
  // pixels themselves if they change the size or shrink the table.
  BmpRecipe s;
  s.bitCount = bits;
  s.width = width;
  s.height = height;
  if (bits <= 8) s.palette = makePalette(size_t{1} << bits);
  // For table pictures makePixels puts the last index first, 255 at 8 bits, so the end of the
  // table is exercised by the top left pixel.
  s.pixels = makePixels(width, height, bits);
  return s;
}

// Compares every pixel of the decoded block with the recipe.
void expectPixels(const unsigned char *dib, const BmpRecipe &s) {
  // A failed ASSERT here returns from this helper only; the calling test goes on and still frees
  // the block. The recipe must hold width * height pixels, since expectedPixel indexes them
  // directly.
  DibView v = viewDib(dib);
  ASSERT_EQ(v.width, s.width);
  ASSERT_EQ(v.height, s.height);
  // Rows count from the top on both sides, in the recipe and in dibPixel, so the same loop serves
  // files stored bottom first and top first.
  for (int32_t row = 0; row < s.height; ++row)
    for (int32_t col = 0; col < s.width; ++col)
      ASSERT_EQ(toBgr(dibPixel(v, row, col)), expectedPixel(s, row, col))
          << "row " << row << " column " << col;
}

// Adds nothing to its base, from which the memory test at the end takes balanced(). Each test
// frees the blocks it decodes with freeDib.
class BmpReader : public MemoryBalance {};

// ---- what is read ----------------------------------------------------------

TEST_F(BmpReader, EveryBitCountInEveryHeaderForm) {
  // Width 10 crosses a byte of 1-bit pixels, ends 4-bit rows on a high
  // nibble and pads every row but the 32-bit ones.
  for (uint16_t bits : {1, 4, 8, 16, 24, 32})
    for (uint32_t header : {40u, 12u, 16u, 52u, 56u, 64u, 108u, 124u})
      for (bool fileHeader : {true, false})
        for (uint32_t gap : {0u, 6u}) {
          if (gap && !fileHeader) continue; // only a file header carries a bits offset
          BmpRecipe s = picture(bits, 10, 3);
          // Headers of 12 and 16 bytes have no room for a compression or a colour count, so the
          // reader must work out the table's size from the bit count; picture() supplies exactly
          // that many entries.
          s.headerSize = header;
          s.fileHeader = fileHeader;
          // makeBmp fills the gap with 0xA5, so a reader that took the rows straight after the
          // table instead of at the bits offset would show wrong pixels.
          s.gap = gap;
          SCOPED_TRACE(testing::Message()
                       << bits << " bits, header " << header << (fileHeader ? ", file header" : "")
                       << ", gap " << gap);
          std::vector<uint8_t> bytes = makeBmp(s);
          BmpStatus status;
          unsigned char *dib = decodeBmp(bytes.data(), bytes.size(), &status);
          ASSERT_NE(dib, nullptr);
          EXPECT_EQ(status, BmpStatus::Ok);
          // 2, 16 or 256 entries for 1, 4 or 8 bits. The deeper pictures have no table at all.
          const uint32_t colours = bits <= 8 ? 1u << bits : 0;
          EXPECT_EQ(dibColorCount(dib), static_cast<int32_t>(colours));
          // The block's header is the 40-byte form, its image size what the
          // rows take; 16 and 32 bits carry their masks.
          EXPECT_EQ(get32(dib), 40u);
          // The files were written with compression 0, yet 16 and 32 bits come out as 3: the masks
          // implied by the bit count are written out in the block.
          EXPECT_EQ(get32(dib + 16), bits == 16 || bits == 32 ? 3u : 0u);
          // At 24 bits a row of 30 bytes is padded to 32, so three rows make 96; at 1 bit it is 4
          // * 3 = 12. The recipe's own image size was 0.
          EXPECT_EQ(get32(dib + 20), static_cast<uint32_t>(paddedRow(bits, 10) * 3));
          expectPixels(dib, s);
          freeDib(dib);
        }
}

TEST_F(BmpReader, SixteenAndThirtyTwoBitsWithoutMasksAre555And888) {
  // Literal pixels: the 5-bit channels scale 31 to 255 and 16 to 132.
  BmpRecipe s = picture(16, 4, 1);
  // Four values for a width of 4 and a height of 1; the count must match the picture, because
  // makeBmp indexes them by row and column.
  s.pixels = {0x7FFF, 0x7C00, 0x0210, 0x801F}; // the top bit is not read
  std::vector<uint8_t> bytes = makeBmp(s);
  unsigned char *dib = decodeBmp(bytes.data(), bytes.size());
  ASSERT_NE(dib, nullptr);
  DibView v = viewDib(dib);
  EXPECT_EQ(toBgr(dibPixel(v, 0, 0)), (Bgr{255, 255, 255}));
  EXPECT_EQ(toBgr(dibPixel(v, 0, 1)), (Bgr{0, 0, 255}));
  // 0x0210 holds red 0, green 16 and blue 16, and 16 * 255 / 31 = 131.6 rounds up to 132.
  EXPECT_EQ(toBgr(dibPixel(v, 0, 2)), (Bgr{132, 132, 0}));
  EXPECT_EQ(toBgr(dibPixel(v, 0, 3)), (Bgr{255, 0, 0}));
  freeDib(dib);
  s = picture(32, 2, 1);
  s.pixels = {0xAA123456, 0x00FF0080}; // the top byte is not read
  bytes = makeBmp(s);
  dib = decodeBmp(bytes.data(), bytes.size());
  ASSERT_NE(dib, nullptr);
  v = viewDib(dib);
  // Bgr lists blue first, so the low byte 0x56 of the pixel value comes first and the 0x12 of red
  // last.
  EXPECT_EQ(toBgr(dibPixel(v, 0, 0)), (Bgr{0x56, 0x34, 0x12}));
  EXPECT_EQ(toBgr(dibPixel(v, 0, 1)), (Bgr{0x80, 0x00, 0xFF}));
  freeDib(dib);
}

TEST_F(BmpReader, MasksOfAnyRunOfBitsScaleToEightBits) {
  // The expected pixels come from maskedChannel. A mask of 0 gives a channel that reads 0, and a
  // single bit gives 0 or 255. With the full 32-bit mask, value times 255 no longer fits 32 bits,
  // which is what that case is for.
  struct Case {
    const char *what;
    uint16_t bits;
    uint32_t header, compression;
    std::vector<uint32_t> masks; // red, green, blue (alpha)
  } cases[] = {
      {"5-6-5 after a 40-byte header", 16, 40, 3, {0xF800, 0x07E0, 0x001F}},
      {"4-4-4 inside a 56-byte header", 16, 56, 3, {0x0F00, 0x00F0, 0x000F, 0xF000}},
      {"1-bit red, 15-bit blue", 16, 52, 3, {0x8000, 0, 0x7FFF}},
      {"10-10-10 inside a 124-byte header", 32, 124, 3, {0x3FF00000, 0x000FFC00, 0x000003FF}},
      {"blue, green, red swapped inside a 108-byte header", 32, 108, 3, {0xFF, 0xFF00, 0xFF0000}},
      {"alpha bit fields after a 40-byte header",
       32,
       40,
       6,
       {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
      {"a 32-bit mask", 32, 52, 3, {0xFFFFFFFF, 0, 0x1}},
      {"masks inside a header with no compression are not read", 32, 108, 0, {0xF, 0xF0, 0xF00}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    BmpRecipe s = picture(c.bits, 7, 3);
    s.headerSize = c.header;
    // masksOf looks at this field: with 3 or 6 it takes the recipe's masks, with 0 it takes 8-8-8,
    // so the last case expects the header's masks to be passed over.
    s.compression = c.compression;
    // After a 40-byte header the masks lengthen what stands before the rows: three make 52 bytes,
    // four make 56. In the larger headers they lie inside and the size stays.
    s.masks = c.masks;
    std::vector<uint8_t> bytes = makeBmp(s);
    BmpStatus status;
    unsigned char *dib = decodeBmp(bytes.data(), bytes.size(), &status);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(status, BmpStatus::Ok);
    expectPixels(dib, s);
    freeDib(dib);
  }
}

TEST_F(BmpReader, TopDownRowsAreReadTopFirst) {
  for (uint16_t bits : {1, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    BmpRecipe s = picture(bits, 9, 4);
    // makeBmp now writes the height as -4 and stores the top row first. The decoded view still
    // reports 4, which expectPixels checks against the recipe.
    s.topDown = true;
    std::vector<uint8_t> bytes = makeBmp(s);
    BmpStatus status;
    unsigned char *dib = decodeBmp(bytes.data(), bytes.size(), &status);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(status, BmpStatus::Ok);
    expectPixels(dib, s);
    freeDib(dib);
    // A file that ends after its first row keeps the top row; the rows below
    // it read as zero, and the block holds only that row.
    bytes.resize(test::rowsOffset(s) + paddedRow(bits, 9));
    dib = decodeBmp(bytes.data(), bytes.size(), &status);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(status, BmpStatus::Truncated);
    // At 8 bits the block counts 12 bytes of rows instead of 48, so dibPixel must answer for rows
    // 1 to 3 without reading them from the block.
    EXPECT_EQ(get32(dib + 20), paddedRow(bits, 9));
    DibView v = viewDib(dib);
    for (int32_t col = 0; col < 9; ++col) {
      EXPECT_EQ(toBgr(dibPixel(v, 0, col)), expectedPixel(s, 0, col));
      // A missing pixel is index 0, not black. Entry 0 of makePalette is blue 0, green 255, red 1,
      // so the two can be told apart where there is a table.
      const Bgr zero = bits <= 8 ? s.palette[0] : Bgr{0, 0, 0};
      for (int32_t row = 1; row < 4; ++row) EXPECT_EQ(toBgr(dibPixel(v, row, col)), zero);
    }
    freeDib(dib);
  }
}

TEST_F(BmpReader, CoreHeaderTableIsWidenedAndItsHeaderConverted) {
  // Eight bits with a short header: 256 three-byte entries, every one used.
  BmpRecipe s = picture(8, 16, 16);
  s.headerSize = 12;
  // 16 x 16 pixels are just enough to show each of the 256 indices once.
  for (int i = 0; i < 256; ++i) s.pixels[static_cast<size_t>(i)] = static_cast<uint32_t>(i);
  std::vector<uint8_t> bytes = makeBmp(s);
  unsigned char *dib = decodeBmp(bytes.data(), bytes.size());
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(get32(dib + 4), 16u);
  EXPECT_EQ(get32(dib + 8), 16u);
  EXPECT_EQ(dib[12] | dib[13] << 8, 1);
  EXPECT_EQ(dib[14] | dib[15] << 8, 8);
  // The short header has no resolution, so both resolution fields are 0 in the converted one.
  EXPECT_EQ(get32(dib + 24), 0u);
  EXPECT_EQ(get32(dib + 28), 0u);
  // The short header has no colour counts either; the converted one states the full 256 in both
  // fields instead of leaving 0.
  EXPECT_EQ(get32(dib + 32), 256u);
  EXPECT_EQ(get32(dib + 36), 256u);
  for (int i = 0; i < 256; ++i) {
    // Entries start right behind the 40-byte header, because an 8-bit block has no masks, and they
    // are four bytes wide instead of the file's three.
    const unsigned char *e = dib + 40 + 4 * i;
    EXPECT_EQ((Bgr{e[0], e[1], e[2]}), s.palette[static_cast<size_t>(i)]) << "entry " << i;
    EXPECT_EQ(e[3], 0) << "entry " << i;
  }
  expectPixels(dib, s);
  freeDib(dib);
}

TEST_F(BmpReader, LeadingBitOfAOneBitRowIsTheLeftmostPixel) {
  BmpRecipe s;
  s.bitCount = 1;
  s.width = 8;
  s.palette = {{0, 0, 0}, {255, 255, 255}};
  std::vector<uint8_t> bytes = makeBmp(s);
  // The recipe has no pixels, so makeBmp stops before the rows and this one is added by hand: one
  // byte of pixels and three of padding. The test therefore does not lean on makeBmp's own packing
  // of bits.
  bytes.insert(bytes.end(), {0x80, 0, 0, 0});
  unsigned char *dib = decodeBmp(bytes.data(), bytes.size());
  ASSERT_NE(dib, nullptr);
  DibView v = viewDib(dib);
  EXPECT_EQ(toBgr(dibPixel(v, 0, 0)), (Bgr{255, 255, 255}));
  for (int col = 1; col < 8; ++col) EXPECT_EQ(toBgr(dibPixel(v, 0, col)), (Bgr{0, 0, 0}));
  freeDib(dib);
}

TEST_F(BmpReader, ColoursUsedSizesTheTableAndLargerIndicesAreBlack) {
  // The rows follow a short table directly (bits offset 0), and indices past
  // it read as black, not as the bytes behind the table.
  for (uint16_t bits : {4, 8}) {
    BmpRecipe s = picture(bits, 6, 2);
    s.coloursUsed = 3;
    s.palette = makePalette(3);
    // Without an offset the reader has to find the rows by the table's length, 3 * 4 bytes here.
    // Taking a full table for granted would skip past the rows.
    s.writeBitsOffset = false;
    // Indices 3, 14 and 15 lie past the three entries and still fit in four bits, so one list
    // serves both bit counts.
    s.pixels = {0, 1, 2, 3, 15, 2, 1, 0, 14, 2, 2, 1};
    SCOPED_TRACE(bits);
    std::vector<uint8_t> bytes = makeBmp(s);
    unsigned char *dib = decodeBmp(bytes.data(), bytes.size());
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dibColorCount(dib), 3);
    expectPixels(dib, s);
    // Checks index 3, the first one past the table, against a literal colour and not through
    // expectedPixel. No entry of makePalette is black, so black can't come from the table.
    EXPECT_EQ(toBgr(dibPixel(viewDib(dib), 0, 3)), (Bgr{0, 0, 0}));
    freeDib(dib);
  }
}

TEST_F(BmpReader, OtherBitCountsAreReadAsBlack) {
  // For 2 and 0 bits makeBmp writes no row bytes at all, as bitCount / 8 is 0; for 64 it writes
  // eight bytes a pixel. The result must not depend on which it is.
  for (uint16_t bits : {2, 0, 64}) {
    BmpRecipe s = picture(bits, 3, 2);
    SCOPED_TRACE(bits);
    std::vector<uint8_t> bytes = makeBmp(s);
    BmpStatus status;
    unsigned char *dib = decodeBmp(bytes.data(), bytes.size(), &status);
    ASSERT_NE(dib, nullptr);
    // Such a file is not refused: the caller gets a block of the right size and a status that says
    // its pixels are only black.
    EXPECT_EQ(status, BmpStatus::BlackPixels);
    EXPECT_EQ(get32(dib + 20), 0u) << "no rows are kept";
    expectPixels(dib, s);
    freeDib(dib);
  }
}

// ---- run-length codes ---------------------------------------------------------

// A picture of width x height indices from run-length codes, top row first.
struct Coded {
  const char *what;
  int32_t width, height;
  // Pairs of a count and a value. A count of 0 introduces a command: 0 ends the row, 1 ends the
  // picture, 2 moves by the next two bytes, and 3 or more gives that many literal indices.
  std::vector<uint8_t> codes;
  // Listed top row first, whereas the codes start at the bottom, so the first coded row is the
  // last string.
  std::vector<std::string> rows; // one character an index: 0-9, a-f
  BmpStatus status;
};

void expectCoded(const Coded &c, uint16_t bits) {
  SCOPED_TRACE(c.what);
  BmpRecipe s = picture(bits, c.width, c.height);
  s.compression = bits == 8 ? 1 : 2;
  // The codes take the place of rows in makeBmp, and the expected picture comes from c.rows, so
  // the generated pixels would only mislead.
  s.pixels.clear();
  s.codes = c.codes;
  // Sixteen entries at both bit counts, so that one hex digit names each index. coloursUsed has to
  // follow, or the reader would expect 256 entries at 8 bits and take the codes for part of the
  // table.
  s.palette = makePalette(16);
  s.coloursUsed = 16;
  std::vector<uint8_t> bytes = makeBmp(s);
  BmpStatus status;
  unsigned char *dib = decodeBmp(bytes.data(), bytes.size(), &status);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(status, c.status);
  // The block holds the rows decoded, as far as the codes reach.
  EXPECT_EQ(get32(dib + 16), 0u);
  EXPECT_EQ(dib[14], bits);
  // Only an upper bound: rows above the last one reached may be left out of the block and then
  // read as index 0 in the loop below.
  EXPECT_LE(get32(dib + 20), paddedRow(bits, c.width) * size_t(c.height));
  DibView v = viewDib(dib);
  ASSERT_EQ(v.height, c.height);
  for (int32_t row = 0; row < c.height; ++row)
    for (int32_t col = 0; col < c.width; ++col) {
      const char t = c.rows[size_t(row)][size_t(col)];
      // Digits sort before letters in ASCII, so the comparison with '9' separates them: '7' gives
      // 7 and 'c' gives 12.
      const size_t index = t <= '9' ? size_t(t - '0') : size_t(t - 'a' + 10);
      ASSERT_EQ(toBgr(dibPixel(v, row, col)), s.palette[index])
          << "row " << row << " column " << col;
    }
  freeDib(dib);
}

// The status depends on whether the picture was finished, not on how the data ends. Codes that
// stop without an end command are Ok once the last pixel is written, and Truncated before that. An
// end command makes even an empty picture Ok.
TEST_F(BmpReader, RunLengthCodesOfEightBits) {
  // In the first case 3,5 and 1,6 fill the bottom row with 5556, 0,0 goes up a row, 2,7 and 2,8
  // give 7788, and 0,1 ends. In the third, 1,1 leaves the position at column 1, and 0,2,2,1 moves
  // it to column 3 one row up, where 1,2 writes a 2: 00020.
  const Coded cases[] = {
      {"runs, end of row, end of picture",
       4,
       2,
       {3, 5, 1, 6, 0, 0, 2, 7, 2, 8, 0, 1},
       {"7788", "5556"},
       BmpStatus::Ok},
      {"absolute indices, odd and even, padded to two bytes",
       5,
       2,
       {0, 3, 1, 2, 3, 0, 1, 4, 0, 0, 0, 4, 9, 8, 7, 6, 1, 5, 0, 1},
       {"98765", "12340"},
       BmpStatus::Ok},
      {"a move right and up skips pixels, which stay index 0",
       5,
       3,
       {1, 1, 0, 2, 2, 1, 1, 2, 0, 0, 1, 3, 0, 1},
       {"30000", "00020", "10000"},
       BmpStatus::Ok},
      {"a run past the end of its row is cut there",
       3,
       2,
       {7, 4, 0, 0, 1, 5, 0, 1},
       {"500", "444"},
       BmpStatus::Ok},
      {"codes past the top row are not read",
       2,
       1,
       {2, 9, 0, 0, 2, 9, 2, 9},
       {"99"},
       BmpStatus::Ok},
      {"data that ends before the picture leaves index 0",
       3,
       2,
       {3, 2, 0, 0, 1, 6},
       {"600", "222"},
       BmpStatus::Truncated},
      {"data that ends inside absolute indices keeps those given",
       4,
       1,
       {0, 4, 3, 4},
       {"3400"},
       BmpStatus::Truncated},
      {"data that ends just after the last pixel is complete",
       2,
       2,
       {2, 1, 0, 0, 2, 3},
       {"33", "11"},
       BmpStatus::Ok},
      {"an immediate end leaves every pixel index 0", 3, 2, {0, 1}, {"000", "000"}, BmpStatus::Ok},
  };
  for (const Coded &c : cases) expectCoded(c, 8);
}

TEST_F(BmpReader, RunLengthCodesOfFourBits) {
  // One value byte holds two indices: 5,0x12 gives 12121, and 9,0x45 in a row of three gives 454.
  // Literal indices are packed in pairs and padded to an even number of bytes, so three take ab c0
  // without padding, while five take 12 34 50 and one byte more.
  const Coded cases[] = {
      {"runs alternate the two nibbles",
       5,
       2,
       {5, 0x12, 0, 0, 3, 0x3f, 0, 1},
       {"3f300", "12121"},
       BmpStatus::Ok},
      {"absolute indices, three in two bytes, five in three padded to four",
       8,
       1,
       {0, 3, 0xab, 0xc0, 0, 5, 0x12, 0x34, 0x50, 0x00, 0, 1},
       {"abc12345"},
       BmpStatus::Ok},
      {"a move right and up", 4, 2, {0, 2, 3, 1, 1, 0xd0, 0, 1}, {"000d", "0000"}, BmpStatus::Ok},
      {"a run past the end of its row is cut there", 3, 1, {9, 0x45, 0, 1}, {"454"}, BmpStatus::Ok},
      {"data that ends early", 4, 2, {2, 0x77}, {"0000", "7700"}, BmpStatus::Truncated},
  };
  for (const Coded &c : cases) expectCoded(c, 4);
}

TEST_F(BmpReader, RunLengthCodesTakeNoMoreMemoryThanTheirDataJustifies) {
  // The largest picture: an immediate end, or codes that stop early, take
  // nothing for the rows they do not reach.
  BmpRecipe s;
  s.bitCount = 8;
  // Rows of 32768 bytes, 32767 of them: close to 1 GiB if the block were sized from the header
  // alone.
  s.width = s.height = 32767;
  s.palette = makePalette(256);
  s.compression = 1;
  s.codes = {0, 1};
  std::vector<uint8_t> bytes = makeBmp(s);
  BmpStatus status;
  unsigned char *dib = decodeBmp(bytes.data(), bytes.size(), &status);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(status, BmpStatus::Ok);
  // No row was reached, so none is stored, and the picture is still Ok because the codes ended it
  // themselves.
  EXPECT_EQ(get32(dib + 20), 0u);
  freeDib(dib);
  // Moves that carry the codes far up the picture ask for rows that their
  // few bytes do not justify.
  auto upAndOne = [](int32_t rows) {
    std::vector<uint8_t> codes;
    // A move holds its distance in one byte, so 255 rows is the most for one step and longer ways
    // take several: 4095 rows are 16 moves of 255 and one of 15.
    for (; rows > 0; rows -= 255)
      codes.insert(codes.end(), {0, 2, 0, static_cast<uint8_t>(std::min(rows, 255))});
    // One pixel of index 7 where the moves end, then the end of the picture. It is this pixel that
    // makes the rows below it necessary.
    codes.insert(codes.end(), {1, 7, 0, 1});
    return codes;
  };
  // 32640 is 128 * 255, so 512 bytes of moves lead to a row still inside the picture and would
  // need about 1 GiB of rows. The refusal is Unsupported, not NoMemory: it comes from a limit and
  // not from a failed request.
  s.codes = upAndOne(32640);
  bytes = makeBmp(s);
  EXPECT_EQ(decodeBmp(bytes.data(), bytes.size(), &status), nullptr);
  EXPECT_EQ(status, BmpStatus::Unsupported);
  // A picture of 16 MiB is decoded whatever its codes.
  s.width = s.height = 4096;
  // From the bottom row 4095 rows up is the top row, which is why the pixel is looked for at row
  // 0, column 0 below.
  s.codes = upAndOne(4095);
  bytes = makeBmp(s);
  dib = decodeBmp(bytes.data(), bytes.size(), &status);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(status, BmpStatus::Ok);
  // 4095 whole rows of 4096 bytes and the single byte written in the top row. The size ends at the
  // last pixel reached and is not rounded up to a full row.
  EXPECT_EQ(get32(dib + 20), 4096u * 4095 + 1);
  EXPECT_EQ(toBgr(dibPixel(viewDib(dib), 0, 0)), s.palette[7]);
  freeDib(dib);
}

// ---- files a common converter writes ------------------------------------------

TEST_F(BmpReader, FilesAsAConverterWritesThem) {
  const Bgr red{0x0a, 0x1e, 0xc8}, green{0x80, 0xff, 0x00}, blue{0xf0, 0x14, 0x0a},
      grey{0x56, 0x34, 0x12};
  const std::vector<std::vector<Bgr>> exact = {{red, green, red}, {blue, red, grey}};
  // 5-6-5 keeps the top bits of each channel, scaled back to 8 bits.
  const std::vector<std::vector<Bgr>> quantised = {{{8, 28, 197}, {123, 255, 0}, {8, 28, 197}},
                                                   {{239, 16, 8}, {8, 28, 197}, {82, 49, 16}}};
  // In the 5-6-5 file a red of 200 is expected as 197: five bits allow 32 levels, and level 24
  // scales to 24 * 255 / 31 = 197.4. The other files must give the colours exactly.
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
    // Refers to one of the two tables above, which live until the test ends, so the cases share
    // them without copies.
    const std::vector<std::vector<Bgr>> &pixels;
  } cases[] = {
      {"default: 124-byte header, 4 bits", test::kMagickPalette4, exact},
      {"24 bits", test::kMagickTrueColour24, exact},
      {"16 bits, 5-6-5", test::kMagickRgb565, quantised},
      {"32 bits with alpha", test::kMagickAlpha32, exact},
      {"core header", test::kMagickOs2Core, exact},
      {"8 bits run-length coded", test::magickRle8(), exact},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    BmpStatus status;
    unsigned char *dib = decodeBmp(c.bytes.data(), c.bytes.size(), &status);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(status, BmpStatus::Ok);
    DibView v = viewDib(dib);
    ASSERT_EQ(v.width, 3);
    ASSERT_EQ(v.height, 2);
    for (int32_t row = 0; row < 2; ++row)
      for (int32_t col = 0; col < 3; ++col)
        EXPECT_EQ(toBgr(dibPixel(v, row, col)), c.pixels[size_t(row)][size_t(col)])
            << "row " << row << " column " << col;
    freeDib(dib);
  }
}

// ---- refused and damaged files ---------------------------------------------

TEST_F(BmpReader, RefusesWhatItCannotRead) {
  using enum BmpStatus;
  struct Case {
    const char *what;
    BmpStatus status;
    // Changes the recipe before the file is built from it; the function after it changes the
    // finished bytes. Either may be empty and is then skipped.
    std::function<void(BmpRecipe &)> recipe;
    std::function<void(std::vector<uint8_t> &)> bytes;
  } cases[] = {
      {"header size 0", Unsupported, [](BmpRecipe &s) { s.headerSize = 0; }, nullptr},
      {"header size 41", Unsupported, [](BmpRecipe &s) { s.headerSize = 41; }, nullptr},
      {"header size 41 without a file header", NotBmp,
       [](BmpRecipe &s) {
         s.headerSize = 41;
         // Without the file header the header size is the only mark of a bitmap, so an odd size
         // means NotBmp here, where the same size behind a file header is Unsupported.
         s.fileHeader = false;
       },
       nullptr},
      {"header size 200", Unsupported, [](BmpRecipe &s) { s.headerSize = 200; }, nullptr},
      {"8 bits coded as 4-bit runs", Damaged, [](BmpRecipe &s) { s.compression = 2; }, nullptr},
      {"4 bits coded as 8-bit runs", Damaged,
       [](BmpRecipe &s) {
         s.bitCount = 4;
         // Each run-length form belongs to one bit count: 1 to 8 bits, 2 to 4 bits. This case and
         // the one before cover both mismatches.
         s.compression = 1;
       },
       nullptr},
      {"run-length codes top-down", Damaged,
       [](BmpRecipe &s) {
         s.compression = 1;
         s.topDown = true;
       },
       nullptr},
      {"masks on 24 bits", Damaged,
       [](BmpRecipe &s) {
         s.bitCount = 24;
         s.compression = 3;
         s.masks = {0xFF0000, 0xFF00, 0xFF};
       },
       nullptr},
      {"a mask of two runs", Damaged,
       [](BmpRecipe &s) {
         s.bitCount = 16;
         s.compression = 3;
         // 0xF00F has bits 0 to 3 and 12 to 15 set with a hole between them, so a shift and a
         // scale can't turn it into one channel.
         s.masks = {0xF00F, 0x00F0, 0x0F00};
       },
       nullptr},
      {"a mask beyond 16 bits", Damaged,
       [](BmpRecipe &s) {
         s.bitCount = 16;
         s.compression = 3;
         // 0x1F0000 covers bits 16 to 20, all of them above a 16-bit pixel.
         s.masks = {0x1F0000, 0x03E0, 0x001F};
       },
       nullptr},
      {"masks cut short", Damaged,
       [](BmpRecipe &s) {
         s.bitCount = 32;
         s.compression = 3;
         // No masks are written, so the filler added in the loop follows the header, and the cut
         // leaves 7 of the 12 bytes that three masks need.
         s.palette.clear();
       },
       [](std::vector<uint8_t> &b) { b.resize(14 + 40 + 7); }},
      {"JPEG inside", Unsupported, [](BmpRecipe &s) { s.compression = 4; }, nullptr},
      {"PNG inside", Unsupported, [](BmpRecipe &s) { s.compression = 5; }, nullptr},
      {"compression 11", Unsupported, [](BmpRecipe &s) { s.compression = 11; }, nullptr},
      {"OS/2 Huffman codes", Unsupported,
       [](BmpRecipe &s) {
         s.headerSize = 64;
         s.bitCount = 1;
         // Under a 64-byte header 3 stands for another coding than under the other headers, where
         // it announces masks. The reader has to look at the header size before it interprets this
         // number.
         s.compression = 3;
         s.palette = makePalette(2);
       },
       nullptr},
      {"OS/2 24-bit runs", Unsupported,
       [](BmpRecipe &s) {
         s.headerSize = 64;
         s.bitCount = 24;
         s.compression = 4;
         s.palette.clear();
       },
       nullptr},
      {"width 0", Damaged, [](BmpRecipe &s) { s.width = 0; }, nullptr},
      {"height 0", Damaged, [](BmpRecipe &s) { s.height = 0; }, nullptr},
      {"negative width", Damaged, [](BmpRecipe &s) { s.width = -4; }, nullptr},
      {"width above a pixel map's", Unsupported, [](BmpRecipe &s) { s.width = 32768; }, nullptr},
      {"height above a pixel map's", Unsupported, [](BmpRecipe &s) { s.height = 32768; }, nullptr},
      {"top-down height above a pixel map's", Unsupported,
       [](BmpRecipe &s) {
         s.height = 32768;
         // The height is written as -32768, so the limit has to be applied after the sign is
         // removed.
         s.topDown = true;
       },
       nullptr},
      {"most negative height", Unsupported, [](BmpRecipe &s) { s.height = INT32_MIN; }, nullptr},
      {"largest width", Unsupported, [](BmpRecipe &s) { s.width = INT32_MAX; }, nullptr},
      {"core width above a pixel map's", Unsupported,
       [](BmpRecipe &s) {
         s.headerSize = 12;
         // 40000 is above 32767 but fits the 16-bit field. Read as a signed number it would be
         // -25536 and end as Damaged, like the negative width above, instead of Unsupported.
         s.width = 40000;
       },
       nullptr},
      {"3 colours for 1 bit", Damaged, [](BmpRecipe &s) { s.bitCount = 1, s.coloursUsed = 3; },
       nullptr},
      {"17 colours for 4 bits", Damaged, [](BmpRecipe &s) { s.bitCount = 4, s.coloursUsed = 17; },
       nullptr},
      {"257 colours for 8 bits", Damaged, [](BmpRecipe &s) { s.coloursUsed = 257; }, nullptr},
      {"257 colours for 24 bits", Damaged,
       [](BmpRecipe &s) { s.bitCount = 24, s.coloursUsed = 257; }, nullptr},
      {"largest colour count", Damaged, [](BmpRecipe &s) { s.coloursUsed = UINT32_MAX; }, nullptr},
      {"image size below the rows", Damaged, [](BmpRecipe &s) { s.imageSize = 4 * 3 - 1; },
       nullptr},
      {"empty file", NotBmp, nullptr, [](std::vector<uint8_t> &b) { b.clear(); }},
      {"13 bytes", Damaged, nullptr, [](std::vector<uint8_t> &b) { b.resize(13); }},
      {"13 bytes without a file header", NotBmp, [](BmpRecipe &s) { s.fileHeader = false; },
       [](std::vector<uint8_t> &b) { b.resize(13); }},
      {"a PNG file", NotBmp, nullptr,
       [](std::vector<uint8_t> &b) {
         // Neither test for a bitmap succeeds: the first two bytes are not BM, and the first four,
         // taken as a header size, are 0x474E5089.
         b.assign({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
       }},
      {"file header only", Damaged, nullptr, [](std::vector<uint8_t> &b) { b.resize(14); }},
      {"info header cut", Damaged, nullptr, [](std::vector<uint8_t> &b) { b.resize(14 + 39); }},
      {"124-byte header cut", Damaged, [](BmpRecipe &s) { s.headerSize = 124; },
       [](std::vector<uint8_t> &b) { b.resize(14 + 123); }},
      {"colour table cut", Damaged, nullptr,
       [](std::vector<uint8_t> &b) { b.resize(14 + 40 + 255 * 4); }},
      {"core colour table cut", Damaged, [](BmpRecipe &s) { s.headerSize = 12; },
       [](std::vector<uint8_t> &b) { b.resize(14 + 12 + 255 * 3); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A valid picture of 3 x 3, built anew for each case, so that the change named by the case is
    // the only reason for a refusal.
    BmpRecipe s = picture(8, 3, 3);
    if (c.recipe) c.recipe(s);
    // makeBmp would index the pixels by the changed width and height and run past the nine that
    // exist.
    s.pixels.clear(); // sizes may be anything; the rows do not matter
    std::vector<uint8_t> bytes = makeBmp(s);
    // 36 bytes are three rows of 12, what a width of 3 takes at 24 and at 32 bits. No case is
    // refused merely because its rows are missing.
    bytes.resize(bytes.size() + 36, 0x11); // rows enough for the valid picture
    // Comes after the filler, so a case that cuts the file sets its exact final length: 14 + 40 +
    // 255 * 4 leaves the table one entry short.
    if (c.bytes) c.bytes(bytes);
    // Starts as Ok, a value no case expects, so a refusal that left the status unwritten would be
    // noticed.
    BmpStatus status = BmpStatus::Ok;
    EXPECT_EQ(decodeBmp(bytes.data(), bytes.size(), &status), nullptr);
    EXPECT_EQ(status, c.status);
  }
}

TEST_F(BmpReader, RowsTheFileLacksAreZero) {
  // 24 bits, 2 x 3: rows of 8 bytes, the bottom one stored first. The file
  // ends after the bottom row and the first pixel of the middle row.
  BmpRecipe s = picture(24, 2, 3);
  std::vector<uint8_t> bytes = makeBmp(s);
  // A row is 6 bytes of pixels and 2 of padding. Of the 24 bytes of rows 11 stay: the whole bottom
  // row and the three bytes of one pixel.
  bytes.resize(test::rowsOffset(s) + 8 + 3);
  BmpStatus status;
  unsigned char *dib = decodeBmp(bytes.data(), bytes.size(), &status);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(status, BmpStatus::Truncated);
  DibView v = viewDib(dib);
  for (int col = 0; col < 2; ++col) {
    EXPECT_EQ(toBgr(dibPixel(v, 2, col)), expectedPixel(s, 2, col));
    EXPECT_EQ(toBgr(dibPixel(v, 0, col)), (Bgr{0, 0, 0}));
  }
  EXPECT_EQ(toBgr(dibPixel(v, 1, 0)), expectedPixel(s, 1, 0));
  EXPECT_EQ(toBgr(dibPixel(v, 1, 1)), (Bgr{0, 0, 0}));
  freeDib(dib);
}

TEST_F(BmpReader, EveryCutOfAFileFailsBeforeItsRowsAndIsZeroAfterTheCut) {
  // 8 bits, a short table and a gap before the rows: each byte of the rows
  // is one pixel, so the pixels the cut keeps are known exactly. Those it
  // drops hold index 0.
  BmpRecipe s = picture(8, 5, 3);
  s.coloursUsed = 200;
  s.palette = makePalette(200);
  // The generated indices go up to 255. Those from 200 on would read as black and blur the
  // difference between a kept pixel and a dropped one.
  for (uint32_t &p : s.pixels) p %= 200;
  s.gap = 3;
  const std::vector<uint8_t> full = makeBmp(s);
  // The table ends at 854 and the rows begin at 857. Cuts at 854 to 857 thus give a picture with
  // every pixel at index 0.
  const size_t tableEnd = 14 + 40 + 4 * 200, rowsAt = test::rowsOffset(s);
  // Runs up to and including the full size, so the uncut file is the last round.
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    SCOPED_TRACE(testing::Message() << "cut at " << cut);
    std::vector<uint8_t> bytes(full.begin(), full.begin() + static_cast<ptrdiff_t>(cut));
    unsigned char *dib = decodeBmp(bytes.data(), bytes.size());
    if (cut < tableEnd) {
      ASSERT_EQ(dib, nullptr);
      continue;
    }
    ASSERT_NE(dib, nullptr);
    DibView v = viewDib(dib);
    for (int32_t row = 0; row < 3; ++row)
      for (int32_t col = 0; col < 5; ++col) {
        // Rows are 8 bytes and stored bottom first: the top left pixel lies at 857 + 2 * 8 = 873
        // and is kept from a cut of 874 on.
        const size_t at = rowsAt + static_cast<size_t>(2 - row) * 8 + static_cast<size_t>(col);
        ASSERT_EQ(toBgr(dibPixel(v, row, col)),
                  at < cut ? expectedPixel(s, row, col) : s.palette[0])
            << "row " << row << " column " << col;
      }
    freeDib(dib);
  }
}

TEST_F(BmpReader, HostileFieldsStayWithinTheBlock) {
  // An image size far above the rows keeps only the rows; a bits offset past
  // the end leaves them black; one into the header reads the header bytes
  // as rows.
  BmpRecipe s = picture(24, 4, 2);
  s.imageSize = UINT32_MAX;
  std::vector<uint8_t> bytes = makeBmp(s);
  unsigned char *dib = decodeBmp(bytes.data(), bytes.size());
  ASSERT_NE(dib, nullptr);
  // Four pixels of three bytes need no padding, so the block counts 12 * 2 = 24 bytes whatever the
  // file claims.
  EXPECT_EQ(get32(dib + 20), 12u * 2);
  expectPixels(dib, s);
  freeDib(dib);

  // The first value is exactly the end, the lowest offset with no data behind it. The other two
  // would go wrong in signed arithmetic or in 32-bit sums that wrap round.
  for (uint32_t offset : {uint32_t(bytes.size()), UINT32_MAX, 0x80000000u}) {
    std::vector<uint8_t> b = bytes;
    // The bits offset is the field at byte 10 of the file header. memcpy stores it in the host's
    // order, which is the file's order on a little-endian host.
    std::memcpy(b.data() + 10, &offset, 4);
    dib = decodeBmp(b.data(), b.size());
    ASSERT_NE(dib, nullptr) << offset;
    EXPECT_EQ(toBgr(dibPixel(viewDib(dib), 0, 0)), (Bgr{0, 0, 0})) << offset;
    freeDib(dib);
  }
  std::vector<uint8_t> b = bytes;
  // The offset was 54, so its upper three bytes are already 0 and changing the low one is enough
  // to make it 1.
  b[10] = 1;
  dib = decodeBmp(b.data(), b.size());
  ASSERT_NE(dib, nullptr);
  // Bottom row, first pixel: the bytes at offset 1.
  EXPECT_EQ(toBgr(dibPixel(viewDib(dib), 1, 0)), (Bgr{b[1], b[2], b[3]}));
  freeDib(dib);
}

TEST_F(BmpReader, DamagedHeadersNeverReachOutsideTheInput) {
  // Bytes of the headers and table changed at random, the width and height
  // excepted (a damaged size may ask for a block as large as a pixel map may
  // be, which the refusal cases cover). Each result is refused or decodes to
  // pixels that lie in its block; the sanitizer run checks the reads.
  BmpRecipe s = picture(8, 7, 5);
  s.coloursUsed = 20;
  s.palette = makePalette(20);
  const std::vector<uint8_t> valid = makeBmp(s);
  uint32_t seed = 99;
  // The seed is fixed, so every run tries the same 4000 files. The low bits of such a generator
  // repeat after a few steps, which is why positions, values and cuts are taken from higher ones.
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  int decoded = 0;
  for (int round = 0; round < 4000; ++round) {
    std::vector<uint8_t> bytes = valid;
    for (int n = 1 + next() % 3; n > 0; --n) {
      // The table ends at 14 + 40 + 20 * 4 = 134, so a few of the changes fall on the first bytes
      // of the rows.
      size_t at = (next() >> 8) % 140;
      // Bytes 18 to 25 are width and height. A change that falls there is dropped and not drawn
      // again, so a round may alter fewer bytes than planned, or none.
      if (at >= 18 && at < 26) continue;
      bytes[at] = static_cast<uint8_t>(next() >> 16);
    }
    // Takes 0 to 7 bytes off the end as well, so that damaged headers also meet rows that are cut
    // short.
    bytes.resize(bytes.size() - (next() >> 8) % 8);
    unsigned char *dib = decodeBmp(bytes.data(), bytes.size());
    if (!dib) continue;
    ++decoded;
    DibView v = viewDib(dib);
    ASSERT_LE(v.colours, 256);
    // The colours are thrown away; what counts is that dibPixel reads at every position the
    // damaged header leads to.
    for (int32_t row = 0; row < v.height; ++row)
      for (int32_t col = 0; col < v.width; ++col) (void)dibPixel(v, row, col);
    freeDib(dib);
  }
  // If every file were refused, the loop above would pass without having read a single pixel.
  EXPECT_GT(decoded, 0);
}

// ---- the file wrapper and memory -------------------------------------------

TEST_F(BmpReader, FileAndBytesGiveTheSameBlock) {
  // Makes a fresh directory current for as long as it lives, so it has to stay in scope while the
  // relative names below are in use.
  test::TempDirectory dir;
  ASSERT_TRUE(dir.ok());
  std::vector<BmpRecipe> recipes;
  for (uint16_t bits : {1, 4, 8, 16, 24, 32}) recipes.push_back(picture(bits, 9, 4));
  recipes.push_back(picture(8, 9, 4));
  recipes.back().headerSize = 12;
  // With neither file header nor a 40-byte header, the reader must know the format from the size
  // 12 in the first four bytes.
  recipes.back().fileHeader = false;
  recipes.push_back(picture(24, 300, 200)); // rows in several disk pieces
  recipes.back().gap = 40;
  recipes.push_back(picture(16, 9, 4));
  recipes.back().topDown = true;
  recipes.back().headerSize = 124;
  recipes.back().compression = 3;
  recipes.back().masks = {0xF800, 0x07E0, 0x001F};
  recipes.push_back(picture(8, 9, 4));
  recipes.back().compression = 1;
  recipes.back().pixels.clear();
  // Touches each kind of code in one picture: a full run, four literal indices, a run of 2, a move
  // to column 7 one row up, and a run of 3 of which two pixels fit the width of 9.
  recipes.back().codes = {9, 1, 0, 0, 0, 4, 1, 2, 3, 4, 2, 5, 0, 2, 1, 1, 3, 6, 0, 1};
  int i = 0;
  for (const BmpRecipe &s : recipes) {
    for (bool cut : {false, true}) {
      std::vector<uint8_t> bytes = makeBmp(s);
      // A cut file ends half way through its rows.
      if (cut) bytes.resize((bytes.size() + test::rowsOffset(s)) / 2);
      // The counter goes on over both rounds, so the whole file and the cut one of a recipe get
      // names of their own.
      const std::string name = "p" + std::to_string(i++) + ".bmp";
      test::writeFile(name, bytes);
      SCOPED_TRACE(name);
      BmpStatus fileStatus, bytesStatus;
      unsigned char *fromFile = readDib(name.c_str(), &fileStatus);
      unsigned char *fromBytes = decodeBmp(bytes.data(), bytes.size(), &bytesStatus);
      ASSERT_NE(fromFile, nullptr);
      ASSERT_NE(fromBytes, nullptr);
      EXPECT_EQ(fileStatus, bytesStatus);
      EXPECT_EQ(fileStatus, cut ? BmpStatus::Truncated : BmpStatus::Ok);
      // Equal sizes are asserted first, since memcmp would otherwise read past the end of the
      // shorter block.
      ASSERT_EQ(blockBytes(fromFile), blockBytes(fromBytes));
      EXPECT_EQ(std::memcmp(fromFile, fromBytes, blockBytes(fromFile)), 0);
      // A coded recipe has no pixels to compare with, and expectedPixel would index an empty list.
      // Such a picture is checked only against the byte decoder here.
      if (!cut && s.codes.empty()) expectPixels(fromFile, s);
      freeDib(fromFile);
      freeDib(fromBytes);
    }
  }
  // A damaged file is refused as its bytes are.
  BmpRecipe bad = picture(8, 3, 3);
  bad.compression = 2;
  test::writeFile("bad.bmp", makeBmp(bad));
  BmpStatus status;
  EXPECT_EQ(readDib("bad.bmp", &status), nullptr);
  EXPECT_EQ(status, BmpStatus::Damaged);
}

TEST_F(BmpReader, NoFileNoPicture) {
  test::TempDirectory dir;
  ASSERT_TRUE(dir.ok());
  // A directory with a picture's name exists but can't be read as a file, hence NotAFile and not
  // NotFound below.
  ASSERT_EQ(mkdir("folder.bmp", 0700), 0);
  BmpStatus status;
  EXPECT_EQ(readDib("absent.bmp", &status), nullptr);
  EXPECT_EQ(status, BmpStatus::NotFound);
  EXPECT_EQ(readDib("absent/p.bmp", &status), nullptr);
  EXPECT_EQ(status, BmpStatus::NotFound);
  EXPECT_EQ(readDib("folder.bmp", &status), nullptr);
  EXPECT_EQ(status, BmpStatus::NotAFile);
  EXPECT_EQ(readDib(nullptr, &status), nullptr);
  // The length claims 100 bytes, so the null pointer has to be noticed before anything is read.
  EXPECT_EQ(decodeBmp(nullptr, 100, &status), nullptr);
  EXPECT_EQ(status, BmpStatus::NotBmp);
}

TEST_F(BmpReader, OutOfMemoryGivesNoPictureAndKeepsNothing) {
  test::TempDirectory dir;
  ASSERT_TRUE(dir.ok());
  BmpRecipe plain = picture(4, 5, 5), coded = picture(8, 5, 5);
  coded.compression = 1;
  coded.pixels.clear();
  // Two rows of five and an early end; the three rows above them are index 0.
  coded.codes = {5, 3, 0, 0, 5, 4, 0, 1};
  for (const BmpRecipe &s : {plain, coded}) {
    std::vector<uint8_t> bytes = makeBmp(s);
    test::writeFile("p.bmp", bytes);
    // Reading coded pixels takes the data and then the block: either may fail.
    for (int32_t n : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "request " << n << (s.codes.empty() ? "" : ", coded"));
      BmpStatus status;
      memFailAfter(n);
      unsigned char *dib = readDib("p.bmp", &status);
      // Plain rows from a file take one request, the block itself, so a failure set for the second
      // is not reached and the picture is complete.
      if (n == 2 && s.codes.empty()) {
        EXPECT_NE(dib, nullptr);
        freeDib(dib);
        continue;
      }
      EXPECT_EQ(dib, nullptr);
      EXPECT_EQ(status, BmpStatus::NoMemory);
      // Asked only where no block was returned, so whatever was taken before the failure must have
      // been given back by then.
      EXPECT_TRUE(balanced());
    }
    // The bytes are already in memory, so the first request fails for both kinds of picture. This
    // call also replaces the failure left pending by the round that succeeded.
    memFailAfter(1);
    BmpStatus status;
    EXPECT_EQ(decodeBmp(bytes.data(), bytes.size(), &status), nullptr);
    EXPECT_EQ(status, BmpStatus::NoMemory);
    EXPECT_TRUE(balanced());
    // Zero turns the failures off. The read that follows shows that a refused attempt leaves
    // nothing behind that would hinder the next one.
    memFailAfter(0);
    unsigned char *dib = readDib("p.bmp");
    ASSERT_NE(dib, nullptr);
    freeDib(dib);
  }
}

} // namespace
} // namespace qx
