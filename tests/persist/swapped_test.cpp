// Arrays of foreign-order numbers through streams, and the host byte-order
// mark.

#include "persist/stream.h"

#include "persist/leak_check.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace qx {
namespace {

// A RAM file and a stream open on it.
class Swapped : public LeakCheck {
protected:
  // The base SetUp runs first and the base TearDown last, so the RAM file and the stream both live
  // wholly between the two leak checks.
  void SetUp() override {
    LeakCheck::SetUp();
    file = ramFileNew(0);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(streamOpen(&stream, ramFileName(file), 1), 0);
  }
  void TearDown() override {
    // The stream goes before the file it is open on.
    streamClose(&stream);
    ramFileFree(file);
    LeakCheck::TearDown();
  }
  // Fills the RAM file directly, not through the stream, then seeks to 0 so that the next read
  // starts at the first of these bytes.
  void put(std::initializer_list<unsigned char> bytes) {
    ASSERT_EQ(ramFileWrite(file, bytes.begin(), static_cast<int32_t>(bytes.size())), 0);
    ASSERT_EQ(streamSeek(&stream, 0, 0), 0);
  }
  // Copies the bytes from the RAM file's own memory, so a write is judged without relying on the
  // read functions under test.
  std::vector<unsigned char> written() const {
    return std::vector<unsigned char>(file->data, file->data + file->length);
  }
  RamFile *file = nullptr;
  Stream stream{};
};

TEST_F(Swapped, ReadReversesEveryValue) {
  put({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  unsigned char v16[16], v32[16], v64[16];
  ASSERT_EQ(readSwapped16(&stream, 8, v16), 0);
  ASSERT_EQ(streamSeek(&stream, 0, 0), 0);
  ASSERT_EQ(readSwapped32(&stream, 4, v32), 0);
  ASSERT_EQ(streamSeek(&stream, 0, 0), 0);
  ASSERT_EQ(readSwapped64(&stream, 2, v64), 0);
  const unsigned char e16[16] = {2, 1, 4, 3, 6, 5, 8, 7, 10, 9, 12, 11, 14, 13, 16, 15};
  const unsigned char e32[16] = {4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 16, 15, 14, 13};
  const unsigned char e64[16] = {8, 7, 6, 5, 4, 3, 2, 1, 16, 15, 14, 13, 12, 11, 10, 9};
  EXPECT_EQ(std::memcmp(v16, e16, 16), 0);
  EXPECT_EQ(std::memcmp(v32, e32, 16), 0);
  EXPECT_EQ(std::memcmp(v64, e64, 16), 0);
  // The first four bytes are now 4, 3, 2, 1, which a little-endian host reads as 0x01020304: the
  // file's bytes 1, 2, 3, 4 taken as a big-endian number.
  uint32_t value;
  std::memcpy(&value, v32, 4);
  EXPECT_EQ(value, 0x01020304u);
}

TEST_F(Swapped, WriteStoresBigEndianAndKeepsTheValues) {
  // In little-endian memory 0x1234 lies as 34 12 and must reach the file as 12 34. The three
  // writes follow one another, 4 + 4 + 8 = 16 bytes.
  const uint16_t a[2] = {0x1234, 0xABCD};
  const uint32_t b[1] = {0x01020304};
  const uint64_t c[1] = {0x0102030405060708};
  EXPECT_EQ(writeSwapped16(&stream, 2, a), 0);
  EXPECT_EQ(writeSwapped32(&stream, 1, b), 0);
  EXPECT_EQ(writeSwapped64(&stream, 1, c), 0);
  EXPECT_EQ(written(), (std::vector<unsigned char>{0x12, 0x34, 0xAB, 0xCD, 1, 2, 3, 4, 1, 2, 3, 4,
                                                   5, 6, 7, 8}));
  // The swap is made in a temporary buffer, so the caller's arrays must come out unchanged.
  EXPECT_EQ(a[0], 0x1234);
  EXPECT_EQ(b[0], 0x01020304u);
  EXPECT_EQ(c[0], 0x0102030405060708u);
}

TEST_F(Swapped, LargestCountRoundTrips) {
  // 32767 is the largest signed 16-bit number; at 8 bytes a value the file grows to 262136 bytes.
  std::vector<uint64_t> values(32767);
  // The multiplier is odd, so even with unsigned wrap-around no two values are equal and a
  // misplaced one shows. Value 0 is plain 17, which puts 17 in byte 7 of the file.
  for (size_t i = 0; i < values.size(); ++i) values[i] = i * 0x0101010101010101ull + 17;
  ASSERT_EQ(writeSwapped64(&stream, 32767, values.data()), 0);
  EXPECT_EQ(file->length, 32767 * 8);
  EXPECT_EQ(file->data[7], 17) << "lowest byte last";
  ASSERT_EQ(streamSeek(&stream, 0, 0), 0);
  std::vector<uint64_t> back(32767);
  ASSERT_EQ(readSwapped64(&stream, 32767, back.data()), 0);
  EXPECT_EQ(back, values);
}

TEST_F(Swapped, ShortReadAnswersFiveAndLeavesTheBytes) {
  put({1, 2, 3, 4, 5, 6});
  // Two 32-bit values need 8 bytes and the file has 6. The six arrive in file order, not reversed,
  // and the 0xEE marks show that nothing beyond them was touched.
  unsigned char v[8] = {0, 0, 0, 0, 0, 0, 0xEE, 0xEE};
  EXPECT_EQ(readSwapped32(&stream, 2, v), 5);
  const unsigned char expected[8] = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE};
  EXPECT_EQ(std::memcmp(v, expected, 8), 0);
  ASSERT_EQ(streamSeek(&stream, 0, 0), 0);
  EXPECT_EQ(readSwapped64(&stream, 1, v), 5);
  ASSERT_EQ(streamSeek(&stream, 0, 0), 0);
  // Three 16-bit values use up all 6 bytes, so the next read finds none and answers 5.
  EXPECT_EQ(readSwapped16(&stream, 3, v), 0) << "exactly enough bytes";
  EXPECT_EQ(readSwapped16(&stream, 1, v), 5);
}

TEST_F(Swapped, EmptyAndNegativeCountsTransferNothing) {
  put({1, 2});
  uint16_t v = 0;
  EXPECT_EQ(readSwapped16(&stream, 0, &v), 0);
  EXPECT_EQ(readSwapped16(&stream, -3, &v), 0);
  EXPECT_EQ(streamTell(&stream), 0);
  // Moves to the end, where a stray write would lengthen the file and show in the length check
  // below.
  ASSERT_EQ(streamSeek(&stream, 0, 2), 2);
  // v is only two bytes long, so a count of zero or less must return before a 32-bit value is read
  // from it.
  EXPECT_EQ(writeSwapped32(&stream, 0, &v), 0);
  EXPECT_EQ(writeSwapped32(&stream, -1, &v), 0);
  EXPECT_EQ(file->length, 2);
}

TEST_F(Swapped, WriteFailures) {
  const uint32_t values[4] = {1, 2, 3, 4};
  memFailAfter(1);
  EXPECT_EQ(writeSwapped32(&stream, 4, values), 8) << "no temporary buffer";
  EXPECT_EQ(file->length, 0);
  // The buffer comes first, then the growth of the RAM file.
  std::vector<unsigned char> fill(8192);
  ASSERT_EQ(streamWrite(&stream, fill.data(), 8192), 8192);
  // Lets the first allocation, the buffer, succeed and fails the second. This relies on 8192 bytes
  // filling the RAM file's storage, so that 16 more force it to grow.
  memFailAfter(2);
  EXPECT_EQ(writeSwapped32(&stream, 4, values), 21) << "the RAM file cannot grow";
  EXPECT_EQ(file->length, 8192);
}

TEST(DiskSwapped, WriteToAReadOnlyStreamAnswers21) {
  test::TempDir dir;
  std::string name = dir.write("read-only.bin", {0, 0});
  Stream s{};
  // The last argument 0 opens for reading only; the streams that are written to pass 1.
  ASSERT_EQ(streamOpen(&s, name.c_str(), 0), 0);
  const uint16_t v = 1;
  EXPECT_EQ(writeSwapped16(&s, 1, &v), 21);
  streamClose(&s);
}

TEST(ByteOrder, HostMarkReadsII) {
  int16_t mark = hostByteOrder();
  // 18761 is 0x4949 and 19789 is 0x4D4D. Both bytes of each mark are equal, so a mark reads the
  // same in either byte order.
  EXPECT_EQ(mark, 18761);
  char bytes[2];
  std::memcpy(bytes, &mark, 2);
  EXPECT_EQ(bytes[0], 'I');
  EXPECT_EQ(bytes[1], 'I');
  EXPECT_EQ(kByteOrderBig, 19789);
  std::memcpy(bytes, &kByteOrderBig, 2);
  EXPECT_EQ(bytes[0], 'M');
}

// ---- every allocation point ---------------------------------------------

// Makes a RAM file, writes through a stream on it in small pieces with swapped
// arrays between them, and reads everything back. Answers 0 or the first
// failure: 1 no RAM file, 2 a write answered 0, else the swapped result (8 no
// buffer, 21 the RAM file could not grow).
int roundTrip(std::vector<unsigned char> *out) {
  RamFile *file = ramFileNew(0);
  if (!file) return 1;
  Stream s{};
  // An open that fails gives 3, which the test below does not accept as a result.
  int result = streamOpen(&s, ramFileName(file), 1) == 0 ? 0 : 3;
  std::vector<unsigned char> piece(700, 0x42);
  const uint32_t values[64] = {0x11223344};
  // A full run writes 30 times 700 + 256 bytes, 28680 in all; the first failure ends the loop.
  for (int i = 0; i < 30 && result == 0; ++i) {
    if (streamWrite(&s, piece.data(), 700) != 700)
      result = 2;
    else
      result = writeSwapped32(&s, 64, values);
  }
  streamClose(&s);
  // Taken after a failure too, so the caller can compare the part that was written, and before the
  // file that owns the memory is freed. With result 1 out stays as it was.
  out->assign(file->data, file->data + file->length);
  ramFileFree(file);
  return result;
}

TEST(OutOfMemory, EveryAllocationFailsCleanly) {
  std::vector<unsigned char> full;
  ASSERT_EQ(roundTrip(&full), 0);
  // Counted after one full run, so anything that run leaves allocated is already part of the
  // baseline.
  MemoryStats before = memoryStats();
  int failures = 0;
  // Fails the first allocation, then the second, and so on. The loop has no upper bound: it ends
  // when n is past the last allocation and no failure fires.
  for (int32_t n = 1;; ++n) {
    memFailAfter(n);
    std::vector<unsigned char> got;
    int result = roundTrip(&got);
    bool fired = memFailures() > 0;
    memFailAfter(0);
    MemoryStats after = memoryStats();
    EXPECT_EQ(after.handleCount, before.handleCount) << "allocation " << n;
    EXPECT_EQ(after.pointerCount, before.pointerCount) << "allocation " << n;
    if (!fired) {
      EXPECT_EQ(result, 0);
      break;
    }
    ++failures;
    EXPECT_TRUE(result == 1 || result == 2 || result == 8 || result == 21)
        << "allocation " << n << ": " << result;
    // What was written before the failure is intact.
    ASSERT_LE(got.size(), full.size());
    // The size check above comes first because std::equal would otherwise read past the end of
    // full.
    EXPECT_TRUE(std::equal(got.begin(), got.end(), full.begin())) << "allocation " << n;
  }
  // Guards against a run in which hardly any failure fired: the 30 swapped writes alone need a
  // buffer each.
  EXPECT_GT(failures, 30);
}

} // namespace
} // namespace qx
