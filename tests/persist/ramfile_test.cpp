// RAM files: capacities, growth, seeks, reads at the end, names and the
// registry of live RAM files, and out-of-memory paths.

#include "persist/ramfile.h"

#include "persist/leak_check.h"
#include "persist/stream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace qx {
namespace {

using RamFiles = LeakCheck;

// Byte i is i * 7 + seed modulo 256. Because 7 is odd, the values repeat only after 256 bytes, so
// data that lands at a wrong offset shows up in a comparison unless it is off by a multiple of
// 256. The count must not be negative, since it becomes a size_t.
std::vector<unsigned char> pattern(int32_t n, int seed = 0) {
  std::vector<unsigned char> bytes(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    bytes[static_cast<size_t>(i)] = static_cast<unsigned char>(i * 7 + seed);
  return bytes;
}

// A nonzero hint is rounded up to a multiple of 2048 and one more 2048 is added: 2049 becomes 4096
// + 2048 = 6144, while 6144 is already a multiple and gives 8192. Hint 0 stands outside this rule
// and asks for the default of 8192.
TEST_F(RamFiles, CapacityFromHint) {
  struct Case {
    int32_t hint;
    int32_t capacity;
  } cases[] = {{0, 8192},    {1, 4096},    {2047, 4096},  {2048, 4096},  {2049, 6144},
               {5000, 8192}, {6144, 8192}, {6200, 10240}, {8192, 10240}, {100000, 102400}};
  for (const Case &c : cases) {
    RamFile *f = ramFileNew(c.hint);
    ASSERT_NE(f, nullptr) << "hint " << c.hint;
    EXPECT_EQ(f->capacity, c.capacity) << "hint " << c.hint;
    EXPECT_EQ(f->length, 0);
    EXPECT_EQ(f->data, ramFileData(f));
    EXPECT_EQ(f->position, f->data);
    EXPECT_EQ(HandleLockCount(f->handle), 1) << "the data block stays locked";
    // The block may be larger than the capacity, so only a lower bound is checked.
    EXPECT_GE(HandleSize(f->handle), c.capacity);
    ramFileFree(f);
  }
}

// Negative hints are refused, and so are hints whose rounded capacity passes INT32_MAX. INT32_MAX
// - 2047 is 2^31 - 2048, already a multiple of 2048, so the extra 2048 makes exactly 2^31, one too
// many for an int32_t.
TEST_F(RamFiles, HintsWhoseCapacityCannotExistGiveNone) {
  for (int32_t hint : {-1, -2048, INT32_MIN, INT32_MAX, INT32_MAX - 2047})
    EXPECT_EQ(ramFileNew(hint), nullptr) << "hint " << hint;
}

TEST_F(RamFiles, GrowthStepFollowsTheSizeOfTheWrite) {
  // A full default RAM file, then one write of each size: the capacity grows
  // by (n / 2048 + 1) * 2048 exactly once.
  struct Case {
    int32_t n;
    int32_t step;
  } cases[] = {{1, 2048}, {2047, 2048}, {2048, 4096}, {3000, 4096}, {4096, 6144}, {10000, 10240}};
  for (const Case &c : cases) {
    RamFile *f = ramFileNew(0);
    ASSERT_NE(f, nullptr);
    std::vector<unsigned char> fill = pattern(8192);
    ASSERT_EQ(ramFileWrite(f, fill.data(), 8192), 0);
    EXPECT_EQ(f->capacity, 8192) << "8192 bytes fit without growing";
    // The seed matters here: 8192 * 7 is a multiple of 256, so with seed 0 these bytes would
    // merely continue the first pattern and a misplaced copy could go unnoticed.
    std::vector<unsigned char> more = pattern(c.n, 3);
    ASSERT_EQ(ramFileWrite(f, more.data(), c.n), 0) << "n " << c.n;
    EXPECT_EQ(f->capacity, 8192 + c.step) << "n " << c.n;
    EXPECT_EQ(f->length, 8192 + c.n);
    // The position is compared through the current data pointer, because growing may move the
    // block and both pointers must follow it.
    EXPECT_EQ(f->position, f->data + f->length);
    EXPECT_EQ(std::memcmp(f->data, fill.data(), 8192), 0) << "old bytes moved with the block";
    EXPECT_EQ(std::memcmp(f->data + 8192, more.data(), static_cast<size_t>(c.n)), 0);
    ramFileFree(f);
  }
}

TEST_F(RamFiles, ByteWritesGrowOnlyWhenFull) {
  RamFile *f = ramFileNew(0);
  ASSERT_NE(f, nullptr);
  for (int i = 0; i < 8192; ++i) {
    unsigned char b = static_cast<unsigned char>(i);
    ASSERT_EQ(ramFileWrite(f, &b, 1), 0);
  }
  EXPECT_EQ(f->capacity, 8192);
  unsigned char b = 0xAA;
  ASSERT_EQ(ramFileWrite(f, &b, 1), 0);
  EXPECT_EQ(f->capacity, 10240);
  EXPECT_EQ(f->length, 8193);
  // The last write left the position at 8193, so the test steps back to the byte that caused the
  // growth. It reads as 170, never as a negative number, which keeps -1 free to mean the end.
  EXPECT_EQ(ramFileSeek(f, 8192, 0), 8192);
  EXPECT_EQ(ramFileReadByte(f), 0xAA);
  EXPECT_EQ(ramFileReadByte(f), -1);
  ramFileFree(f);
}

// A RAM file of default capacity holding 100 bytes, positioned at 50.
class RamSeek : public LeakCheck {
protected:
  // The base class goes first here and last in TearDown, so the file is allocated and released
  // between its two steps.
  void SetUp() override {
    LeakCheck::SetUp();
    file = ramFileNew(0);
    ASSERT_NE(file, nullptr);
    std::vector<unsigned char> bytes = pattern(100);
    ASSERT_EQ(ramFileWrite(file, bytes.data(), 100), 0);
    ASSERT_EQ(ramFileSeek(file, 50, 0), 50);
  }
  // GoogleTest runs this even if SetUp stopped early; the file is then still null, which
  // ramFileFree accepts.
  void TearDown() override {
    ramFileFree(file);
    LeakCheck::TearDown();
  }
  RamFile *file = nullptr;
};

// Origins 0, 1 and 2 count from the start, the position (50) and the length (100); other origins
// are refused. The limit depends on the capacity, not the length: 8143 from the position reaches
// 8193 and passes, 8094 from the end would reach 8194 and fails. INT32_MAX from 50 or 100 must be
// refused rather than wrap around to a negative target.
TEST_F(RamSeek, TargetsFromStartUpToOneByteBeyondTheCapacity) {
  struct Case {
    int32_t offset;
    int16_t origin;
    int32_t result;
  } cases[] = {
      {0, 0, 0},          {100, 0, 100},      {8192, 0, 8192},    {8193, 0, 8193},
      {8194, 0, -1},      {-1, 0, -1},        {INT32_MIN, 0, -1}, {INT32_MAX, 0, -1},
      {0, 1, 50},         {-50, 1, 0},        {-51, 1, -1},       {8143, 1, 8193},
      {8144, 1, -1},      {INT32_MAX, 1, -1}, {INT32_MIN, 1, -1}, {0, 2, 100},
      {-100, 2, 0},       {-101, 2, -1},      {8093, 2, 8193},    {8094, 2, -1},
      {INT32_MAX, 2, -1}, {0, 3, -1},         {0, -1, -1},        {0, 0x7fff, -1},
  };
  for (const Case &c : cases) {
    // Each case starts from 50 again, since a successful seek would shift the base of the origin 1
    // cases.
    ASSERT_EQ(ramFileSeek(file, 50, 0), 50);
    EXPECT_EQ(ramFileSeek(file, c.offset, c.origin), c.result)
        << "offset " << c.offset << " origin " << c.origin;
    // A refused seek leaves the position alone, and no seek changes the length, even one past the
    // data.
    int32_t expected = c.result < 0 ? 50 : c.result;
    EXPECT_EQ(file->position - file->data, expected)
        << "offset " << c.offset << " origin " << c.origin;
    EXPECT_EQ(file->length, 100);
  }
}

TEST_F(RamSeek, ReadsStopAtTheEndOfTheData) {
  for (int32_t at : {100, 101, 8192, 8193}) {
    ASSERT_EQ(ramFileSeek(file, at, 0), at);
    EXPECT_EQ(ramFileReadByte(file), -1) << "at " << at;
    EXPECT_EQ(file->position - file->data, at) << "a read at the end does not move";
  }
  ASSERT_EQ(ramFileSeek(file, 99, 0), 99);
  EXPECT_EQ(ramFileReadByte(file), pattern(100)[99]);
  EXPECT_EQ(ramFileReadByte(file), -1);
}

// The write ends at 8193 + 5 = 8198, and one growth step of 2048 is enough. A step is at least one
// byte longer than the write, which is just what a start one byte past the capacity needs.
TEST_F(RamSeek, WriteBeyondTheDataFillsTheGapWithZeros) {
  // One byte beyond the capacity is a valid position; a write there grows the
  // block enough to hold it.
  ASSERT_EQ(ramFileSeek(file, 8193, 0), 8193);
  const unsigned char tail[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(ramFileWrite(file, tail, 5), 0);
  EXPECT_EQ(file->capacity, 10240);
  EXPECT_EQ(file->length, 8198);
  std::vector<unsigned char> expected = pattern(100);
  // Bytes 100 to 8192 were never written, so they must read as zeros and not as leftovers in the
  // block.
  expected.resize(8193, 0);
  expected.insert(expected.end(), tail, tail + 5);
  EXPECT_EQ(std::memcmp(file->data, expected.data(), expected.size()), 0);
}

TEST_F(RamSeek, OverwriteInsideTheDataKeepsTheLength) {
  const unsigned char bytes[10] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  ASSERT_EQ(ramFileSeek(file, 0, 0), 0);
  ASSERT_EQ(ramFileWrite(file, bytes, 10), 0);
  EXPECT_EQ(file->length, 100);
  EXPECT_EQ(file->position - file->data, 10);
  EXPECT_EQ(file->data[9], 9);
  EXPECT_EQ(file->data[10], pattern(100)[10]);
}

// Besides negative sizes, this covers sizes whose new capacity would overflow. For INT32_MAX -
// 8192 the step is 1048572 * 2048 = 2147475456, and adding the present 8192 gives 2^31, although
// the length alone would still fit.
TEST_F(RamFiles, WritesWhoseSizeCannotExistAreRefused) {
  RamFile *f = ramFileNew(0);
  ASSERT_NE(f, nullptr);
  unsigned char byte = 1;
  ASSERT_EQ(ramFileWrite(f, &byte, 1), 0);
  // The sizes are refused before the bytes are touched: the buffer holds one.
  for (int32_t n : {-1, INT32_MIN, INT32_MAX, INT32_MAX - 8192, INT32_MAX - 2 * 2048 + 1}) {
    EXPECT_EQ(ramFileWrite(f, &byte, n), -1) << "n " << n;
    EXPECT_EQ(f->length, 1);
    EXPECT_EQ(f->capacity, 8192);
  }
  // A null buffer is accepted when there is nothing to copy.
  EXPECT_EQ(ramFileWrite(f, nullptr, 0), 0);
  EXPECT_EQ(f->length, 1);
  ramFileFree(f);
}

TEST_F(RamFiles, FailedGrowthLeavesTheFileAsItWas) {
  RamFile *f = ramFileNew(0);
  ASSERT_NE(f, nullptr);
  std::vector<unsigned char> fill = pattern(8000);
  ASSERT_EQ(ramFileWrite(f, fill.data(), 8000), 0);
  Handle handle = f->handle;
  std::vector<unsigned char> more = pattern(3000, 5);

  // Writing 3000 bytes at 8000 needs 11000, so the file must grow, and the first allocation of
  // that growth fails.
  memFailAfter(1);
  EXPECT_EQ(ramFileWrite(f, more.data(), 3000), -1);
  EXPECT_EQ(memFailures(), 1);
  EXPECT_EQ(f->capacity, 8192);
  EXPECT_EQ(f->length, 8000);
  EXPECT_EQ(f->handle, handle) << "the old block stays under its handle";
  // LockHandle adds a lock of its own to learn the address; the next line takes it back so that
  // the count can be checked.
  EXPECT_EQ(f->data, LockHandle(handle)) << "and at its address";
  UnlockHandle(handle);
  EXPECT_EQ(HandleLockCount(handle), 1) << "locked again";
  EXPECT_EQ(f->position, f->data + 8000);
  EXPECT_EQ(std::memcmp(f->data, fill.data(), 8000), 0);

  Stream s{};
  // The stream opened by name works on the same RAM file, so its effects are checked through f.
  ASSERT_EQ(streamOpen(&s, ramFileName(f), 0), 0);
  ASSERT_EQ(streamSeek(&s, 0, 2), 8000);
  memFailAfter(1);
  // The stream reports a failed write as 0 bytes written, where ramFileWrite returns -1.
  EXPECT_EQ(streamWrite(&s, more.data(), 3000), 0);
  memFailAfter(0);
  EXPECT_EQ(streamWrite(&s, more.data(), 3000), 3000) << "a later write grows";
  EXPECT_EQ(f->capacity, 8192 + 4096);
  EXPECT_EQ(std::memcmp(f->data, fill.data(), 8000), 0);
  EXPECT_EQ(std::memcmp(f->data + 8000, more.data(), 3000), 0);
  streamClose(&s);
  ramFileFree(f);
}

TEST_F(RamFiles, OutOfMemoryAtEveryAllocationGivesNone) {
  // The record, the data block and whatever the pool asks the platform for.
  int32_t n = 1;
  // Each round makes a later allocation fail, until a round passes without reaching the failing
  // one. Until then the result must be null, never a half-built file.
  for (;; ++n) {
    memFailAfter(n);
    RamFile *f = ramFileNew(0);
    if (memFailures() == 0) {
      ASSERT_NE(f, nullptr);
      ramFileFree(f);
      break;
    }
    EXPECT_EQ(f, nullptr) << "allocation " << n;
  }
  EXPECT_GE(n, 3) << "both the record and the data block failed once";
}

TEST_F(RamFiles, NameDenotesItsFile) {
  RamFile *a = ramFileNew(0);
  RamFile *b = ramFileNew(100);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The names are copied because ramFileName returns a buffer that a later call on the same thread
  // may overwrite.
  std::string nameA = ramFileName(a);
  std::string nameB = ramFileName(b);
  EXPECT_EQ(nameA.compare(0, 10, ":**RAM**:."), 0) << nameA;
  EXPECT_NE(nameA, nameB);
  EXPECT_EQ(ramFileFromName(nameA.c_str()), a);
  EXPECT_EQ(ramFileFromName(nameB.c_str()), b);
  EXPECT_TRUE(ramFileIsLive(a));
  ramFileFree(a);
  ramFileFree(b);
}

TEST_F(RamFiles, OnlyLiveIdsInDigitsAreRamFileNames) {
  RamFile *f = ramFileNew(0);
  ASSERT_NE(f, nullptr);
  std::string name = ramFileName(f);
  std::string number = name.substr(10);
  // The record's address in decimal must not work as a name: names carry an id that is looked up
  // among the live files.
  char address[64];
  std::snprintf(address, sizeof address, ":**RAM**:.%lld",
                static_cast<long long>(reinterpret_cast<intptr_t>(f)));
  // The number after 4294967296 checks for wraparound: with id 5 the digits make 42949672965,
  // whose low 32 bits are 5 again, so a parser that dropped the high bits would find the file.
  const std::string refused[] = {
      ":**ram**:." + number,
      ";**RAM**:." + number,
      ":**RAM**:," + number,
      ":*RAM**:." + number,
      ":**RAM**:" + number,
      " :**RAM**:." + number,
      ":**RAM**:.",
      ":**RAM**:. " + number,
      ":**RAM**:." + number + " ",
      ":**RAM**:." + number + "x",
      ":**RAM**:.+" + number,
      ":**RAM**:.-" + number,
      ":**RAM**:.0",
      ":**RAM**:.2147483648",
      ":**RAM**:.4294967296" + number,
      ":**RAM**:.99999999999999999999999",
      address,
      "",
  };
  for (const std::string &s : refused) EXPECT_EQ(ramFileFromName(s.c_str()), nullptr) << s;
  EXPECT_EQ(ramFileFromName(nullptr), nullptr);
  EXPECT_EQ(ramFileFromName((":**RAM**:.000" + number).c_str()), f) << "digits only";
  ramFileFree(f);
}

TEST_F(RamFiles, ReleasedFilesNoLongerHaveNames) {
  RamFile *f = ramFileNew(0);
  ASSERT_NE(f, nullptr);
  std::string name = ramFileName(f);
  ramFileFree(f);
  EXPECT_EQ(ramFileFromName(name.c_str()), nullptr);
  // The record is already released, so the check may use only the pointer's value and must not
  // read through it.
  EXPECT_FALSE(ramFileIsLive(f));
  // A new RAM file may reuse the record's memory, never the name.
  RamFile *g = ramFileNew(0);
  ASSERT_NE(g, nullptr);
  EXPECT_NE(ramFileName(g), name);
  EXPECT_EQ(ramFileFromName(name.c_str()), nullptr);
  ramFileFree(g);
}

TEST_F(RamFiles, PointersThatAreNoRamFilesAreLeftAlone) {
  RamFile fake{};
  EXPECT_FALSE(ramFileIsLive(&fake));
  EXPECT_FALSE(ramFileIsLive(nullptr));
  // A zeroed record has id 0, which no live file bears, so its name leads nowhere.
  EXPECT_STREQ(ramFileName(&fake), ":**RAM**:.0");
  EXPECT_EQ(ramFileFromName(ramFileName(&fake)), nullptr);
  // This record lies on the stack; handing it to the allocator would corrupt memory, so the
  // release must first find it in the registry.
  ramFileFree(&fake);
  ramFileFree(nullptr);
  RamFile *f = ramFileNew(0);
  ASSERT_NE(f, nullptr);
  ramFileFree(f);
  ramFileFree(f); // a second release finds nothing to release
}

TEST_F(RamFiles, NameBufferBelongsToItsThread) {
  RamFile *a = ramFileNew(0);
  RamFile *b = ramFileNew(0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const char *mine = ramFileName(a);
  std::string expected = mine;
  RamFile *seen = nullptr;
  const char *theirs = nullptr;
  std::thread other([&] {
    theirs = ramFileName(b);
    seen = ramFileFromName(theirs);
  });
  // Joining first makes it safe to read what the thread stored. Its name pointer is afterwards
  // only compared, not read, since the buffer may have ended with the thread.
  other.join();
  EXPECT_NE(theirs, mine);
  // Only the name buffers are separate; the registry is shared, so a file made on this thread is
  // found from the other.
  EXPECT_EQ(seen, b);
  EXPECT_EQ(expected, mine) << "another thread's name left this one alone";
  EXPECT_EQ(ramFileFromName(mine), a);
  ramFileFree(a);
  ramFileFree(b);
}

} // namespace
} // namespace qx
