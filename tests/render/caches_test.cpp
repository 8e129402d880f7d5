// Layer caches: making and releasing slots, dirty flags, the slot order after
// layer insertions, deletions and moves, and a slot's pixels.

#include "render/memory_balance.h"

#include "render/caches.h"
#include "render/pixmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace qx {
namespace {

// One 8-bit step, 1/255. Expected channel values are written as byte times this step because
// EXPECT_EQ compares doubles exactly, and dividing by 255 may round differently in the last bit.
constexpr double kByteStep = 0.00392156862745098;

using CacheTest = MemoryBalance;

// Three layers give four layer slots, the extra one being a spare, plus the light slot at number
// -3. The light slot is counted neither in cacheCount nor in the bytes that QX_FreeCaches reports.
TEST_F(CacheTest, NewSlotsHaveTheHoldersSizeAndAreDirty) {
  PixMap *map = QX_AllocPixMap(10, 10);
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(QX_AllocCaches(map, 3), 1);
  EXPECT_EQ(map->cacheCount, 4);
  for (int16_t slot : {0, 1, 2, 3, -3}) {
    PixMap *cache = QX_GetLayerCache(map, slot);
    ASSERT_NE(cache, nullptr) << "slot " << slot;
    EXPECT_EQ(cache->width, 10);
    EXPECT_EQ(cache->height, 10);
    // A slot is a PixMap too, but it holds no slots of its own.
    EXPECT_EQ(cache->cacheCount, 0) << "slot " << slot;
    EXPECT_EQ(QX_IsCacheDirty(map, slot), 1) << "slot " << slot;
  }
  EXPECT_EQ(QX_GetLayerCache(map, 4), nullptr);
  // 4 slots x 10 x 10 pixels x 4 bytes = 1600. Freeing again is allowed and reports 0.
  EXPECT_EQ(QX_FreeCaches(map), 1600);
  EXPECT_EQ(map->cacheCount, 0);
  EXPECT_EQ(QX_GetLayerCache(map, 0), nullptr);
  EXPECT_EQ(QX_GetLayerCache(map, -3), nullptr);
  EXPECT_EQ(QX_FreeCaches(map), 0);
  QX_FreePixMap(map);
}

// The total must be computed wider than 32 bits and then capped. 8192 x 4096 x 4 bytes is
// 134217728 a slot: 15 slots fit, while 16 make 2147483648, one more than INT32_MAX. 23170 squared
// x 4 still fits under the limit.
TEST(CacheBytes, FourBytesAPixelPerSlotUpToTheLargest32BitCount) {
  struct Case {
    int16_t width, height;
    int slots;
    int32_t bytes;
  } cases[] = {{10, 10, 4, 1600},
               {3, 2, 16, 384},
               {23170, 23170, 1, 2147395600},
               {8192, 4096, 15, 2013265920},
               {8192, 4096, 16, INT32_MAX},
               {32767, 32767, 1, INT32_MAX},
               {32767, 32767, 16, INT32_MAX},
               {5, 5, 0, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(cacheBytes(c.width, c.height, c.slots), c.bytes)
        << c.width << " x " << c.height << ", " << c.slots << " slots";
}

// An accepted count n gives n + 1 slots, so 15 layers fill the table of 16. Each 3 x 2 slot frees
// 24 bytes. -3 is refused here although it is a valid slot number in other calls.
TEST_F(CacheTest, LayerCountsOutsideZeroToFifteenAreRefused) {
  struct Case {
    int16_t layers;
    int16_t result;
    int16_t slots;
    int32_t freed; // by QX_FreeCaches on a 3 x 2 map
  } cases[] = {{0, 1, 1, 24}, {1, 1, 2, 48}, {15, 1, 16, 384}, {16, 0, 0, 0},
               {-1, 0, 0, 0}, {-3, 0, 0, 0}, {32767, 0, 0, 0}, {-32768, 0, 0, 0}};
  for (const Case &c : cases) {
    PixMap *map = QX_AllocPixMap(3, 2);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(QX_AllocCaches(map, c.layers), c.result) << c.layers << " layers";
    EXPECT_EQ(map->cacheCount, c.slots) << c.layers << " layers";
    EXPECT_EQ(QX_FreeCaches(map), c.freed) << c.layers << " layers";
    QX_FreePixMap(map);
  }
}

TEST_F(CacheTest, OutOfMemoryAnywhereLeavesTheHolderAsItWas) {
  PixMap *map = QX_AllocPixMap(4, 3);
  ASSERT_NE(map, nullptr);
  // Taken after the holder exists, so its own blocks are part of the baseline and only leftovers
  // from a failed QX_AllocCaches can change the counts.
  const int32_t pointers = memoryStats().pointerCount;
  const int32_t platformBlocks = platformBlockCount();
  // Three layers: four layer slots and the light slot, three requests each.
  int32_t failing = 1;
  // Fails each request in turn, 5 slots x 3 requests = 15, so every partly built state has to be
  // unwound. The counter outlives the loop because the next step needs its final value.
  for (; failing <= 15; ++failing) {
    memFailAfter(failing);
    EXPECT_EQ(QX_AllocCaches(map, 3), 0) << "request " << failing;
    memFailAfter(0);
    EXPECT_EQ(map->cacheCount, 0) << "request " << failing;
    EXPECT_EQ(map->lightCache, nullptr) << "request " << failing;
    for (PixMap *slot : map->caches) EXPECT_EQ(slot, nullptr) << "request " << failing;
    EXPECT_EQ(memoryStats().pointerCount, pointers) << "request " << failing;
    EXPECT_EQ(platformBlockCount(), platformBlocks) << "request " << failing;
  }
  // The counter is now 16, one past the last request. Success with no failure recorded shows that
  // the call makes no more than 15 requests, so the loop above has covered them all.
  memFailAfter(failing);
  EXPECT_EQ(QX_AllocCaches(map, 3), 1);
  EXPECT_EQ(memFailures(), 0);
  QX_FreePixMap(map);
}

TEST_F(CacheTest, ASecondAllocationReplacesTheSlotsOrKeepsThemOnFailure) {
  PixMap *map = QX_AllocPixMap(4, 4);
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(QX_AllocCaches(map, 5), 1);
  // New slots start dirty, so clearing the flags lets the later checks tell kept slots (0) from
  // fresh ones (1).
  QX_SetCacheDirty(map, -1, 0);
  PixMap *first = map->caches[0];
  // Requests 1 to 3 complete the first new slot, so the failure comes when a replacement is
  // already half built. The old six slots must still be in place then, which means they can be
  // released only after the whole new set exists.
  memFailAfter(4); // the second slot's record
  EXPECT_EQ(QX_AllocCaches(map, 2), 0);
  memFailAfter(0);
  EXPECT_EQ(map->cacheCount, 6);
  EXPECT_EQ(map->caches[0], first);
  EXPECT_EQ(QX_IsCacheDirty(map, 0), 0);

  ASSERT_EQ(QX_AllocCaches(map, 2), 1);
  EXPECT_EQ(map->cacheCount, 3);
  for (int i = 3; i < kCacheSlots; ++i) EXPECT_EQ(map->caches[i], nullptr) << "slot " << i;
  // The flag, not the address, shows that slot 0 is new, since the allocator may hand out the old
  // address again.
  EXPECT_EQ(QX_IsCacheDirty(map, 0), 1);
  EXPECT_EQ(QX_FreeCaches(map), 3 * 4 * 4 * 4);
  QX_FreePixMap(map);
}

// Slot -1 stands for all layer slots but leaves the light slot alone, which needs its own call
// with -3. The setter answers 0 even when it has stored a flag, so the result has to be read back
// with QX_IsCacheDirty.
TEST_F(CacheTest, DirtyFlagsOfOneSlotAllLayerSlotsOrTheLightSlot) {
  PixMap *map = QX_AllocPixMap(2, 2);
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(QX_AllocCaches(map, 3), 1);
  EXPECT_EQ(QX_SetCacheDirty(map, -1, 0), 0);
  for (int16_t slot : {0, 1, 2, 3}) EXPECT_EQ(QX_IsCacheDirty(map, slot), 0) << "slot " << slot;
  EXPECT_EQ(QX_IsCacheDirty(map, -3), 1);
  EXPECT_EQ(QX_SetCacheDirty(map, -3, 0), 0);
  EXPECT_EQ(QX_IsCacheDirty(map, -3), 0);
  // Flags are stored as given, not reduced to 0 or 1. The slot order test below relies on this to
  // label its slots.
  EXPECT_EQ(QX_SetCacheDirty(map, 2, 7), 0);
  EXPECT_EQ(QX_IsCacheDirty(map, 2), 7);
  EXPECT_EQ(QX_IsCacheDirty(map, 1), 0);
  QX_FreePixMap(map);
}

TEST_F(CacheTest, SlotNumbersOutsideTheTableNameNoSlot) {
  PixMap *map = QX_AllocPixMap(2, 2);
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(QX_AllocCaches(map, 3), 1);
  // With the flags cleared, a stray store of 1 by the calls below would differ from what was
  // there.
  QX_SetCacheDirty(map, -1, 0);
  QX_SetCacheDirty(map, -3, 0);
  unsigned char before[sizeof(PixMap)];
  std::memcpy(before, map, sizeof before);
  // -1 and -3 are left out because they have meanings of their own; 16 is the first number past
  // the table. A 0 from QX_IsCacheDirty can therefore mean "no such slot" as well as "clean".
  for (int16_t slot : {-2, -4, 16, 17, 32767, -32768}) {
    EXPECT_EQ(QX_SetCacheDirty(map, slot, 1), 0) << "slot " << slot;
    EXPECT_EQ(QX_IsCacheDirty(map, slot), 0) << "slot " << slot;
    EXPECT_EQ(QX_GetLayerCache(map, slot), nullptr) << "slot " << slot;
  }
  EXPECT_EQ(std::memcmp(before, map, sizeof before), 0);
  QX_FreePixMap(map);
}

// ---- slot order after layer-list edits -----------------------------------------

enum class Edit { Add, Delete, Move };

struct OrderCase {
  Edit edit;
  // Add and Delete use only a. For Move, a is the slot to move and b the position it goes in front
  // of, counted before the slot is taken out.
  int16_t a, b;
  int16_t result;
  const char *order;          // the slots afterwards, by their original index
  std::vector<int16_t> flags; // dirty flags afterwards
};

// Slots s0..s3 (s3 the spare) with dirty flags 10..13, so that each flag shows
// where it went.
TEST_F(CacheTest, AddDeleteAndMovePermuteTheSlotsWithTheirFlags) {
  const std::vector<int16_t> unchanged{10, 11, 12, 13};
  // Add brings the spare to position a and marks it dirty with 1: adding at 1 turns 0123 into
  // 0312. Delete sends the slot to the end as the new dirty spare. A successful Move carries the
  // flag along: moving 0 to 2 puts s0 before s2, giving 1023. Moving 1 to 2 or to 1 would change
  // nothing and answers 0.
  const OrderCase cases[] = {
      {Edit::Add, 1, 0, 1, "0312", {10, 1, 11, 12}},
      {Edit::Add, 0, 0, 1, "3012", {1, 10, 11, 12}},
      {Edit::Add, 3, 0, 1, "0123", {10, 11, 12, 1}},
      {Edit::Add, 4, 0, 0, "0123", unchanged},
      {Edit::Add, -1, 0, 0, "0123", unchanged},
      {Edit::Delete, 0, 0, 1, "1230", {11, 12, 13, 1}},
      {Edit::Delete, 2, 0, 1, "0132", {10, 11, 13, 1}},
      {Edit::Delete, 3, 0, 1, "0123", {10, 11, 12, 1}},
      {Edit::Delete, 4, 0, 0, "0123", unchanged},
      {Edit::Delete, -1, 0, 0, "0123", unchanged},
      {Edit::Move, 0, 2, 1, "1023", {11, 10, 12, 13}},
      {Edit::Move, 2, 0, 1, "2013", {12, 10, 11, 13}},
      {Edit::Move, 3, 0, 1, "3012", {13, 10, 11, 12}},
      {Edit::Move, 0, 4, 1, "1230", {11, 12, 13, 10}},
      {Edit::Move, 1, 2, 0, "0123", unchanged},
      {Edit::Move, 1, 1, 0, "0123", unchanged},
      {Edit::Move, 4, 0, 0, "0123", unchanged},
      {Edit::Move, -1, 2, 0, "0123", unchanged},
      {Edit::Move, 2, -1, 0, "0123", unchanged},
      // A target past the last slot: the slot has gone last, dirty.
      {Edit::Move, 0, 5, 0, "1230", {11, 12, 13, 1}},
      {Edit::Move, 1, 32767, 0, "0231", {10, 12, 13, 1}},
  };
  for (const OrderCase &c : cases) {
    const char *name = c.edit == Edit::Add ? "add" : c.edit == Edit::Delete ? "delete" : "move";
    SCOPED_TRACE(testing::Message() << name << " " << c.a << ", " << c.b);
    PixMap *map = QX_AllocPixMap(3, 3);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(QX_AllocCaches(map, 3), 1);
    // Slots are recognised by address, so the test also shows that edits reorder the existing
    // slots and do not allocate new ones.
    PixMap *original[4];
    for (int i = 0; i < 4; ++i) {
      original[i] = map->caches[i];
      QX_SetCacheDirty(map, static_cast<int16_t>(i), static_cast<int16_t>(10 + i));
    }
    PixMap *light = map->lightCache;
    int16_t result = c.edit == Edit::Add      ? QX_AddCacheLayer(map, c.a)
                     : c.edit == Edit::Delete ? QX_DeleteCacheLayer(map, c.a)
                                              : QX_MoveCacheLayer(map, c.a, c.b);
    EXPECT_EQ(result, c.result);
    std::string order;
    std::vector<int16_t> flags;
    for (int i = 0; i < 4; ++i) {
      // A lost slot adds no digit and a duplicated one repeats its digit, so either makes the
      // string differ from the expected order.
      for (int j = 0; j < 4; ++j)
        if (map->caches[i] == original[j]) order += static_cast<char>('0' + j);
      flags.push_back(QX_IsCacheDirty(map, static_cast<int16_t>(i)));
    }
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(map->cacheCount, 4);
    EXPECT_EQ(map->lightCache, light);
    QX_FreePixMap(map);
  }
}

// These arguments would be valid on a map with three layers; here only the absence of slots makes
// the edits answer 0.
TEST_F(CacheTest, EditsWithoutCachesAnswerZero) {
  PixMap *map = QX_AllocPixMap(3, 3);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(QX_AddCacheLayer(map, 0), 0);
  EXPECT_EQ(QX_DeleteCacheLayer(map, 0), 0);
  EXPECT_EQ(QX_MoveCacheLayer(map, 0, 2), 0);
  EXPECT_EQ(QX_FreeCaches(map), 0);
  EXPECT_EQ(map->caches[0], nullptr);
  QX_FreePixMap(map);
}

// ---- a slot's pixels -------------------------------------------------------------

TEST_F(CacheTest, SlotPixelsHoldColourAndAlpha) {
  PixMap *map = QX_AllocPixMap(4, 3);
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(QX_AllocCaches(map, 2), 1);
  // Channels are cut down, not rounded: 0.25 x 255 = 63.75 is stored as 63 and 0.5 x 255 = 127.5
  // as 127. Red stays 255 at half alpha, so colour is not multiplied by alpha.
  cacheWrite(map, 1, 2, 0, Rgba{1.0, 0.5, 0.25, 0.5});
  const PixMap *slot = map->caches[1];
  const unsigned char *p = pixelAddress(slot, 2, 0);
  // Colour takes 3 bytes a pixel in blue, green, red order, so x = 2 starts at byte 6. In a map 3
  // rows high, row 0 lies 2 rows into the buffer.
  EXPECT_EQ(p, slot->bits + 2 * slot->rowBytes + 6); // row 0 last in memory
  EXPECT_EQ(p[0], 63);
  EXPECT_EQ(p[1], 127);
  EXPECT_EQ(p[2], 255);
  EXPECT_EQ(slot->alphaPlane[2], 127); // alpha rows top first
  const Rgba read = cacheRead(map, 1, 2, 0);
  EXPECT_EQ(read.r, 1.0);
  EXPECT_EQ(read.g, 127 * kByteStep);
  EXPECT_EQ(read.b, 63 * kByteStep);
  EXPECT_EQ(read.a, 127 * kByteStep);
  // The holder and the other slots are untouched.
  for (int s : {0, 2, -3}) {
    const Rgba other = cacheRead(map, s, 2, 0);
    EXPECT_TRUE(other.r == 0 && other.g == 0 && other.b == 0 && other.a == 0) << "slot " << s;
  }
  double r, g, b;
  getPixel(map, 2, 0, &r, &g, &b);
  // Red was written at full strength into the slot, so a write that reached the holder's own
  // pixels would show here.
  EXPECT_EQ(r, 0.0);
  QX_FreePixMap(map);
}

TEST_F(CacheTest, TheLightSlotIsSlotMinusThree) {
  PixMap *map = QX_AllocPixMap(3, 3);
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(QX_AllocCaches(map, 1), 1);
  cacheWrite(map, -3, 1, 2, Rgba{0.0, 0.0, 1.0, 1.0});
  EXPECT_EQ(*alphaAddress(map->lightCache, 1, 2), 255);
  // Alpha rows are packed without padding: y x width + x = 2 x 3 + 1 = 7.
  EXPECT_EQ(map->lightCache->alphaPlane[7], 255);
  EXPECT_EQ(cacheRead(map, -3, 1, 2).b, 1.0);
  QX_FreePixMap(map);
}

TEST_F(CacheTest, SlotPixelsOutsideTheMapAreNeitherWrittenNorRead) {
  PixMap *map = QX_AllocPixMap(3, 2);
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(QX_AllocCaches(map, 0), 1);
  PixMap *slot = map->caches[0];
  // Filled with 0xFF because the writes below store zeros and refused reads give zeros, so a stray
  // access of either kind shows.
  std::memset(slot->bits, 0xFF, static_cast<size_t>(slot->rowBytes) * 2);
  std::memset(slot->alphaPlane, 0xFF, 6);
  // Each coordinate needs its own range check. Tested only as an alpha index, (3, 0) would give 3
  // and (-1, 2) would give 5, both inside the 6-byte plane but belonging to other pixels.
  const int points[][2] = {{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {3, 1}, {-1, 2}};
  for (const auto &pt : points) {
    cacheWrite(map, 0, pt[0], pt[1], Rgba{0.0, 0.0, 0.0, 0.0});
    const Rgba read = cacheRead(map, 0, pt[0], pt[1]);
    EXPECT_TRUE(read.r == 0 && read.g == 0 && read.b == 0 && read.a == 0) << pt[0] << ", " << pt[1];
  }
  for (int i = 0; i < 6; ++i) EXPECT_EQ(slot->alphaPlane[i], 0xFF) << "alpha " << i;
  // Runs over whole rows, so any padding after the last pixel of a row is checked as well.
  for (int i = 0; i < 2 * slot->rowBytes; ++i) EXPECT_EQ(slot->bits[i], 0xFF) << "byte " << i;
  QX_FreePixMap(map);
}

} // namespace
} // namespace qx
