// Texture files: what a save writes, what a load gives back, trailing
// elements and the test that decides whether they are read.

#include "persist/storage_fixture.h"

#include <cstring>

namespace qx {
namespace {

class TextureFiles : public Storage {};

TEST_F(TextureFiles, SaveWritesTheStreamTheElementsAndAZeroByte) {
  Texture *t = rich();
  unsigned char ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  uint16_t two[2] = {0x1234, 0xABCD};
  QX_TrailingElement out[] = {{1, 10, ten}, {2, 4, two}};
  std::string p = path("t.nxo");
  ASSERT_EQ(QX_SaveTexture(t, p.c_str(), 2, out), 1);
  Bytes elements = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x12, 0x34, 0xAB, 0xCD, 0};
  EXPECT_EQ(read(p), streamOf(t) + elements);

  unsigned char tenBack[10] = {};
  uint16_t twoBack[2] = {};
  QX_TrailingElement in[] = {{1, 10, tenBack}, {2, 4, twoBack}};
  Texture *back = keep(QX_LoadTexture(p.c_str(), 2, in));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(streamOf(back), streamOf(t));
  EXPECT_EQ(std::memcmp(tenBack, ten, 10), 0);
  EXPECT_EQ(twoBack[0], 0x1234);
  EXPECT_EQ(twoBack[1], 0xABCD);
}

TEST_F(TextureFiles, NumberElementsAreBigEndianWithoutTheirRemainder) {
  Texture *t = plain();
  uint16_t a[3] = {0x0102, 0x0304, 0x0506};
  uint32_t b[2] = {0x0A0B0C0D, 0x11223344};
  uint64_t c[1] = {0x0102030405060708ull};
  unsigned char skipped[4] = {9, 9, 9, 9};
  QX_TrailingElement out[] = {
      {2, 5, a}, // two values; the fifth byte is not stored
      {0, 4, skipped}, {3, 8, b}, {5, 4, skipped}, {4, 9, c},
  };
  std::string p = path("n.nxo");
  ASSERT_EQ(QX_SaveTexture(t, p.c_str(), 5, out), 1);
  Bytes elements = {1,    2, 3, 4, 0x0A, 0x0B, 0x0C, 0x0D, 0x11, 0x22, 0x33,
                    0x44, 1, 2, 3, 4,    5,    6,    7,    8,    0};
  EXPECT_EQ(read(p), streamOf(t) + elements);

  // The sizes add up to 30 (the skipped kinds included): the 21 bytes after
  // the stream are too few.
  uint16_t a2[3] = {};
  uint32_t b2[2] = {};
  uint64_t c2[1] = {};
  QX_TrailingElement in[] = {{2, 5, a2}, {0, 4, skipped}, {3, 8, b2}, {5, 4, skipped}, {4, 9, c2}};
  keep(QX_LoadTexture(p.c_str(), 5, in));
  EXPECT_EQ(a2[0], 0);
  // Without the skipped records they add up to 20: read, remainders left.
  QX_TrailingElement numbers[] = {{2, 5, a2}, {3, 8, b2}, {4, 7, c2}};
  a2[2] = 0x7777;
  keep(QX_LoadTexture(p.c_str(), 3, numbers));
  EXPECT_EQ(a2[0], 0x0102);
  EXPECT_EQ(a2[1], 0x0304);
  EXPECT_EQ(a2[2], 0x7777);
  EXPECT_EQ(b2[0], 0x0A0B0C0Du);
  EXPECT_EQ(b2[1], 0x11223344u);
  EXPECT_EQ(c2[0], 0u); // seven bytes hold no 64-bit value
}

TEST_F(TextureFiles, TheElementTestDecidesWhetherElementsAreRead) {
  Texture *t = plain();
  std::vector<unsigned char> stored(40000);
  for (size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<unsigned char>(i % 251 + 1);
  struct Case {
    const char *what;
    int32_t storedSize; // one kind-1 element saved with the texture
    int32_t readSize;   // read back as one kind-1 element of this size
    int32_t extraSize;  // and a kind-0 record of this size
    bool read;
  } cases[] = {
      {"rest 11, total 10", 10, 10, 0, true},
      {"rest 11, total 11", 10, 10, 1, false},
      {"rest 11, total 12", 10, 11, 1, false},
      {"rest 33174 less 33174 is 0", 33173, 1, 0, false},
      {"rest 33176 less 33174 is 2, total 1", 33175, 1, 0, true},
      {"rest 33176 less 33174 is 2, total 2", 33175, 1, 1, false},
      {"rest 40001 less 33174 is 6827", 40000, 40000, 0, false},
      {"rest 40001 less 33174, total 6826", 40000, 6826, 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QX_TrailingElement out[] = {{1, c.storedSize, stored.data()}};
    std::string p = path("e.nxo");
    ASSERT_EQ(QX_SaveTexture(t, p.c_str(), 1, out), 1);
    std::vector<unsigned char> back(stored.size(), 0);
    unsigned char extra[1] = {};
    QX_TrailingElement in[] = {{1, c.readSize, back.data()}, {0, c.extraSize, extra}};
    Texture *loaded = keep(QX_LoadTexture(p.c_str(), 2, in));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(back[0] == stored[0], c.read);
    if (c.read) {
      EXPECT_EQ(std::memcmp(back.data(), stored.data(), static_cast<size_t>(c.readSize)), 0);
    }
  }
}

TEST_F(TextureFiles, FailedLoadsAndSaves) {
  EXPECT_EQ(QX_LoadTexture(path("missing.nxo").c_str(), 0, nullptr), nullptr);
  EXPECT_EQ(QX_SaveTexture(plain(), path("no/such/dir.nxo").c_str(), 0, nullptr), 0);
  EXPECT_EQ(QX_SaveTexture(nullptr, path("null.nxo").c_str(), 0, nullptr), 0);
  EXPECT_EQ(QX_LoadTexture(write("empty.nxo", {}).c_str(), 0, nullptr), nullptr);
  EXPECT_EQ(QX_LoadTexture(write("ii.nxo", {'I', 'I'}).c_str(), 0, nullptr), nullptr);

  // Cut inside the body (and followed by bytes that do not continue it): the
  // texture as far as it was read, and no elements.
  Texture *t = rich();
  Bytes stream = streamOf(t);
  Bytes cut(stream.begin(), stream.begin() + 1500);
  Bytes tail(20000, 0x55);
  unsigned char back[4] = {};
  QX_TrailingElement in[] = {{1, 4, back}};
  Texture *partial = keep(QX_LoadTexture(write("cut.nxo", cut + tail).c_str(), 1, in));
  ASSERT_NE(partial, nullptr);
  EXPECT_NE(streamOf(partial), stream);
  EXPECT_EQ(back[0], 0);
  // A damaged header gives no texture.
  Bytes bad = stream;
  bad[3] = 'x';
  EXPECT_EQ(QX_LoadTexture(write("bad.nxo", bad).c_str(), 1, in), nullptr);
}

TEST_F(TextureFiles, AFileThatBeginsWithAByteOrderMarkIsReadAsTiff) {
  // An object stream behind the two bytes "II" or "MM" is never read as one,
  // and no elements are read.
  Texture *t = plain();
  for (const char *mark : {"II", "MM"}) {
    Bytes file = Bytes{static_cast<unsigned char>(mark[0]), static_cast<unsigned char>(mark[1])} +
                 streamOf(t) + Bytes(40, 1);
    unsigned char back[4] = {};
    QX_TrailingElement in[] = {{1, 4, back}};
    EXPECT_EQ(QX_LoadTexture(write("m.tif", file).c_str(), 1, in), nullptr) << mark;
    EXPECT_EQ(back[0], 0);
  }
}

} // namespace
} // namespace qx
