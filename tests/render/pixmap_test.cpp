// Pixel maps: the DIB block, pixel addressing and conversion, blocks, locking,
// allocation failures and the DIB block written out as a picture file.

#include "render/memory_balance.h"

#include "render/caches.h"
#include "render/pixmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace qx {
namespace {

// These tests pin down the memory layout of a pixel map: a 40-byte header, then bottom-up rows of
// blue, green, red bytes padded to four, with a separate alpha plane. Most of them create a map,
// change it through the pixel, block or clear calls, and compare raw bytes with values worked out
// by hand, often over the whole block so that stray writes show. Others fail allocations one at a
// time, follow lock counts from a map into its caches, write the block out as a picture file, and
// let threads share one map. The constant is the factor that turns a stored byte back into a
// channel value.
constexpr double kByteStep = 0.00392156862745098; // a byte of 1 read back

// Joining single bytes reads little-endian fields correctly on any host and at any alignment.
uint16_t get16(const unsigned char *p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t get32(const unsigned char *p) {
  // Each byte is widened before its shift, because a top byte of 128 or more shifted by 24 would
  // not fit a signed int.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

std::vector<unsigned char> dibCopy(const PixMap *map) {
  // The copy includes the header and the row padding, so comparing two copies also catches writes
  // outside the pixels.
  return {map->dib, map->dib + dibBytes(map->width, map->height)};
}

std::vector<unsigned char> alphaCopy(const PixMap *map) {
  return {map->alphaPlane, map->alphaPlane + int64_t{map->width} * map->height};
}

using PixMapTest = MemoryBalance;

// ---- sizes and the header --------------------------------------------------

TEST(RowBytes, EachBitCountRoundsItsRowUpToFourBytes) {
  // At 24 bits, width 5 takes 15 bytes and becomes 16; at 1 bit, width 33 needs two four-byte
  // units. Bit counts 2 and 32 and widths below one give 0. The last width, 2^31, gives a result
  // that only 64-bit arithmetic can hold.
  struct Case {
    int32_t bits;
    int64_t width;
    int64_t bytes;
  } cases[] = {
      {24, 1, 4},  {24, 2, 8},
      {24, 3, 12}, {24, 4, 12},
      {24, 5, 16}, {24, 32767, 98304},
      {1, 1, 4},   {1, 32, 4},
      {1, 33, 8},  {4, 8, 4},
      {4, 9, 8},   {8, 4, 4},
      {8, 5, 8},   {16, 2, 4},
      {16, 3, 8},  {32, 5, 0},
      {2, 100, 0}, {24, 0, 0},
      {24, -3, 0}, {8, 1, 4},
      {1, 0, 0},   {24, 1LL << 31, 3LL << 31},
  };
  for (const Case &c : cases)
    EXPECT_EQ(rowBytesFor(c.bits, c.width), c.bytes) << c.bits << " bits, width " << c.width;
}

TEST(DibBytes, TheLargestMapNeedsMoreThan31Bits) {
  // The sum is 3221127208, above the signed 32-bit limit of 2147483647. The 40 is the header,
  // which also makes the smallest block 4 + 40 bytes.
  EXPECT_EQ(dibBytes(32767, 32767), int64_t{98304} * 32767 + 40);
  EXPECT_EQ(dibBytes(1, 1), 44);
}

TEST_F(PixMapTest, NewMapHasItsHeaderAndIsZeroFilled) {
  struct Case {
    int16_t width, height;
    int32_t rowBytes;
  } cases[] = {{1, 1, 4}, {5, 3, 16}, {4, 2, 12}, {32767, 1, 98304}, {1, 32767, 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    PixMap *map = QX_AllocPixMap(c.width, c.height);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->width, c.width);
    EXPECT_EQ(map->height, c.height);
    EXPECT_EQ(map->rowBytes, c.rowBytes);
    EXPECT_EQ(map->bits, map->dib + 40);
    EXPECT_EQ(map->lockCount, 0);
    EXPECT_EQ(map->cacheCount, 0);
    EXPECT_EQ(map->useCaches, 0);
    EXPECT_EQ(map->lightCache, nullptr);
    for (PixMap *slot : map->caches) EXPECT_EQ(slot, nullptr);
    // The offsets are those of a Windows BITMAPINFOHEADER: size, width, height, planes, bit count,
    // compression, image size. The positive height marks the rows as bottom-up.
    const unsigned char *h = map->dib;
    EXPECT_EQ(get32(h + 0), 40u);
    EXPECT_EQ(get32(h + 4), static_cast<uint32_t>(c.width));
    EXPECT_EQ(get32(h + 8), static_cast<uint32_t>(c.height));
    EXPECT_EQ(get16(h + 12), 1);
    EXPECT_EQ(get16(h + 14), 24);
    EXPECT_EQ(get32(h + 16), 0u);
    // The image size counts padded rows without the header, for example 16 * 3 = 48 for a 5 x 3
    // map.
    EXPECT_EQ(get32(h + 20), static_cast<uint32_t>(c.rowBytes * c.height));
    for (int at = 24; at < 40; at += 4) EXPECT_EQ(get32(h + at), 0u) << "offset " << at;
    std::vector<unsigned char> rows(map->bits, map->bits + int64_t{c.rowBytes} * c.height);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), 0), static_cast<long>(rows.size()));
    std::vector<unsigned char> alpha = alphaCopy(map);
    EXPECT_EQ(std::count(alpha.begin(), alpha.end(), 0), static_cast<long>(alpha.size()));
    EXPECT_EQ(QX_FreePixMap(map), QX_OK);
  }
}

TEST_F(PixMapTest, SidesBelowOneGiveNoMap) {
  const int16_t sides[][2] = {{0, 1}, {1, 0}, {0, 0}, {-1, 5}, {5, -1}, {-32768, -32768}};
  for (const auto &s : sides)
    EXPECT_EQ(QX_AllocPixMap(s[0], s[1]), nullptr) << s[0] << " x " << s[1];
}

TEST_F(PixMapTest, OutOfMemoryAtEachStepLeavesNothingAllocated) {
  // Requests: the record, the DIB block, the alpha plane.
  for (int32_t failing = 1; failing <= 3; ++failing) {
    memFailAfter(failing);
    EXPECT_EQ(QX_AllocPixMap(6, 4), nullptr) << "request " << failing;
    // Exactly one failure shows that allocation stops at the first refused request instead of
    // trying the remaining ones.
    EXPECT_EQ(memFailures(), 1) << "request " << failing;
    memFailAfter(0);
    EXPECT_TRUE(balanced()) << "request " << failing;
  }
  // Creating a map makes three requests, so a failure set for the fourth is never reached.
  memFailAfter(4);
  PixMap *map = QX_AllocPixMap(6, 4);
  EXPECT_NE(map, nullptr);
  EXPECT_EQ(memFailures(), 0);
  QX_FreePixMap(map);
}

// ---- conversion and addressing ----------------------------------------------

TEST(ChannelConversion, WritingTruncatesAndKeepsTheLowEightBits) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The value times 255 is truncated towards zero and its low eight bits are kept, with no
  // clamping: 1.5 gives 382, then 126, and -0.5 gives -127, then 129. A byte read back does not
  // always survive: 33 * kByteStep lands just under 33 and is stored as 32. Infinities, NaN and
  // huge values give 0.
  struct Case {
    double value;
    int byte;
  } cases[] = {
      {1.0, 255},  {0.5, 127},  {0.0, 0},    {0.999, 254},       {33 * kByteStep, 32},
      {-0.001, 0}, {1.5, 126},  {2.0, 254},  {-0.5, 129},        {-1.0, 1},
      {1e6, 192},  {1e300, 0},  {-1e300, 0}, {inf, 0},           {-inf, 0},
      {nan, 0},    {0.0039, 0}, {0.004, 1},  {254.5 / 255, 254},
  };
  PixMap *map = pixmapNew(1, 1);
  ASSERT_NE(map, nullptr);
  for (const Case &c : cases) {
    EXPECT_EQ(channelToByte(c.value), c.byte) << "value " << c.value;
    QX_SetPixel(map, 0, 0, &c.value, &c.value, &c.value);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(map->bits[i], c.byte) << "value " << c.value;
  }
  pixmapFree(map);
}

TEST(ChannelConversion, ReadingMultipliesByTheByteStep) {
  PixMap *map = pixmapNew(1, 1);
  ASSERT_NE(map, nullptr);
  for (int b = 0; b < 256; ++b) {
    std::memset(map->bits, b, 3);
    // The starting value -1 cannot be the result of a read, so an output left unset would fail the
    // comparison.
    double r = -1, g = -1, bl = -1;
    QX_GetPixel(map, 0, 0, &r, &g, &bl);
    EXPECT_EQ(r, b * kByteStep) << "byte " << b;
    EXPECT_EQ(g, r);
    EXPECT_EQ(bl, r);
    EXPECT_NEAR(r, b / 255.0, 1e-15);
  }
  pixmapFree(map);
}

TEST(PixelAddressing, ChannelsAreStoredBlueGreenRed) {
  PixMap *map = pixmapNew(1, 1);
  ASSERT_NE(map, nullptr);
  const double r = 1.0, g = 0.5, b = 0.0;
  EXPECT_EQ(QX_SetPixel(map, 0, 0, &r, &g, &b), QX_OK);
  EXPECT_EQ(map->bits[0], 0);
  EXPECT_EQ(map->bits[1], 127);
  EXPECT_EQ(map->bits[2], 255);
  double rr, gg, bb;
  EXPECT_EQ(QX_GetPixel(map, 0, 0, &rr, &gg, &bb), QX_OK);
  EXPECT_EQ(rr, 1.0);
  // Truncation loses the fraction: 0.5 * 255 is 127.5, stored as 127 and read back as about 0.498.
  EXPECT_EQ(gg, 127 * kByteStep);
  EXPECT_EQ(bb, 0.0);
  pixmapFree(map);
}

TEST(PixelAddressing, RowZeroIsTheLastRowInMemory) {
  PixMap *map = pixmapNew(2, 2);
  ASSERT_NE(map, nullptr);
  const double one = 1.0;
  QX_SetPixel(map, 0, 0, &one, &one, &one);
  // Two pixels take 6 bytes, padded to 8. The first 8 bytes belong to row 1, so painting row 0
  // must leave them zero.
  for (int i = 0; i < map->rowBytes; ++i) EXPECT_EQ(map->bits[i], 0) << "first row, byte " << i;
  EXPECT_EQ(map->bits[map->rowBytes], 255);
  pixmapFree(map);
}

TEST(PixelAddressing, EveryPixelHasItsOwnBytesAndPaddingStaysUntouched) {
  const int w = 3, h = 4; // 9 bytes of pixels and 3 of padding per row
  PixMap *map = pixmapNew(w, h);
  ASSERT_NE(map, nullptr);
  // Values run from 1 to 36 without repeats, so a misplaced byte is recognised, and none is 0, the
  // value the padding must keep.
  auto byte = [](int x, int y, int channel) { return 1 + channel + 3 * x + 9 * y; };
  // Adding half a step before dividing by 255 puts each value in the middle of its byte's range,
  // so truncation cannot drop it to the byte below.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      setPixel(map, x, y, (byte(x, y, 2) + 0.5) / 255, (byte(x, y, 1) + 0.5) / 255,
               (byte(x, y, 0) + 0.5) / 255);
  for (int y = 0; y < h; ++y) {
    const unsigned char *row = map->bits + (h - 1 - y) * map->rowBytes;
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(row[3 * x + c], byte(x, y, c)) << x << ", " << y;
    for (int pad = 3 * w; pad < map->rowBytes; ++pad) EXPECT_EQ(row[pad], 0) << "row " << y;
    for (int x = 0; x < w; ++x) {
      double r, g, b;
      getPixel(map, x, y, &r, &g, &b);
      EXPECT_EQ(r, byte(x, y, 2) * kByteStep);
      EXPECT_EQ(g, byte(x, y, 1) * kByteStep);
      EXPECT_EQ(b, byte(x, y, 0) * kByteStep);
    }
  }
  pixmapFree(map);
}

TEST(PixelAddressing, PixelsOutsideTheMapAreNeitherWrittenNorRead) {
  PixMap *map = pixmapNew(4, 3);
  ASSERT_NE(map, nullptr);
  // The fill differs from the bytes the writes would store, 63, 127 and 191, so any write that got
  // through would show.
  std::memset(map->bits, 0xFF, static_cast<size_t>(map->rowBytes) * map->height);
  std::memset(map->alphaPlane, 0x80, 12);
  const std::vector<unsigned char> dib = dibCopy(map), alpha = alphaCopy(map);
  // Four pixels fill a 12-byte row with no padding, so an unchecked (4, 2) would reach pixel (0,
  // 1) and (-1, 0) would reach pixel (3, 1). Such errors stay inside the block and show only as
  // changed neighbours.
  const int16_t points[][2] = {{-1, 0}, {0, -1}, {4, 0}, {0, 3},           {4, 2},
                               {3, 3},  {-1, 3}, {5, 1}, {-32768, -32768}, {32767, 32767}};
  const double red = 0.25, green = 0.5, blue = 0.75;
  for (const auto &p : points) {
    EXPECT_EQ(QX_SetPixel(map, p[0], p[1], &red, &green, &blue), QX_OK);
    EXPECT_EQ(dibCopy(map), dib) << p[0] << ", " << p[1];
    // The outputs start away from zero, so the zeros below prove that a read outside the map sets
    // them.
    double r = 0.7, g = 0.7, b = 0.7;
    EXPECT_EQ(QX_GetPixel(map, p[0], p[1], &r, &g, &b), QX_OK);
    EXPECT_EQ(r, 0.0) << p[0] << ", " << p[1];
    EXPECT_EQ(g, 0.0) << p[0] << ", " << p[1];
    EXPECT_EQ(b, 0.0) << p[0] << ", " << p[1];
  }
  EXPECT_EQ(alphaCopy(map), alpha);
  pixmapFree(map);
}

TEST(PixelAddressing, HostWritesToTheDibBlockAreThePixels) {
  PixMap *map = pixmapNew(3, 2);
  ASSERT_NE(map, nullptr);
  void *dib = nullptr;
  QX_GetPlatformBuffer(map, &dib);
  // The host gets the map's own block, header included, not a copy; this is why writing through it
  // changes the pixels.
  EXPECT_EQ(dib, map->dib);
  // The first row in the block is the bottom row of the picture.
  unsigned char *rows = static_cast<unsigned char *>(dib) + 40;
  rows[3 * 2 + 0] = 10; // blue of (2, 1)
  rows[3 * 2 + 2] = 200;
  double r, g, b;
  QX_GetPixel(map, 2, 1, &r, &g, &b);
  EXPECT_EQ(r, 200 * kByteStep);
  EXPECT_EQ(g, 0.0);
  EXPECT_EQ(b, 10 * kByteStep);
  pixmapFree(map);
}

// ---- blocks and clearing ----------------------------------------------------

TEST(FillBlock, PaintsTheBlockClippedAtEveryEdge) {
  // The block is n pixels square with its top left corner at (x, y), and only its part on the 5 x
  // 5 map is painted. Side 3 at (-1, 2) covers columns -1 to 1 and rows 2 to 4, leaving columns 0
  // to 1. A side of zero or less paints nothing. In the last case x + n would overflow an int, so
  // the clipping has to cope with corners and sides at the limits of the type.
  struct Case {
    int n, x, y;
    int left, top, right, bottom; // painted pixels, inclusive; left > right: none
  } cases[] = {
      {4, 3, 3, 3, 3, 4, 4},
      {1, 4, 4, 4, 4, 4, 4},
      {2, 0, 0, 0, 0, 1, 1},
      {5, 0, 0, 0, 0, 4, 4},
      {INT_MAX, 0, 0, 0, 0, 4, 4},
      {INT_MAX, -9, -9, 0, 0, 4, 4},
      {3, -1, -1, 0, 0, 1, 1},
      {3, -1, 2, 0, 2, 1, 4},
      {3, 2, -2, 2, 0, 4, 0},
      {0, 1, 1, 1, 1, 0, 0},
      {-3, 1, 1, 1, 1, 0, 0},
      {2, 5, 0, 1, 1, 0, 0},
      {2, 0, 5, 1, 1, 0, 0},
      {2, -2, 0, 1, 1, 0, 0},
      {3, INT_MIN, INT_MIN, 1, 1, 0, 0},
      {INT_MAX, INT_MAX, 0, 1, 1, 0, 0},
  };
  // The first colour has three different channels and would reveal a wrong byte order; the second
  // covers equal channels.
  struct Colour {
    double r, g, b;
  } colours[] = {{0.2, 0.4, 0.6}, {0.5, 0.5, 0.5}};
  for (const Colour &colour : colours) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << "n " << c.n << " at " << c.x << ", " << c.y << " colour "
                                      << colour.r << ", " << colour.g << ", " << colour.b);
      PixMap *map = pixmapNew(5, 5);
      ASSERT_NE(map, nullptr);
      std::memset(map->bits, 0x11, static_cast<size_t>(map->rowBytes) * map->height);
      std::memset(map->alphaPlane, 0x22, 25);
      std::vector<unsigned char> before = dibCopy(map);
      fillBlock(map, c.n, c.x, c.y, colour.r, colour.g, colour.b);
      std::vector<unsigned char> expected = before;
      for (int y = c.top; y <= c.bottom; ++y)
        for (int x = c.left; x <= c.right; ++x) {
          // The expected position is computed here without pixelAddress. Rows are 16 bytes, so
          // pixel (2, 0) lies at 40 + 4 * 16 + 6 = 110.
          size_t at = 40 + static_cast<size_t>((4 - y) * map->rowBytes + 3 * x);
          expected[at] = channelToByte(colour.b);
          expected[at + 1] = channelToByte(colour.g);
          expected[at + 2] = channelToByte(colour.r);
        }
      // Comparing the whole block also proves that the header, the padding and the pixels around
      // the square kept their bytes.
      EXPECT_EQ(dibCopy(map), expected);
      EXPECT_EQ(alphaCopy(map), std::vector<unsigned char>(25, 0x22));
      pixmapFree(map);
    }
  }
}

TEST(ClearPixMap, EveryPixelTurnsBlackAndAlphaStays) {
  const int16_t sizes[][2] = {{7, 4}, {3, 9}, {1, 1}};
  for (const auto &s : sizes) {
    PixMap *map = pixmapNew(s[0], s[1]);
    ASSERT_NE(map, nullptr);
    std::memset(map->bits, 0x5A, static_cast<size_t>(map->rowBytes) * map->height);
    // No alpha byte is 0, as the largest map has 28 pixels, so clearing the alpha plane by mistake
    // would be noticed.
    for (int i = 0; i < s[0] * s[1]; ++i) map->alphaPlane[i] = static_cast<unsigned char>(i + 1);
    const std::vector<unsigned char> alpha = alphaCopy(map), dib = dibCopy(map);
    EXPECT_EQ(QX_ClearPixMap(map), QX_OK);
    // Only pixel bytes are checked for black; this test asks nothing of the padding.
    for (int y = 0; y < s[1]; ++y)
      for (int x = 0; x < s[0]; ++x) {
        const unsigned char *p = pixelAddress(map, x, y);
        EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0) << x << ", " << y;
      }
    EXPECT_TRUE(std::equal(dib.begin(), dib.begin() + 40, map->dib)) << "header changed";
    EXPECT_EQ(alphaCopy(map), alpha);
    EXPECT_EQ(map->lockCount, 0);
    pixmapFree(map);
  }
}

// ---- locking and release ------------------------------------------------------

TEST_F(PixMapTest, NullMapsAnswerSeven) {
  EXPECT_EQ(QX_FreePixMap(nullptr), QX_ERR_NO_TEXTURE);
  EXPECT_EQ(QX_LockPixMap(nullptr), QX_ERR_NO_TEXTURE);
  EXPECT_EQ(QX_UnlockPixMap(nullptr), QX_ERR_NO_TEXTURE);
}

TEST_F(PixMapTest, LockingCountsAndUnlockingStopsAtZero) {
  PixMap *map = QX_AllocPixMap(3, 3);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(QX_LockPixMap(map), QX_OK);
  EXPECT_EQ(QX_LockPixMap(map), QX_OK);
  EXPECT_EQ(map->lockCount, 2);
  // The third unlock has no matching lock: it still succeeds and leaves the count at 0 rather than
  // -1.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(QX_UnlockPixMap(map), QX_OK);
  EXPECT_EQ(map->lockCount, 0);
  QX_FreePixMap(map);
}

TEST_F(PixMapTest, LockingTheHolderLocksEveryCacheSlot) {
  PixMap *map = QX_AllocPixMap(4, 4);
  ASSERT_NE(map, nullptr);
  // With an argument of 2 the loops below find maps in slots 0 to 2, three in all, besides the
  // light cache.
  ASSERT_EQ(QX_AllocCaches(map, 2), 1);
  QX_LockPixMap(map);
  QX_LockPixMap(map);
  // A lock on the holder is passed on to each cache, so two locks leave every one of them at 2,
  // and one unlock takes them all back to 1.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(map->caches[i]->lockCount, 2) << "slot " << i;
  EXPECT_EQ(map->lightCache->lockCount, 2);
  QX_UnlockPixMap(map);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(map->caches[i]->lockCount, 1) << "slot " << i;
  EXPECT_EQ(map->lightCache->lockCount, 1);
  QX_FreePixMap(map);
}

TEST_F(PixMapTest, FreeingReleasesALockedMapWithItsCaches) {
  PixMap *plain = QX_AllocPixMap(5, 5);
  PixMap *holder = QX_AllocPixMap(5, 5);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(holder, nullptr);
  ASSERT_EQ(QX_AllocCaches(holder, 3), 1);
  // Both maps are freed with three locks outstanding. A lock does not block freeing, and the
  // holder's caches are never freed separately, so freeing the holder has to release them.
  for (int i = 0; i < 3; ++i) {
    QX_LockPixMap(plain);
    QX_LockPixMap(holder);
  }
  EXPECT_EQ(QX_FreePixMap(plain), QX_OK);
  EXPECT_EQ(QX_FreePixMap(holder), QX_OK);
}

// ---- the DIB block as a picture file -------------------------------------------

TEST_F(PixMapTest, DibBlockBehindAFileHeaderIsAPictureFile) {
  const int w = 5, h = 3; // rows of 15 bytes, padded to 16
  PixMap *map = QX_AllocPixMap(w, h);
  ASSERT_NE(map, nullptr);
  // Channel 0 is red, 1 green and 2 blue. The sum wraps at 256: blue of (4, 2) is 480, stored as
  // 224.
  auto channel = [](int x, int y, int c) { return (40 * x + 70 * y + 90 * c) % 256; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double r = (channel(x, y, 0) + 0.5) / 255, g = (channel(x, y, 1) + 0.5) / 255,
             b = (channel(x, y, 2) + 0.5) / 255;
      QX_SetPixel(map, static_cast<int16_t>(x), static_cast<int16_t>(y), &r, &g, &b);
    }
  void *dib = nullptr;
  QX_GetPlatformBuffer(map, &dib);
  // The header's image size leaves out the header itself: 48 + 40 = 88 bytes, which makes a file
  // of 102 bytes with the 14 in front.
  const uint32_t dibSize = get32(static_cast<unsigned char *>(dib) + 20) + 40;

  const std::string path = testing::TempDir() + "qx_pixmap_picture.bmp";
  {
    unsigned char fileHeader[14] = {'B', 'M'};
    const uint32_t fileSize = 14 + dibSize, offset = 14 + 40;
    // File header fields are little-endian: shifting by 8 * i puts the lowest byte first, whatever
    // the host's byte order.
    for (int i = 0; i < 4; ++i) {
      fileHeader[2 + i] = static_cast<unsigned char>(fileSize >> (8 * i));
      fileHeader[10 + i] = static_cast<unsigned char>(offset >> (8 * i));
    }
    // The stream closes at the end of this block, which flushes the file before it is opened again
    // for reading.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(fileHeader), sizeof fileHeader);
    out.write(static_cast<const char *>(dib), dibSize);
    ASSERT_TRUE(out.good());
  }
  QX_FreePixMap(map);

  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), {}};
  // The file is removed before the checks, so a failed assertion does not leave it behind.
  std::remove(path.c_str());
  // A wrong size ends the test here, since the checks below index into the file without testing
  // bounds.
  ASSERT_EQ(file.size(), 14u + 40 + 16 * h);
  const unsigned char *f = file.data();
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(f[1], 'M');
  EXPECT_EQ(get32(f + 2), file.size());
  EXPECT_EQ(get32(f + 6), 0u);
  const uint32_t offset = get32(f + 10);
  EXPECT_EQ(offset, 54u);
  const unsigned char *info = f + 14;
  EXPECT_EQ(get32(info), 40u);
  EXPECT_EQ(static_cast<int32_t>(get32(info + 4)), w);
  EXPECT_EQ(static_cast<int32_t>(get32(info + 8)), h); // positive: bottom-up
  EXPECT_EQ(get16(info + 12), 1);
  EXPECT_EQ(get16(info + 14), 24);
  EXPECT_EQ(get32(info + 16), 0u);
  EXPECT_EQ(get32(info + 20), 16u * h);
  EXPECT_EQ(get32(info + 32), 0u); // no colour table
  // This is the usual BMP row formula, worked out apart from the map's own rowBytes: (120 + 31) /
  // 32 * 4 = 16.
  const uint32_t stride = (w * 24 + 31) / 32 * 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The picture's top row is stored last, so pixel (0, 0) is at 54 + 2 * 16 = 86.
      const unsigned char *p = f + offset + (h - 1 - y) * stride + 3 * x;
      EXPECT_EQ(p[2], channel(x, y, 0)) << "red of " << x << ", " << y;
      EXPECT_EQ(p[1], channel(x, y, 1)) << "green of " << x << ", " << y;
      EXPECT_EQ(p[0], channel(x, y, 2)) << "blue of " << x << ", " << y;
    }
}

// ---- threads ----------------------------------------------------------------------

TEST(PixelThreads, ThreadsWritingDifferentRowsKeepToTheirRows) {
  // Thread t takes rows t, t + 8, t + 16 and so on, 32 rows each. Rows next to each other in
  // memory thus belong to different threads, and a write spilling over a row's end would hit
  // another thread's pixels.
  const int w = 64, h = 256, threads = 8;
  PixMap *map = pixmapNew(w, h);
  ASSERT_NE(map, nullptr);
  auto value = [](int x, int y, int c) { return ((x * 7 + y * 13 + c * 101) % 256 + 0.5) / 255; };
  std::vector<std::thread> workers;
  // Each thread counts in its own element, so the counters need no lock.
  std::vector<int> mismatches(threads);
  // The thread number is captured by value because the loop goes on changing t while the workers
  // run.
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      for (int pass = 0; pass < 20; ++pass)
        for (int y = t; y < h; y += threads)
          for (int x = 0; x < w; ++x) {
            // Every pass writes the same values, so a different value on reading back can only
            // come from outside this thread's own writes.
            setPixel(map, x, y, value(x, y, 0), value(x, y, 1), value(x, y, 2));
            double r, g, b;
            getPixel(map, x, y, &r, &g, &b);
            if (channelToByte(value(x, y, 0)) * kByteStep != r) ++mismatches[t];
          }
    });
  // All workers must have finished before the counters and the pixels are read.
  for (std::thread &worker : workers) worker.join();
  for (int t = 0; t < threads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
  // The final pass over the map catches damage done to a row after its own thread had already read
  // it back.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char *p = pixelAddress(map, x, y);
      ASSERT_EQ(p[2], channelToByte(value(x, y, 0))) << x << ", " << y;
      ASSERT_EQ(p[1], channelToByte(value(x, y, 1))) << x << ", " << y;
      ASSERT_EQ(p[0], channelToByte(value(x, y, 2))) << x << ", " << y;
    }
  pixmapFree(map);
}

} // namespace
} // namespace qx
