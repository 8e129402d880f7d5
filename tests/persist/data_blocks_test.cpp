// Data blocks: their size, their bytes, elements in them and reading them
// back, also from damaged blocks.

#include "persist/storage_fixture.h"

#include <cstring>

namespace qx {
namespace {

// A texture is written to a caller's buffer as its stream, then its trailing elements, one zero
// byte and zero padding up to the size from QX_GetDataBlockSize; the tests check that layout byte
// by byte and read it back. Reading needs an element list that matches the one written. Buffers
// start out filled with this value, which differs from both the padding and the 0xEE junk, so
// bytes left unwritten stand out.
constexpr unsigned char kFill = 0xCC;

class DataBlocks : public Storage {
protected:
  // Leaves stale bytes in the memory that the next RAM files are likely to
  // get, so that a block carrying them shows.
  static void dirtyMemory() {
    for (int i = 0; i < 4; ++i) {
      RamFile *f = ramFileNew(0);
      // The first pass fills the initial capacity exactly; later ones exceed it by 2048, 4096 and
      // 6144 bytes, so larger allocations are dirtied as well.
      Bytes junk(static_cast<size_t>(f->capacity) + 2048 * i, 0xEE);
      ramFileWrite(f, junk.data(), static_cast<int32_t>(junk.size()));
      ramFileFree(f);
    }
  }
};

TEST_F(DataBlocks, ASmallTextureTakes8192BytesAndNothingStale) {
  Texture *t = plain();
  Bytes stream = streamOf(t);
  ASSERT_EQ(stream.size(), 2086u);
  EXPECT_EQ(QX_GetDataBlockSize(t, 0, nullptr), 8192);

  dirtyMemory();
  Bytes block(8192, kFill);
  int32_t size = 8192;
  EXPECT_EQ(QX_Texture2DataBlock(t, block.data(), &size, 0, nullptr), 0);
  EXPECT_EQ(size, 8192);
  // Stream and zero byte make 2087 bytes, leaving 6105 bytes of padding that must be zero.
  Bytes expected = stream + Bytes{0};
  expected.resize(8192, 0);
  EXPECT_EQ(block, expected);

  Texture *back = keep(QX_DataBlock2Texture(block.data(), size, 0, nullptr));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(streamOf(back), stream);
}

TEST_F(DataBlocks, ABlockTooSmallGetsNothing) {
  Texture *t = plain();
  Bytes block(8192, kFill);
  // One byte short of the needed 8192. The call still returns 0 and leaves size alone, so a caller
  // learns the required size from QX_GetDataBlockSize, not from this result.
  int32_t size = 8191;
  EXPECT_EQ(QX_Texture2DataBlock(t, block.data(), &size, 0, nullptr), 0);
  EXPECT_EQ(size, 8191);
  EXPECT_EQ(block, Bytes(8192, kFill));
}

TEST_F(DataBlocks, ALargeElementIsNotReadBack) {
  // A 2086-byte stream and 40000 bytes of element: rest 47066 less 33174 is
  // 13892, not enough for 40000.
  Texture *t = plain();
  Bytes element(40000);
  // Neighbouring bytes differ and the pattern repeats only every 256, so an element written a few
  // bytes off its place fails the comparison.
  for (size_t i = 0; i < element.size(); ++i) element[i] = static_cast<unsigned char>(i * 7 + 1);
  QX_TrailingElement out[] = {{1, 40000, element.data()}};
  int32_t size = QX_GetDataBlockSize(t, 1, out);
  // 2086 + 40000 + 1 = 42087 bytes, which takes six times 8192. The rest in the note above is
  // 49152 - 2086 = 47066.
  ASSERT_EQ(size, 49152);
  Bytes block(static_cast<size_t>(size), kFill);
  ASSERT_EQ(QX_Texture2DataBlock(t, block.data(), &size, 1, out), 0);
  EXPECT_EQ(size, 49152);
  EXPECT_EQ(Bytes(block.begin() + 2086, block.begin() + 2086 + 40000), element);
  // The zero byte follows the last element, not the stream.
  EXPECT_EQ(block[2086 + 40000], 0);
  EXPECT_EQ(Bytes(block.begin() + 2086 + 40001, block.end()), Bytes(49152 - 42087, 0));

  Bytes back(40000, 0);
  QX_TrailingElement in[] = {{1, 40000, back.data()}};
  Texture *loaded = keep(QX_DataBlock2Texture(block.data(), size, 1, in));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(streamOf(loaded), streamOf(t));
  // The texture loads although its element does not, and the caller's buffer keeps its zeros.
  EXPECT_EQ(back, Bytes(40000, 0));
}

TEST_F(DataBlocks, ElementsOfEveryKindTravelInABlock) {
  Texture *t = rich();
  unsigned char bytes[3] = {7, 8, 9};
  int16_t shorts[2] = {-2, 300};
  int32_t longs[1] = {-123456};
  double doubles[2] = {0.5, -1e300};
  unsigned char skipped[2] = {1, 1};
  // The second number is a size in bytes, so 16 covers two doubles. Kind 6 puts nothing in the
  // block: the longs follow directly after the shorts.
  QX_TrailingElement out[] = {
      {1, 3, bytes}, {2, 4, shorts}, {6, 2, skipped}, {3, 4, longs}, {4, 16, doubles}};
  int32_t size = QX_GetDataBlockSize(t, 5, out);
  Bytes block(static_cast<size_t>(size));
  ASSERT_EQ(QX_Texture2DataBlock(t, block.data(), &size, 5, out), 0);
  Bytes stream = streamOf(t);
  // Numbers are stored high byte first: -2 becomes FF FE, 300 becomes 01 2C and -123456 becomes FF
  // FE 1D C0.
  Bytes elements = {7, 8, 9, 0xFF, 0xFE, 0x01, 0x2C, 0xFF, 0xFE, 0x1D, 0xC0};
  unsigned char be[8];
  for (double d : doubles) {
    std::memcpy(be, &d, 8);
    // Turns the host's low-byte-first double into the stored order, so this expectation assumes a
    // little-endian host.
    std::reverse(be, be + 8);
    elements.insert(elements.end(), be, be + 8);
  }
  elements.push_back(0);
  EXPECT_EQ(Bytes(block.begin(), block.begin() + static_cast<long>(stream.size())), stream);
  EXPECT_EQ(Bytes(block.begin() + static_cast<long>(stream.size()),
                  block.begin() + static_cast<long>(stream.size() + elements.size())),
            elements);

  unsigned char bytes2[3] = {};
  int16_t shorts2[2] = {};
  int32_t longs2[1] = {};
  double doubles2[2] = {};
  QX_TrailingElement in[] = {
      {1, 3, bytes2}, {2, 4, shorts2}, {6, 2, skipped}, {3, 4, longs2}, {4, 16, doubles2}};
  keep(QX_DataBlock2Texture(block.data(), size, 5, in));
  EXPECT_EQ(std::memcmp(bytes2, bytes, 3), 0);
  // Checking the last value of each array shows that the reader was still in step after the
  // elements before it.
  EXPECT_EQ(shorts2[1], 300);
  EXPECT_EQ(longs2[0], -123456);
  EXPECT_EQ(doubles2[1], -1e300);
}

TEST_F(DataBlocks, DamagedBlocks) {
  Texture *t = rich();
  Bytes stream = streamOf(t);
  Bytes zeros(4096, 0);
  EXPECT_EQ(QX_DataBlock2Texture(zeros.data(), 4096, 0, nullptr), nullptr);
  EXPECT_EQ(QX_DataBlock2Texture(stream.data(), 9, 0, nullptr), nullptr);
  EXPECT_EQ(QX_DataBlock2Texture(stream.data(), -5, 0, nullptr), nullptr);
  EXPECT_EQ(QX_DataBlock2Texture(stream.data(), 0, 0, nullptr), nullptr);
  // Cut inside the body: the texture as far as it was read.
  for (int32_t n : {100, 1200, static_cast<int32_t>(stream.size()) - 1}) {
    Texture *partial = keep(QX_DataBlock2Texture(stream.data(), n, 0, nullptr));
    ASSERT_NE(partial, nullptr) << n;
    EXPECT_NE(streamOf(partial), stream);
  }
  // Elements are read whether or not the texture could be: a block of a
  // header cut short is read on into the element.
  Bytes block = Bytes(stream.begin(), stream.begin() + 12) + Bytes(40, 0x42);
  unsigned char back[8] = {};
  QX_TrailingElement in[] = {{1, 8, back}};
  EXPECT_EQ(QX_DataBlock2Texture(block.data(), static_cast<int32_t>(block.size()), 1, in), nullptr);
  // Eight bytes were taken from the filler despite the null result, so a failed load does not mean
  // the element buffers are untouched.
  EXPECT_EQ(back[7], 0x42);
}

TEST_F(DataBlocks, NoTextureNoBlock) {
  Bytes block(8192, kFill);
  int32_t size = 8192;
  EXPECT_EQ(QX_Texture2DataBlock(nullptr, block.data(), &size, 0, nullptr), QX_ERR_NO_TEXTURE);
  // A missing texture gives size 0 here, while writing reports an error code and leaves the block
  // as it was.
  EXPECT_EQ(QX_GetDataBlockSize(nullptr, 0, nullptr), 0);
  EXPECT_EQ(block, Bytes(8192, kFill));
}

} // namespace
} // namespace qx
