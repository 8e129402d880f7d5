// Whole textures through object streams: sizes and bytes of written streams,
// round trips, older versions and revisions, swapped streams, damaged streams
// and running out of memory.

#include "persist/nxo.h"

#include "persist/leak_check.h"
#include "persist/nxo_support.h"
#include "support/diag.h"

#include "qx32100.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace qx {
namespace {

// Stream offsets of a version-8 stream: the label, the layer count, the
// first list flag; with no layers, the record count of the bump layer's
// first host table.
constexpr size_t kLabelAt = 18;
constexpr size_t kLayerCountAt = 50;
constexpr size_t kListFlagAt = 52;
constexpr size_t kBumpTableAt = 406;

class NxoTexture : public LeakCheck {
protected:
  void TearDown() override {
    for (Texture *t : textures_) FreeTexture(t);
    textures_.clear();
    LeakCheck::TearDown();
  }
  // A texture released at the end of the test.
  Texture *keep(Texture *t) {
    if (t) textures_.push_back(t);
    return t;
  }
  Texture *make(int layers, int spans, bool tables) {
    Texture *t = keep(AllocTexture());
    EXPECT_NE(t, nullptr);
    fillTexture(t, layers, spans, tables);
    return t;
  }
  Texture *readBack(const Bytes &bytes, int16_t expect = 0) {
    Texture *t = nullptr;
    EXPECT_EQ(readTexture(bytes, &t), expect);
    return keep(t);
  }

private:
  std::vector<Texture *> textures_;
};

Bytes withBytes(Bytes b, size_t at, std::initializer_list<unsigned char> bytes) {
  std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
  return b;
}

Bytes cut(const Bytes &b, size_t n) {
  return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
}

TEST_F(NxoTexture, StreamSizes) {
  struct Case {
    int layers, spans;
    size_t bytes;
  };
  for (const Case &c : {Case{0, 1, 1110}, Case{1, 1, 2086}, Case{1, 3, 2246}, Case{2, 1, 3062},
                        Case{16, 2, 1110 + 16 * (2 + 894 + 160)}}) {
    SCOPED_TRACE(testing::Message() << c.layers << " layers of " << c.spans << " spans");
    Texture *t = make(c.layers, c.spans, false);
    EXPECT_EQ(writeTexture(t).size(), c.bytes);
  }
  // A new texture: one layer whose map has one span.
  Texture *fresh = keep(AllocTexture());
  EXPECT_EQ(writeTexture(fresh).size(), 2086u);
  // Every record of a host table adds 4 bytes.
  Texture *tables = make(2, 1, true);
  EXPECT_EQ(writeTexture(tables).size(), 3062u + 4 * (7 + 2 * 7));
}

TEST_F(NxoTexture, HeaderAndEmptyLayerList) {
  Texture *t = make(0, 1, false);
  const Bytes bytes = writeTexture(t);
  const Bytes head = {'N', 'X', 'O', 'V', 'A', 'R', 'D', 'E', 1, 2, 8, 0, 0, 0, 1, 0, 100, 0};
  ASSERT_EQ(bytes.size(), 1110u);
  EXPECT_EQ(cut(bytes, 18), head);
  EXPECT_EQ(std::memcmp(&bytes[kLabelAt], t->label, 32), 0);
  EXPECT_EQ(bytes[kLayerCountAt], 0);
  EXPECT_EQ(bytes[kListFlagAt], 0);
  EXPECT_EQ(bytes[kListFlagAt + 1], 0);
}

// The stream of a texture is exactly the sequence that the stored order
// gives, field by field, whatever the texture holds.
TEST_F(NxoTexture, StreamHoldsEveryFieldInItsOrder) {
  for (bool tables : {false, true}) {
    SCOPED_TRACE(tables ? "with host tables" : "without host tables");
    Texture *t = make(3, 2, tables);
    EXPECT_EQ(writeTexture(t), modelStream(*t));
  }
  Texture *fresh = keep(AllocTexture());
  EXPECT_EQ(writeTexture(fresh), modelStream(*fresh));
}

TEST_F(NxoTexture, RoundTripKeepsEveryStoredField) {
  Texture *t = make(2, 3, true);
  const Bytes bytes = writeTexture(t);
  Texture *back = nullptr;
  int32_t position = 0;
  ASSERT_EQ(readTexture(bytes, &back, &position), 0);
  keep(back);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(position, static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(writeTexture(back), bytes);

  // Texts whole, bytes after their terminators included; doubles bit for bit.
  EXPECT_EQ(std::memcmp(back->label, t->label, 32), 0);
  EXPECT_EQ(std::memcmp(back->name, t->name, 32), 0);
  EXPECT_EQ(std::memcmp(back->lightingName, t->lightingName, 32), 0);
  EXPECT_EQ(std::memcmp(back->bump.pictureFile, t->bump.pictureFile, 128), 0);
  EXPECT_EQ(std::memcmp(&back->bump.reserved, &t->bump.reserved, 8), 0);
  ASSERT_EQ(back->layerCount, 2);
  ASSERT_EQ(countLayers(back), 2);
  for (int16_t i = 0; i < 2; ++i) {
    const ColorLayer *a = GetLayer(t, i), *b = GetLayer(back, i);
    EXPECT_EQ(std::memcmp(a->name, b->name, 32), 0);
    EXPECT_EQ(std::memcmp(a->pictureFile, b->pictureFile, 128), 0);
    EXPECT_EQ(std::memcmp(a->hostText128B, b->hostText128B, 128), 0);
    EXPECT_EQ(std::memcmp(a->userValues, b->userValues, 5 * sizeof(double)), 0) << "NaN payloads";
    EXPECT_EQ(b->kind, a->kind);
    EXPECT_EQ(b->pictureMapping, a->pictureMapping);
    // The map span for span, in a table of growth step 8 and no spare room.
    ASSERT_EQ(VarTableCount(b->colorMap), 3u);
    EXPECT_EQ(b->colorMap->step, 8u);
    EXPECT_EQ(b->colorMap->capacity, 3u);
    EXPECT_EQ(std::memcmp(VarTableGet(b->colorMap, 0), VarTableGet(a->colorMap, 0),
                          3 * sizeof(ColorSpan)),
              0);
    ASSERT_EQ(VarTableCount(b->hostTableC), 3u);
    EXPECT_EQ(*VarTableAt<int32_t>(b->hostTableC, 0), INT32_MIN);
    // Transient fields are those of a zero-filled layer.
    EXPECT_EQ(b->hostHandle, 0);
    EXPECT_EQ(b->reserved5, 0);
    EXPECT_EQ(b->hostTransientA, nullptr);
  }
  ASSERT_EQ(VarTableCount(back->hostTable), 4u);
  EXPECT_EQ(*VarTableAt<int32_t>(back->hostTable, 3), 10);
  // Transient texture fields keep the values of a new texture.
  const SampleState zero{};
  EXPECT_EQ(std::memcmp(&back->sample, &zero, sizeof zero), 0);
  EXPECT_EQ(back->lightingReserved, 0);
}

TEST_F(NxoTexture, AbsentHostTablesComeBackEmpty) {
  Texture *t = make(1, 1, false);
  Texture *back = readBack(writeTexture(t));
  ASSERT_NE(back, nullptr);
  for (VarTable *table :
       {back->hostTable, back->bump.hostTableA, back->bump.hostTableB, back->layers->hostTableA,
        back->layers->hostTableB, back->layers->hostTableC, back->layers->hostTableD}) {
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(VarTableCount(table), 0u);
  }
}

// Version 6 has no bump picture file, picture mapping and their host data,
// and no layer picture mapping: those keep the values of a new texture or a
// zero-filled layer.
TEST_F(NxoTexture, Version6Stream) {
  Texture *none = make(0, 1, true);
  const Bytes v6 = modelStream(*none, 6);
  EXPECT_EQ(modelStream(*make(0, 1, false), 6).size(), 974u);
  Texture *back = readBack(v6);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->bump.pictureFile[0], 0);
  EXPECT_EQ(back->bump.pictureMapping, 0);
  EXPECT_EQ(back->bump.hostShortC, 0);
  EXPECT_EQ(back->bump.hostTableB, nullptr);
  EXPECT_EQ(modelStream(*back, 6), v6) << "every version-6 field is kept";

  Texture *one = make(1, 2, false);
  const Bytes layered = modelStream(*one, 6);
  EXPECT_EQ(layered.size(), 974u + 2 + 892 + 160);
  Texture *layer = readBack(layered);
  ASSERT_NE(layer, nullptr);
  ASSERT_EQ(layer->layerCount, 1);
  EXPECT_EQ(layer->layers->pictureMapping, 0);
  EXPECT_EQ(layer->layers->layerOption, 7);
  EXPECT_EQ(modelStream(*layer, 6), layered);
}

TEST_F(NxoTexture, Revision0HasNoCheckValue) {
  Texture *t = make(1, 2, true);
  const Bytes rev0 = modelStream(*t, 8, 0);
  EXPECT_EQ(rev0.size(), writeTexture(t).size() - 2);
  EXPECT_EQ(std::memcmp(&rev0[16], t->label, 32), 0) << "the body begins at offset 16";
  Texture *back = readBack(rev0);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(writeTexture(back), writeTexture(t));
}

TEST_F(NxoTexture, ByteOrderFlag) {
  Texture *t = make(2, 2, true);
  const Bytes plain = writeTexture(t);
  // Every number swapped, byte strings as they are, byte order 1.
  const Bytes swapped = modelStream(*t, 8, 1, true);
  ASSERT_EQ(swapped.size(), plain.size());
  ASSERT_NE(swapped, plain);
  Texture *back = readBack(swapped);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(writeTexture(back), plain);
  // Any other flag reads the numbers unchanged.
  for (unsigned char order : {0, 2, 3, 255}) {
    SCOPED_TRACE(int{order});
    Texture *same = readBack(withBytes(plain, 9, {order}));
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(writeTexture(same), plain);
  }
}

TEST_F(NxoTexture, HeaderChecks) {
  const Bytes good = writeTexture(make(1, 1, false));
  struct Case {
    size_t at;
    unsigned char value;
    int16_t result;
  };
  const Case cases[] = {{0, 'n', kNxoBadMagic},
                        {3, 0, kNxoBadMagic},
                        {6, 'd', kNxoBadMagic},
                        {7, 'X', 0},
                        {7, 0, 0},
                        {8, 2, kNxoBadRevision},
                        {8, 255, kNxoBadRevision}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "byte " << c.at << " = " << int{c.value});
    Texture *t = nullptr;
    EXPECT_EQ(readTexture(withBytes(good, c.at, {c.value}), &t), c.result);
    EXPECT_EQ(t != nullptr, c.result == 0) << "a texture only when the header and block pass";
    FreeTexture(t);
  }
}

TEST_F(NxoTexture, CheckValue99IsReported) {
  const Bytes bad = withBytes(writeTexture(make(0, 1, false)), 16, {99, 0});
  diagSwitches().debugger = 1;
  testing::internal::CaptureStderr();
  Texture *t = nullptr;
  int16_t result = readTexture(bad, &t);
  const std::string trace = testing::internal::GetCapturedStderr();
  diagSwitches().debugger = 0;
  EXPECT_EQ(result, kNxoCheckFailed);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(trace, "CheckPoint FAILURE Expected 100 Found 99\r\nReading Version 8 NXO file...\r\n");
}

// Every stream cut short fails: before the body without a texture, inside it
// with the texture as far as it was read, its layer count naming exactly the
// layers it has.
TEST_F(NxoTexture, EveryCutFails) {
  const Bytes full = writeTexture(make(2, 2, true));
  for (size_t n = 0; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    Texture *t = nullptr;
    int16_t result = readTexture(cut(full, n), &t);
    EXPECT_EQ(result, n < 7 ? kNxoBadMagic : QX_ERR_SHORT_READ);
    ASSERT_EQ(t != nullptr, n >= 18);
    if (t) {
      EXPECT_EQ(t->layerCount, countLayers(t));
      EXPECT_LE(t->layerCount, 2);
    }
    FreeTexture(t);
    if (HasFailure()) break;
  }
}

TEST_F(NxoTexture, LayerCountIsTheNumberOfLayersRead) {
  const Bytes two = writeTexture(make(2, 1, false));
  for (int16_t stored : {0, 1, 3, -1, 32767}) {
    SCOPED_TRACE(stored);
    Bytes bytes = two;
    std::memcpy(&bytes[kLayerCountAt], &stored, 2);
    Texture *t = readBack(bytes);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->layerCount, 2);
  }
}

// Record counts that the rest of the stream cannot fill fail with 5 before
// the table is made.
TEST_F(NxoTexture, HostTableCountsBeyondTheStream) {
  const Bytes good = writeTexture(make(0, 1, false));
  const size_t rest = good.size() - kBumpTableAt - 4; // bytes after the count
  int32_t textureBlocks = memoryStats().pointerSerial;
  FreeTexture(AllocTexture());
  textureBlocks = memoryStats().pointerSerial - textureBlocks;
  for (uint32_t count : {uint32_t(rest / 4 + 1), 65536u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    SCOPED_TRACE(count);
    Bytes bytes = good;
    std::memcpy(&bytes[kBumpTableAt], &count, 4);
    RamBytes ram(bytes);
    const int32_t serial = memoryStats().pointerSerial;
    Texture *t = nullptr;
    EXPECT_EQ(nxoReadTexture(ram.stream(), &t), QX_ERR_SHORT_READ);
    EXPECT_EQ(memoryStats().pointerSerial - serial, textureBlocks) << "only the new texture";
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->bump.hostTableA, nullptr);
    FreeTexture(t);
  }
  // A layer flag with less than a layer after it makes no layer.
  Bytes flag = cut(good, kListFlagAt);
  flag.insert(flag.end(), {1, 0});
  flag.insert(flag.end(), 893, 0);
  Texture *t = readBack(flag, QX_ERR_SHORT_READ);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->layers, nullptr);
  EXPECT_EQ(t->layerCount, 0);
}

// Tables of up to 65535 records are read; the count is 32 bits in the stream.
TEST_F(NxoTexture, LargestHostTable) {
  const Bytes good = writeTexture(make(0, 1, false));
  Bytes bytes = cut(good, kBumpTableAt);
  const uint32_t count = 65535;
  bytes.insert(bytes.end(), {0xFF, 0xFF, 0, 0});
  for (uint32_t i = 0; i < count; ++i) bytes.insert(bytes.end(), {1, 2, 3, 4});
  bytes.insert(bytes.end(), good.begin() + kBumpTableAt + 4, good.end());
  Texture *t = readBack(bytes);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(VarTableCount(t->bump.hostTableA), count);
  EXPECT_EQ(*VarTableAt<int32_t>(t->bump.hostTableA, count - 1), 0x04030201);
  EXPECT_EQ(writeTexture(t), bytes);
}

// A list longer than the layer count can hold keeps 32767 layers.
TEST_F(NxoTexture, MoreLayersThanTheCountHolds) {
  const Bytes one = writeTexture(make(1, 1, false));
  const size_t layerBytes = 2 + 894 + 80; // flag and layer
  Bytes bytes = cut(one, kListFlagAt);
  const auto layer = one.begin() + static_cast<std::ptrdiff_t>(kListFlagAt);
  bytes.reserve(one.size() + 32768 * layerBytes);
  for (int i = 0; i < 32768; ++i)
    bytes.insert(bytes.end(), layer, layer + static_cast<std::ptrdiff_t>(layerBytes));
  bytes.insert(bytes.end(), layer + static_cast<std::ptrdiff_t>(layerBytes), one.end());
  Texture *t = readBack(bytes);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->layerCount, 32767);
  EXPECT_EQ(countLayers(t), 32767);
}

TEST_F(NxoTexture, NullTextureIsNotWritten) {
  EXPECT_TRUE(writeTexture(nullptr, QX_ERR_NO_TEXTURE).empty());
}

TEST_F(NxoTexture, DiskFiles) {
  char name[] = "/tmp/qx_nxo_disk_XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  Texture *t = make(2, 2, true);
  const Bytes ram = writeTexture(t);
  Stream s{};
  ASSERT_EQ(streamOpen(&s, name, 1), 0);
  EXPECT_EQ(nxoWriteTexture(&s, t), 0);
  streamClose(&s);

  ASSERT_EQ(streamOpen(&s, name, 0), 0);
  Texture *back = nullptr;
  EXPECT_EQ(nxoReadTexture(&s, &back), 0);
  EXPECT_EQ(streamTell(&s), static_cast<int32_t>(ram.size()));
  streamClose(&s);
  keep(back);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(writeTexture(back), ram);

  // A table count beyond the file's end, and a file cut inside the body.
  for (const Bytes &damaged :
       {withBytes(writeTexture(make(0, 1, false)), kBumpTableAt, {0, 1, 0, 0}), cut(ram, 1500)}) {
    FILE *f = std::fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(damaged.data(), 1, damaged.size(), f);
    std::fclose(f);
    ASSERT_EQ(streamOpen(&s, name, 0), 0);
    Texture *partial = nullptr;
    EXPECT_EQ(nxoReadTexture(&s, &partial), QX_ERR_SHORT_READ);
    streamClose(&s);
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->layerCount, countLayers(partial));
    FreeTexture(partial);
  }
  std::remove(name);
}

TEST_F(NxoTexture, ReadOutOfMemoryAtEveryAllocation) {
  const Bytes bytes = writeTexture(make(2, 2, true));
  int failing = 0;
  for (int32_t n = 1;; ++n) {
    SCOPED_TRACE(n);
    RamBytes ram(bytes);
    const int32_t blocks = memoryStats().pointerCount;
    Texture *t = nullptr;
    memFailAfter(n);
    int16_t result = nxoReadTexture(ram.stream(), &t);
    const bool failed = memFailures() > 0;
    memFailAfter(0);
    if (t) {
      EXPECT_EQ(t->layerCount, countLayers(t));
      if (result == 0) {
        EXPECT_EQ(writeTexture(t), bytes);
      }
    }
    FreeTexture(t);
    EXPECT_EQ(memoryStats().pointerCount, blocks) << "nothing leaked";
    if (!failed) {
      EXPECT_EQ(result, 0);
      break;
    }
    // The default layer of the new texture is released anyway, so its
    // allocations may fail without harm.
    EXPECT_TRUE(result == 0 || result == QX_ERR_NO_MEMORY) << result;
    if (result == QX_ERR_NO_MEMORY) ++failing;
    if (n == 1) {
      EXPECT_EQ(t, nullptr);
    }
    if (HasFailure()) break;
  }
  // Layers and their maps and host tables, and the texture's three tables.
  EXPECT_GE(failing, 1 + 3 + 2 * 6);
}

TEST_F(NxoTexture, WriteWithoutMemoryToGrowTheRamFile) {
  Texture *t = make(16, 2, true);
  const Bytes bytes = writeTexture(t);
  ASSERT_GT(bytes.size(), 2u * 8192) << "the RAM file grows several times";
  int failing = 0;
  for (int32_t n = 1;; ++n) {
    SCOPED_TRACE(n);
    RamBytes ram;
    memFailAfter(n);
    int16_t result = nxoWriteTexture(ram.stream(), t);
    const bool failed = memFailures() > 0;
    memFailAfter(0);
    if (!failed) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(ram.bytes(), bytes);
      break;
    }
    ++failing;
    EXPECT_TRUE(result == QX_ERR_SHORT_READ || result == QX_ERR_INCOMPLETE) << result;
  }
  EXPECT_GE(failing, 2);
}

} // namespace
} // namespace qx
