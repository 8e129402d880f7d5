// The BMP reader: every bit count and header form, the colour table, the bits
// offset, refused and damaged files, files that end early, the file wrapper
// against the byte decoder, and running out of memory.

#include "render/bmp_reader.h"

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

uint32_t get32(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Bytes of a picture block: header, table and the rows its header counts.
size_t blockBytes(const unsigned char *dib) {
  return 40 + 4 * size_t{get32(dib + 32)} + get32(dib + 20);
}

// A picture of the bit count with a full table (none for 24 bits).
BmpRecipe picture(uint16_t bits, int32_t width, int32_t height) {
  BmpRecipe s;
  s.bitCount = bits;
  s.width = width;
  s.height = height;
  if (bits <= 8) s.palette = makePalette(size_t{1} << bits);
  s.pixels = makePixels(width, height, bits);
  return s;
}

// Compares every pixel of the decoded block with the recipe.
void expectPixels(const unsigned char *dib, const BmpRecipe &s) {
  DibView v = viewDib(dib);
  ASSERT_EQ(v.width, s.width);
  ASSERT_EQ(v.height, s.height);
  for (int32_t row = 0; row < s.height; ++row)
    for (int32_t col = 0; col < s.width; ++col)
      ASSERT_EQ(toBgr(dibPixel(v, row, col)), expectedPixel(s, row, col))
          << "row " << row << " column " << col;
}

class BmpReader : public MemoryBalance {};

// ---- what is read ----------------------------------------------------------

TEST_F(BmpReader, EveryBitCountInEveryHeaderForm) {
  // Width 10 crosses a byte of 1-bit pixels, ends 4-bit rows on a high
  // nibble and pads every row.
  for (uint16_t bits : {1, 4, 8, 24})
    for (uint32_t header : {40u, 12u})
      for (bool fileHeader : {true, false})
        for (uint32_t gap : {0u, 6u}) {
          if (gap && !fileHeader) continue; // only a file header carries a bits offset
          BmpRecipe s = picture(bits, 10, 3);
          s.headerSize = header;
          s.fileHeader = fileHeader;
          s.gap = gap;
          SCOPED_TRACE(testing::Message()
                       << bits << " bits, header " << header << (fileHeader ? ", file header" : "")
                       << ", gap " << gap);
          std::vector<uint8_t> bytes = makeBmp(s);
          unsigned char *dib = decodeBmp(bytes.data(), bytes.size());
          ASSERT_NE(dib, nullptr);
          const uint32_t colours = bits <= 8 ? 1u << bits : 0;
          EXPECT_EQ(dibColorCount(dib), static_cast<int32_t>(colours));
          // The block's header is the 40-byte form, its image size what the
          // rows take.
          EXPECT_EQ(get32(dib), 40u);
          EXPECT_EQ(get32(dib + 16), 0u);
          EXPECT_EQ(get32(dib + 20), static_cast<uint32_t>(rowBytesFor(bits, 10) * 3));
          expectPixels(dib, s);
          freeDib(dib);
        }
}

TEST_F(BmpReader, CoreHeaderTableIsWidenedAndItsHeaderConverted) {
  // Eight bits with a short header: 256 three-byte entries, every one used.
  BmpRecipe s = picture(8, 16, 16);
  s.headerSize = 12;
  for (int i = 0; i < 256; ++i) s.pixels[static_cast<size_t>(i)] = static_cast<uint32_t>(i);
  std::vector<uint8_t> bytes = makeBmp(s);
  unsigned char *dib = decodeBmp(bytes.data(), bytes.size());
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(get32(dib + 4), 16u);
  EXPECT_EQ(get32(dib + 8), 16u);
  EXPECT_EQ(dib[12] | dib[13] << 8, 1);
  EXPECT_EQ(dib[14] | dib[15] << 8, 8);
  EXPECT_EQ(get32(dib + 24), 0u);
  EXPECT_EQ(get32(dib + 28), 0u);
  EXPECT_EQ(get32(dib + 32), 256u);
  EXPECT_EQ(get32(dib + 36), 256u);
  for (int i = 0; i < 256; ++i) {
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
    s.writeBitsOffset = false;
    s.pixels = {0, 1, 2, 3, 15, 2, 1, 0, 14, 2, 2, 1};
    SCOPED_TRACE(bits);
    std::vector<uint8_t> bytes = makeBmp(s);
    unsigned char *dib = decodeBmp(bytes.data(), bytes.size());
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dibColorCount(dib), 3);
    expectPixels(dib, s);
    EXPECT_EQ(toBgr(dibPixel(viewDib(dib), 0, 3)), (Bgr{0, 0, 0}));
    freeDib(dib);
  }
}

TEST_F(BmpReader, OtherBitCountsAreReadAsBlack) {
  for (uint16_t bits : {16, 32, 2, 0}) {
    BmpRecipe s = picture(bits, 3, 2);
    SCOPED_TRACE(bits);
    std::vector<uint8_t> bytes = makeBmp(s);
    unsigned char *dib = decodeBmp(bytes.data(), bytes.size());
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(get32(dib + 20), 0u) << "no rows are kept";
    expectPixels(dib, s);
    freeDib(dib);
  }
}

// ---- refused and damaged files ---------------------------------------------

TEST_F(BmpReader, RefusesWhatItCannotRead) {
  struct Case {
    const char *what;
    std::function<void(BmpRecipe &)> recipe;
    std::function<void(std::vector<uint8_t> &)> bytes;
  } cases[] = {
      {"header size 0", [](BmpRecipe &s) { s.headerSize = 0; }, nullptr},
      {"header size 108", [](BmpRecipe &s) { s.headerSize = 108; }, nullptr},
      {"compressed", [](BmpRecipe &s) { s.compression = 1; }, nullptr},
      {"negative height (top-down rows)", [](BmpRecipe &s) { s.height = -3; }, nullptr},
      {"width 0", [](BmpRecipe &s) { s.width = 0; }, nullptr},
      {"height 0", [](BmpRecipe &s) { s.height = 0; }, nullptr},
      {"negative width", [](BmpRecipe &s) { s.width = -4; }, nullptr},
      {"width above a pixel map's", [](BmpRecipe &s) { s.width = 32768; }, nullptr},
      {"height above a pixel map's", [](BmpRecipe &s) { s.height = 32768; }, nullptr},
      {"largest width", [](BmpRecipe &s) { s.width = INT32_MAX; }, nullptr},
      {"core width above a pixel map's",
       [](BmpRecipe &s) {
         s.headerSize = 12;
         s.width = 40000;
       },
       nullptr},
      {"3 colours for 1 bit", [](BmpRecipe &s) { s.bitCount = 1, s.coloursUsed = 3; }, nullptr},
      {"17 colours for 4 bits", [](BmpRecipe &s) { s.bitCount = 4, s.coloursUsed = 17; }, nullptr},
      {"257 colours for 8 bits", [](BmpRecipe &s) { s.coloursUsed = 257; }, nullptr},
      {"257 colours for 24 bits", [](BmpRecipe &s) { s.bitCount = 24, s.coloursUsed = 257; },
       nullptr},
      {"largest colour count", [](BmpRecipe &s) { s.coloursUsed = UINT32_MAX; }, nullptr},
      {"image size below the rows", [](BmpRecipe &s) { s.imageSize = 4 * 3 - 1; }, nullptr},
      {"empty file", nullptr, [](std::vector<uint8_t> &b) { b.clear(); }},
      {"13 bytes", nullptr, [](std::vector<uint8_t> &b) { b.resize(13); }},
      {"file header only", nullptr, [](std::vector<uint8_t> &b) { b.resize(14); }},
      {"info header cut", nullptr, [](std::vector<uint8_t> &b) { b.resize(14 + 39); }},
      {"colour table cut", nullptr, [](std::vector<uint8_t> &b) { b.resize(14 + 40 + 255 * 4); }},
      {"core colour table cut", [](BmpRecipe &s) { s.headerSize = 12; },
       [](std::vector<uint8_t> &b) { b.resize(14 + 12 + 255 * 3); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    BmpRecipe s = picture(8, 3, 3);
    if (c.recipe) c.recipe(s);
    s.pixels.clear(); // sizes may be anything; the rows do not matter
    std::vector<uint8_t> bytes = makeBmp(s);
    bytes.resize(bytes.size() + 36, 0x11); // rows enough for the valid picture
    if (c.bytes) c.bytes(bytes);
    EXPECT_EQ(decodeBmp(bytes.data(), bytes.size()), nullptr);
  }
}

TEST_F(BmpReader, RowsTheFileLacksAreZero) {
  // 24 bits, 2 x 3: rows of 8 bytes, the bottom one stored first. The file
  // ends after the bottom row and the first pixel of the middle row.
  BmpRecipe s = picture(24, 2, 3);
  std::vector<uint8_t> bytes = makeBmp(s);
  bytes.resize(test::rowsOffset(s) + 8 + 3);
  unsigned char *dib = decodeBmp(bytes.data(), bytes.size());
  ASSERT_NE(dib, nullptr);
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
  for (uint32_t &p : s.pixels) p %= 200;
  s.gap = 3;
  const std::vector<uint8_t> full = makeBmp(s);
  const size_t tableEnd = 14 + 40 + 4 * 200, rowsAt = test::rowsOffset(s);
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
  EXPECT_EQ(get32(dib + 20), 12u * 2);
  expectPixels(dib, s);
  freeDib(dib);

  for (uint32_t offset : {uint32_t(bytes.size()), UINT32_MAX, 0x80000000u}) {
    std::vector<uint8_t> b = bytes;
    std::memcpy(b.data() + 10, &offset, 4);
    dib = decodeBmp(b.data(), b.size());
    ASSERT_NE(dib, nullptr) << offset;
    EXPECT_EQ(toBgr(dibPixel(viewDib(dib), 0, 0)), (Bgr{0, 0, 0})) << offset;
    freeDib(dib);
  }
  std::vector<uint8_t> b = bytes;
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
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  int decoded = 0;
  for (int round = 0; round < 4000; ++round) {
    std::vector<uint8_t> bytes = valid;
    for (int n = 1 + next() % 3; n > 0; --n) {
      size_t at = (next() >> 8) % 140;
      if (at >= 18 && at < 26) continue;
      bytes[at] = static_cast<uint8_t>(next() >> 16);
    }
    bytes.resize(bytes.size() - (next() >> 8) % 8);
    unsigned char *dib = decodeBmp(bytes.data(), bytes.size());
    if (!dib) continue;
    ++decoded;
    DibView v = viewDib(dib);
    ASSERT_LE(v.colours, 256);
    for (int32_t row = 0; row < v.height; ++row)
      for (int32_t col = 0; col < v.width; ++col) (void)dibPixel(v, row, col);
    freeDib(dib);
  }
  EXPECT_GT(decoded, 0);
}

// ---- the file wrapper and memory -------------------------------------------

TEST_F(BmpReader, FileAndBytesGiveTheSameBlock) {
  test::TempDirectory dir;
  ASSERT_TRUE(dir.ok());
  std::vector<BmpRecipe> recipes;
  for (uint16_t bits : {1, 4, 8, 24}) recipes.push_back(picture(bits, 9, 4));
  recipes.push_back(picture(8, 9, 4));
  recipes.back().headerSize = 12;
  recipes.back().fileHeader = false;
  recipes.push_back(picture(24, 300, 200)); // rows in several disk pieces
  recipes.back().gap = 40;
  int i = 0;
  for (const BmpRecipe &s : recipes) {
    for (bool cut : {false, true}) {
      std::vector<uint8_t> bytes = makeBmp(s);
      // A cut file ends half way through its rows.
      if (cut) bytes.resize((bytes.size() + test::rowsOffset(s)) / 2);
      const std::string name = "p" + std::to_string(i++) + ".bmp";
      test::writeFile(name, bytes);
      SCOPED_TRACE(name);
      unsigned char *fromFile = readDib(name.c_str());
      unsigned char *fromBytes = decodeBmp(bytes.data(), bytes.size());
      ASSERT_NE(fromFile, nullptr);
      ASSERT_NE(fromBytes, nullptr);
      ASSERT_EQ(blockBytes(fromFile), blockBytes(fromBytes));
      EXPECT_EQ(std::memcmp(fromFile, fromBytes, blockBytes(fromFile)), 0);
      if (!cut) expectPixels(fromFile, s);
      freeDib(fromFile);
      freeDib(fromBytes);
    }
  }
  // A damaged file is refused as its bytes are.
  BmpRecipe bad = picture(8, 3, 3);
  bad.compression = 2;
  test::writeFile("bad.bmp", makeBmp(bad));
  EXPECT_EQ(readDib("bad.bmp"), nullptr);
}

TEST_F(BmpReader, NoFileNoPicture) {
  test::TempDirectory dir;
  ASSERT_TRUE(dir.ok());
  ASSERT_EQ(mkdir("folder.bmp", 0700), 0);
  EXPECT_EQ(readDib("absent.bmp"), nullptr);
  EXPECT_EQ(readDib("folder.bmp"), nullptr);
  EXPECT_EQ(readDib(nullptr), nullptr);
  EXPECT_EQ(decodeBmp(nullptr, 100), nullptr);
}

TEST_F(BmpReader, OutOfMemoryGivesNoPictureAndKeepsNothing) {
  test::TempDirectory dir;
  ASSERT_TRUE(dir.ok());
  BmpRecipe s = picture(4, 5, 5);
  std::vector<uint8_t> bytes = makeBmp(s);
  test::writeFile("p.bmp", bytes);
  memFailAfter(1);
  EXPECT_EQ(readDib("p.bmp"), nullptr);
  EXPECT_TRUE(balanced());
  memFailAfter(1);
  EXPECT_EQ(decodeBmp(bytes.data(), bytes.size()), nullptr);
  EXPECT_TRUE(balanced());
  memFailAfter(0);
  unsigned char *dib = readDib("p.bmp");
  ASSERT_NE(dib, nullptr);
  freeDib(dib);
}

} // namespace
} // namespace qx
