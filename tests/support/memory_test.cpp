// Pointer blocks, handle blocks, the allocation-failure hook and giving
// pages their memory ahead of the writes.

#include "support/memory.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace qx {
namespace {

// Runs `body` in a freshly started copy of this test program, so that the
// pool starts empty, and expects it to exit with status 0.
#define IN_FRESH_PROCESS(body)                                                                     \
  do {                                                                                             \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                                                \
    EXPECT_EXIT(                                                                                   \
        {                                                                                          \
          body;                                                                                    \
          std::exit(::testing::Test::HasFailure() ? 1 : 0);                                        \
        },                                                                                         \
        ::testing::ExitedWithCode(0), "");                                                         \
  } while (0)

// A run is one unit of 16 bytes plus as many units as the data and its 4-byte serial number need.
// For 13 bytes, 13 + 4 = 17 takes two units, so the run has 3 and 2 * 16 - 4 = 28 bytes are
// usable. For 1000 bytes, 1004 takes 63 units, so the run has 64.
TEST(PointerBlocks, UnitArithmetic) {
  struct Case {
    int32_t size;
    int32_t units;
    int32_t usable;
  } cases[] = {{0, 2, 12}, {12, 2, 12}, {13, 3, 28}, {28, 3, 28}, {29, 4, 44}, {1000, 64, 1004}};
  for (const Case &c : cases) {
    void *p = QX_ALLOC_PTR(c.size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PtrUnits(p), c.units) << "size " << c.size;
    EXPECT_EQ(PtrSize(p), c.usable) << "size " << c.size;
    EXPECT_GE(PtrSize(p), c.size);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << "size " << c.size;
    FreePtr(p);
  }
}

TEST(PointerBlocks, ClearFormRoundsToFourBytesAndZeroes) {
  // 5 bytes + 4 of serial, rounded up to 12: still a two-unit run.
  auto *dirty = static_cast<unsigned char *>(QX_ALLOC_PTR(12));
  // Leaves nonzero bytes in a freed run of the same two units, so that a clear allocation served
  // from it could not pass by luck.
  std::memset(dirty, 0xAB, 12);
  FreePtr(dirty);
  auto *p = static_cast<unsigned char *>(QX_ALLOC_PTR_CLEAR(5));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(PtrUnits(p), 2);
  // All 8 bytes are checked, not just the 5 asked for, because clearing covers the rounded size.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i], 0) << "byte " << i;
  FreePtr(p);
}

// The serial number sits in the 4 bytes just before the data. Earlier tests in the same process
// may have used up numbers, so the expected values start from the current counter and not from a
// constant.
TEST(PointerBlocks, SerialNumbersPrecedeTheData) {
  int32_t serial = memoryStats().pointerSerial;
  void *a = QX_ALLOC_PTR(8);
  void *b = QX_ALLOC_PTR(8);
  int32_t sa, sb;
  std::memcpy(&sa, static_cast<char *>(a) - 4, 4);
  std::memcpy(&sb, static_cast<char *>(b) - 4, 4);
  EXPECT_EQ(sa, serial);
  EXPECT_EQ(sb, serial + 1);
  FreePtr(b);
  FreePtr(a);
}

// A chunk of 4096 units of 16 bytes is 65536 bytes, although the request needs only two units. The
// totals are absolute, hence the fresh process.
TEST(PointerBlocks, FirstSmallAllocationTakesOneChunkOf4096Units) {
  IN_FRESH_PROCESS({
    void *p = QX_ALLOC_PTR(10);
    EXPECT_EQ(memoryStats().poolTotal, 65536);
    EXPECT_EQ(memoryStats().chunkCount, 1);
    FreePtr(p);
  });
}

// 70000 + 4 bytes take 4376 units, and one more makes 4377, or 70032 bytes. That is above the
// usual 65536, so the chunk is sized to the request and has no unit left over for the next block.
TEST(PointerBlocks, LargeFirstAllocationTakesAChunkOfExactlyItsSize) {
  IN_FRESH_PROCESS({
    void *p = QX_ALLOC_PTR(70000);
    EXPECT_EQ(PtrUnits(p), 4377);
    EXPECT_EQ(memoryStats().poolTotal, 70032);
    // The chunk was taken whole, so the next block needs a new chunk.
    void *q = QX_ALLOC_PTR(1);
    EXPECT_EQ(memoryStats().chunkCount, 2);
    EXPECT_EQ(memoryStats().poolTotal, 70032 + 65536);
    FreePtr(q);
    FreePtr(p);
  });
}

// The blocks are released out of order to show that the answer depends only on how many remain. It
// can reach 0 only in a process that holds no other pointer blocks.
TEST(PointerBlocks, FreePtrAnswersTheRemainingCount) {
  IN_FRESH_PROCESS({
    void *a = QX_ALLOC_PTR(1);
    void *b = QX_ALLOC_PTR(1);
    void *c = QX_ALLOC_PTR(1);
    EXPECT_EQ(FreePtr(b), 2);
    EXPECT_EQ(FreePtr(a), 1);
    EXPECT_EQ(FreePtr(c), 0);
  });
}

// Block a takes 8 units and b takes 14, so the merged run has 22. The request is the unit
// arithmetic turned round: 21 * 16 - 4 = 332 bytes need exactly 22 units. The result must equal b,
// the lower of the two addresses, and an unchanged pool total shows that no new chunk was taken.
TEST(PointerBlocks, NeighbouringFreeRunsMerge) {
  IN_FRESH_PROCESS({
    void *keep = QX_ALLOC_PTR(16);
    void *a = QX_ALLOC_PTR(100); // runs are cut from the tail: b lies below a
    void *b = QX_ALLOC_PTR(200);
    int32_t units = PtrUnits(a) + PtrUnits(b);
    int32_t total = memoryStats().poolTotal;
    FreePtr(a);
    FreePtr(b);
    // A request of exactly the merged size is served from that run.
    void *merged = QX_ALLOC_PTR((units - 1) * 16 - 4);
    EXPECT_EQ(PtrUnits(merged), units);
    EXPECT_EQ(merged, b);
    EXPECT_EQ(memoryStats().poolTotal, total);
    FreePtr(merged);
    FreePtr(keep);
  });
}

// Each block is filled with a value made from its index. Releasing the even ones first leaves the
// odd ones as live blocks among free runs, so bookkeeping that strayed into a neighbour would
// change a byte checked in the second pass. Sizes run from 0 to 299, so some blocks hold no data
// at all.
TEST(PointerBlocks, ManyBlocksSurviveInterleavedRelease) {
  std::vector<unsigned char *> blocks;
  for (int i = 0; i < 2000; ++i) {
    auto *p = static_cast<unsigned char *>(QX_ALLOC_PTR(i % 300));
    ASSERT_NE(p, nullptr);
    std::memset(p, i & 0xFF, static_cast<size_t>(i % 300));
    blocks.push_back(p);
  }
  for (size_t i = 0; i < blocks.size(); i += 2) FreePtr(blocks[i]);
  for (size_t i = 1; i < blocks.size(); i += 2) {
    int n = static_cast<int>(i) % 300;
    for (int k = 0; k < n; ++k) ASSERT_EQ(blocks[i][k], i & 0xFF) << "block " << i;
    FreePtr(blocks[i]);
  }
}

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer an overrun inside a pool chunk is reported like a
// heap overrun, and so is a use after release.
TEST(PointerBlocksDeath, OverrunsInsideTheChunkAreCaught) {
  // 24 bytes plus the serial number take two units after the first, so 28 bytes are usable and
  // index 28 is the first one outside. The pointer is volatile so that the compiler can't drop
  // writes whose values are never read. Each EXPECT_DEATH body runs in a child process, which
  // leaves the blocks of this one intact.
  void *keep = QX_ALLOC_PTR(64);
  auto *p = static_cast<volatile unsigned char *>(QX_ALLOC_PTR(24));
  ASSERT_EQ(PtrSize(const_cast<unsigned char *>(p)), 28);
  p[27] = 1; // the whole usable size may be touched
  EXPECT_DEATH(p[28] = 1, "AddressSanitizer");
  FreePtr(const_cast<unsigned char *>(p));
  EXPECT_DEATH(p[0] = 1, "AddressSanitizer");
  FreePtr(keep);
}
#endif

TEST(PointerBlocks, NegativeSizeIsRefused) {
  EXPECT_EQ(QX_ALLOC_PTR(-1), nullptr);
}

TEST(PointerBlocksDeath, NullAddressEndsTheProgram) {
  EXPECT_EXIT(FreePtr(nullptr), ::testing::ExitedWithCode(255), "assert\\(p\\) failed!");
  EXPECT_EXIT(PtrSize(nullptr), ::testing::ExitedWithCode(255), "assert\\(p\\) failed!");
}

// ---- handle blocks ----------------------------------------------------

struct GranuleGuard {
  // Sets the size that platform blocks are rounded to and puts 16 back at the end of the scope,
  // also when an ASSERT leaves the test early. Handles allocated before the guard keep the size
  // they have.
  explicit GranuleGuard(int32_t bytes) { memSetHandleGranule(bytes); }
  ~GranuleGuard() { memSetHandleGranule(16); }
};

// Copies the debug record out of the last 8 bytes of the platform block. It takes the lock itself,
// so the handle must be unlocked when this is called, or the lock count is reported as unusual.
HandleDebugInfo trailerOf(Handle h) {
  auto *data = static_cast<unsigned char *>(LockHandle(h));
  HandleDebugInfo info;
  std::memcpy(&info, data + HandleActualSize(h) - 8, sizeof info);
  UnlockHandle(h);
  return info;
}

// A block holds the data, then filler, then an 8-byte trailer. With blocks of 16 bytes, 8 + 8
// fills one exactly. With blocks of 32, the data takes bytes 0 to 7, the filler 8 to 23 and the
// trailer 24 to 31.
TEST(HandleBlocks, FillerAndTrailerFollowThePlatformSize) {
  {
    Handle h = QX_ALLOC_HANDLE(8); // 16-byte platform block: no filler
    ASSERT_NE(h, 0u);
    EXPECT_EQ(HandleActualSize(h), 16);
    EXPECT_EQ(trailerOf(h).lSize, 8);
    QX_FREE_HANDLE(h);
  }
  GranuleGuard granule(32);
  int32_t stamp = memoryStats().handleStamp;
  Handle h = QX_ALLOC_HANDLE(8);
  EXPECT_EQ(HandleActualSize(h), 32);
  auto *data = static_cast<unsigned char *>(LockHandle(h));
  for (int i = 8; i < 24; ++i) EXPECT_EQ(data[i], 0xEF) << "byte " << i;
  UnlockHandle(h);
  EXPECT_EQ(trailerOf(h).lStamp, stamp);
  EXPECT_EQ(memoryStats().handleStamp, stamp + 1);
  EXPECT_EQ(HandleSize(h), 8);
  EXPECT_EQ(QX_FREE_HANDLE(h), 0u);
}

// Handles are numbers, not addresses. While b is still in use, the number freed by a must be the
// next one handed out.
TEST(HandleBlocks, HandlesAreSmallNonZeroAndReused) {
  Handle a = QX_ALLOC_HANDLE(4);
  Handle b = QX_ALLOC_HANDLE(4);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_LE(b, 32767u);
  QX_FREE_HANDLE(a);
  Handle c = QX_ALLOC_HANDLE(4);
  EXPECT_EQ(c, a);
  QX_FREE_HANDLE(b);
  QX_FREE_HANDLE(c);
}

TEST(HandleBlocks, ResizeKeepsStampAndData) {
  Handle h = QX_ALLOC_HANDLE(10);
  std::memcpy(LockHandle(h), "0123456789", 10);
  UnlockHandle(h);
  int32_t stamp = trailerOf(h).lStamp;
  // The resize writes its result through the pointer it gets, so it works on a copy and h stays
  // available for comparison.
  Handle var = h;
  ASSERT_EQ(ReAllocHandle(&var, 1000), h);
  EXPECT_EQ(var, h);
  EXPECT_EQ(trailerOf(h).lStamp, stamp);
  EXPECT_EQ(HandleSize(h), 1000);
  EXPECT_EQ(std::memcmp(LockHandle(h), "0123456789", 10), 0);
  UnlockHandle(h);
  // Shrinking must keep the handle as well, and the recorded size must follow the request down to
  // 3.
  ASSERT_EQ(ReAllocHandle(&var, 3), h);
  EXPECT_EQ(HandleSize(h), 3);
  QX_FREE_HANDLE(h);
}

// With 64-byte blocks, the 5 bytes of data are followed by filler up to byte 55 and the trailer in
// bytes 56 to 63. Once the block has grown to 300 bytes those positions are data, so the old
// filler and trailer must be zeroed along with the new memory.
TEST(HandleBlocks, ClearResizeZeroesEverythingPastTheOldSize) {
  GranuleGuard granule(64);
  Handle h = QX_ALLOC_HANDLE(5);
  auto *data = static_cast<unsigned char *>(LockHandle(h));
  std::memset(data, 0x55, 5);
  UnlockHandle(h);
  Handle var = h;
  ASSERT_EQ(ReAllocHandleClear(&var, 300), h);
  data = static_cast<unsigned char *>(LockHandle(h));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(data[i], 0x55);
  for (int i = 5; i < 300; ++i) ASSERT_EQ(data[i], 0) << "byte " << i;
  UnlockHandle(h);
  QX_FREE_HANDLE(h); // filler and trailer are valid again
}

TEST(HandleBlocks, ClearAllocationZeroesTheData) {
  Handle h = QX_ALLOC_HANDLE_CLEAR(100);
  auto *data = static_cast<unsigned char *>(LockHandle(h));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(data[i], 0);
  UnlockHandle(h);
  QX_FREE_HANDLE(h);
}

// The second lock is reported on standard error but still answers the address, and two unlocks are
// needed to bring the count back to 0.
TEST(HandleBlocks, UnusualLockCountIsReportedAndIgnored) {
  Handle h = QX_ALLOC_HANDLE(4);
  LockHandle(h);
  testing::internal::CaptureStderr();
  void *again = LockHandle(h); // a block must not be locked twice
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(again, nullptr);
  EXPECT_NE(report.find("_CheckHandleLockCount"), std::string::npos) << report;
  EXPECT_NE(report.find("LockHandle."), std::string::npos) << report;
  EXPECT_NE(report.find(": unusual lockCount -- \tcount=1 expected=0"), std::string::npos)
      << report;
  UnlockHandle(h);
  UnlockHandle(h);
  EXPECT_EQ(HandleLockCount(h), 0);
  QX_FREE_HANDLE(h);
}

// Byte 8 is the first filler byte, since the filler runs from 8 to 23 here. Both checks end a
// child process, so this process never releases the damaged block itself.
TEST(HandleBlocksDeath, DamagedFillerEndsTheProgramOnRelease) {
  GranuleGuard granule(32);
  Handle h = QX_ALLOC_HANDLE(8);
  static_cast<unsigned char *>(LockHandle(h))[8] = 0; // one byte past the size
  UnlockHandle(h);
  EXPECT_EXIT(QX_FREE_HANDLE(h), ::testing::ExitedWithCode(255),
              "assert\\(\\*pFiller\\+\\+ == FILLER\\) failed!\n\nFile '.*handles.cpp'; Line");
  EXPECT_EXIT(ReAllocHandleClear(&h, 64), ::testing::ExitedWithCode(255),
              "assert\\(\\*pFiller == FILLER\\) failed!");
}

// The resize takes the address of a handle, so it needs a variable holding 0, and its assertion
// names *handle where the others name handle.
TEST(HandleBlocksDeath, NullHandleEndsTheProgram) {
  Handle none = 0;
  EXPECT_EXIT(LockHandle(0), ::testing::ExitedWithCode(255), "assert\\(handle\\) failed!");
  EXPECT_EXIT(QX_FREE_HANDLE(0), ::testing::ExitedWithCode(255), "assert\\(handle\\) failed!");
  EXPECT_EXIT(HandleSize(0), ::testing::ExitedWithCode(255), "assert\\(handle\\) failed!");
  EXPECT_EXIT(ReAllocHandle(&none, 4), ::testing::ExitedWithCode(255),
              "assert\\(\\*handle != 0\\) failed!");
}

// ---- out of memory ----------------------------------------------------

TEST(AllocationFailure, EveryFamilyAnswersNullAndKeepsItsCounts) {
  // The hook is armed again before each call because memFailAfter(1) fails just the next request.
  // memFailures answers 1 after five failures, as its count starts over with each arming, and
  // memFailAfter(0) switches the hook off. Serial numbers and stamps must not advance for a
  // request that failed.
  MemoryStats before = memoryStats();
  memFailAfter(1);
  EXPECT_EQ(QX_ALLOC_PTR(10), nullptr);
  memFailAfter(1);
  EXPECT_EQ(QX_ALLOC_PTR_CLEAR(10), nullptr);
  memFailAfter(1);
  EXPECT_EQ(QX_ALLOC_HANDLE(10), 0u);
  memFailAfter(1);
  EXPECT_EQ(QX_ALLOC_HANDLE_CLEAR(10), 0u);
  memFailAfter(1);
  EXPECT_EQ(PlatformAlloc(10, false), nullptr);
  EXPECT_EQ(memFailures(), 1);
  memFailAfter(0);
  MemoryStats after = memoryStats();
  EXPECT_EQ(after.pointerCount, before.pointerCount);
  EXPECT_EQ(after.pointerSerial, before.pointerSerial);
  EXPECT_EQ(after.handleCount, before.handleCount);
  EXPECT_EQ(after.handleStamp, before.handleStamp);
}

// Without the second argument only the Nth request fails: the third answers null and the fourth
// succeeds. With true, the Nth and the later ones fail, for pointers and handles alike, so after
// one success there are two failures.
TEST(AllocationFailure, TheNthRequestFailsAndPersistentFailuresLast) {
  FreePtr(QX_ALLOC_PTR(1)); // the pool has its chunk: each request below is one
  memFailAfter(3);
  void *a = QX_ALLOC_PTR(1);
  void *b = QX_ALLOC_PTR(1);
  void *c = QX_ALLOC_PTR(1);
  void *d = QX_ALLOC_PTR(1);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(c, nullptr);
  EXPECT_NE(d, nullptr);
  FreePtr(a);
  FreePtr(b);
  FreePtr(d);
  memFailAfter(2, true);
  a = QX_ALLOC_PTR(1);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(QX_ALLOC_PTR(1), nullptr);
  EXPECT_EQ(QX_ALLOC_HANDLE(1), 0u);
  EXPECT_EQ(memFailures(), 2);
  memFailAfter(0);
  FreePtr(a);
}

// A failed resize sets the caller's variable to 0 but doesn't free the block. Only the copy in h
// still leads to it, so a caller that keeps no copy loses the block.
TEST(AllocationFailure, FailedResizeLeavesTheOldBlockWhole) {
  for (bool clear : {false, true}) {
    GranuleGuard granule(32);
    Handle h = QX_ALLOC_HANDLE(8);
    std::memcpy(LockHandle(h), "abcdefgh", 8);
    UnlockHandle(h);
    Handle var = h;
    memFailAfter(1);
    EXPECT_EQ(clear ? ReAllocHandleClear(&var, 4000) : ReAllocHandle(&var, 4000), 0u);
    memFailAfter(0);
    EXPECT_EQ(var, 0u);
    EXPECT_EQ(HandleSize(h), 8);
    EXPECT_EQ(std::memcmp(LockHandle(h), "abcdefgh", 8), 0);
    UnlockHandle(h);
    QX_FREE_HANDLE(h); // the trailer checks pass: the block is still releasable
  }
}

// Needs an empty pool: if free units were left from another test, no chunk would be requested and
// the second failure would never come. The later success shows that the failed growth left the
// pool usable.
TEST(AllocationFailure, PoolGrowthFailureAnswersNull) {
  IN_FRESH_PROCESS({
    memFailAfter(2); // the request itself passes, the chunk it needs fails
    EXPECT_EQ(QX_ALLOC_PTR(10), nullptr);
    EXPECT_EQ(memoryStats().poolTotal, 0);
    EXPECT_EQ(memoryStats().pointerCount, 0);
    memFailAfter(0);
    void *p = QX_ALLOC_PTR(10);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(memoryStats().poolTotal, 65536);
    FreePtr(p);
  });
}

// Memory of its own, not yet touched: pages come to it only as they are
// used, and mincore tells which have.
struct FreshPages {
  // The order of these members matters, because they are initialised from top to bottom and base
  // uses size.
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size_t size = 4 * 1024 * 1024;
  unsigned char *base = static_cast<unsigned char *>(
      mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  // mmap reports failure with MAP_FAILED, not null, and such a value must not be unmapped.
  ~FreshPages() {
    if (base != MAP_FAILED) munmap(base, size);
  }
  // Answers one flag per page. mincore defines only the lowest bit of each byte, so the others are
  // masked off. The check is an EXPECT because an ASSERT can't be used in a function that returns
  // a value.
  std::vector<bool> resident() const {
    std::vector<unsigned char> flags(size / page);
    EXPECT_EQ(mincore(base, size, flags.data()), 0);
    std::vector<bool> out;
    for (unsigned char f : flags) out.push_back((f & 1) != 0);
    return out;
  }
};

TEST(PlatformPrefault, KeepsEveryByteAndGivesOnlyTheWholePagesInside) {
  FreshPages m;
  ASSERT_NE(m.base, MAP_FAILED);
  const size_t page = m.page, pages = m.size / page;
  // Written pages at the start and in the middle; the rest untouched (and
  // unread: a read would map them too).
  std::vector<unsigned char> expected(m.size, 0);
  // The two patterns differ from each other and from zero pages, so a page that was moved, cleared
  // or replaced would show in the final comparison.
  for (size_t i = 0; i < 3 * page; ++i) expected[i] = static_cast<unsigned char>(i * 7 + 1);
  for (size_t i = 0; i < page; ++i) expected[m.size / 2 + i] = static_cast<unsigned char>(i ^ 0x5A);
  std::memcpy(m.base, expected.data(), 3 * page);
  std::memcpy(m.base + m.size / 2, expected.data() + m.size / 2, page);

  // Neither an empty range nor one within a single page holds a whole page.
  EXPECT_TRUE(PlatformPrefault(m.base + pages / 4 * page, 0));
  // Starts one byte into the last page and stops one byte before its end. Having no whole page to
  // map counts as success, and the page must still be untouched when it is checked below.
  EXPECT_TRUE(PlatformPrefault(m.base + (pages - 1) * page + 1, page - 2));
  // From inside page 2 to inside the page before the last: pages 3 up to the
  // one before that, across the written middle.
  const bool done = PlatformPrefault(m.base + 2 * page + 100, m.size - 3 * page - 200);
  if (done) {
    // Residency has to be read before the memcmp below, which touches all the pages and would make
    // them resident.
    const std::vector<bool> r = m.resident();
    for (size_t i = 3; i + 2 < pages; ++i) ASSERT_TRUE(r[i]) << "page " << i;
    EXPECT_FALSE(r[pages - 2]) << "the page the range ends inside";
    EXPECT_FALSE(r[pages - 1]) << "a page past the range";
  }
  EXPECT_EQ(std::memcmp(m.base, expected.data(), m.size), 0) << "a byte changed";
  // The skip comes last so that the bytes are compared even where prefaulting isn't available.
  if (!done) GTEST_SKIP() << "the platform cannot prefault";
}

} // namespace
} // namespace qx
