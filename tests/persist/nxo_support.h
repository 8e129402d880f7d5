// Helpers of the object-stream tests: RAM streams over byte vectors, textures
// with a distinct value in every field, and an independent model of the
// stream that a texture gives, built field by field in the stored order.
#pragma once

#include "colormap/colormap.h"
#include "frame/texture.h"
#include "persist/nxo.h"
#include "persist/stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qx {

using Bytes = std::vector<unsigned char>;

// A RAM file holding the given bytes, with a stream open on it at the start.
class RamBytes {
public:
  explicit RamBytes(const Bytes &bytes = {}) {
    file_ = ramFileNew(0);
    EXPECT_NE(file_, nullptr);
    if (!bytes.empty()) {
      EXPECT_EQ(ramFileWrite(file_, bytes.data(), static_cast<int32_t>(bytes.size())), 0);
    }
    EXPECT_EQ(streamOpen(&stream_, ramFileName(file_), 0), 0);
  }
  ~RamBytes() {
    streamClose(&stream_);
    ramFileFree(file_);
  }
  RamBytes(const RamBytes &) = delete;
  RamBytes &operator=(const RamBytes &) = delete;

  Stream *stream() { return &stream_; }
  RamFile *file() { return file_; }
  Bytes bytes() const { return Bytes(file_->data, file_->data + file_->length); }

private:
  RamFile *file_ = nullptr;
  Stream stream_{};
};

inline Bytes writeTexture(const Texture *texture, int16_t expect = 0) {
  RamBytes ram;
  EXPECT_EQ(nxoWriteTexture(ram.stream(), texture), expect);
  return ram.bytes();
}

// Reads a texture from bytes; *position receives where the stream stopped.
inline int16_t readTexture(const Bytes &bytes, Texture **out, int32_t *position = nullptr) {
  RamBytes ram(bytes);
  int16_t result = nxoReadTexture(ram.stream(), out);
  if (position) *position = streamTell(ram.stream());
  return result;
}

inline int32_t countLayers(const Texture *t) {
  int32_t n = 0;
  for (const ColorLayer *l = t->layers; l; l = l->next) ++n;
  return n;
}

// ---- textures with every field set ---------------------------------------

// Fills a text field to its last byte: a text, its terminator, then bytes
// that only survive when the whole field is stored.
inline void fillText(char *field, size_t size, unsigned seed) {
  for (size_t i = 0; i < size; ++i) field[i] = static_cast<char>(0x41 + (seed + i * 7) % 50);
  field[size / 3] = '\0';
  field[size - 1] = static_cast<char>(0xF0 + seed % 15);
}

// A double with a given bit pattern (NaNs with payloads included).
inline double bitsDouble(uint64_t bits) {
  return std::bit_cast<double>(bits);
}

inline double seedDouble(unsigned seed, unsigned k) {
  return 1.0 + seed * 0.125 + k * 1.0 / 1024.0;
}

inline VarTable *hostTable(std::initializer_list<int32_t> values) {
  VarTable *table = VarTableNew(4, static_cast<uint32_t>(values.size()), 1);
  EXPECT_NE(table, nullptr);
  for (int32_t v : values) *static_cast<int32_t *>(VarTableAppend(&table, 1)) = v;
  return table;
}

inline void setDoubles(double *first, int n, unsigned seed) {
  for (int k = 0; k < n; ++k) first[k] = seedDouble(seed, static_cast<unsigned>(k));
}

// A colour map of n spans with distinct values.
inline ColorMap *spanMap(int n, unsigned seed) {
  ColorMap *map = VarTableNew(sizeof(ColorSpan), static_cast<uint32_t>(n), 1);
  EXPECT_NE(map, nullptr);
  for (int i = 0; i < n; ++i) {
    auto *s = static_cast<ColorSpan *>(VarTableAppend(&map, 1));
    setDoubles(&s->leftLocation, 10, seed * 31 + static_cast<unsigned>(i));
  }
  return map;
}

// Sets every field of a layer that the stream carries, and its transient
// fields, to values that differ from every default. With tables, the four
// host tables hold records; else they stay absent.
inline void fillLayer(ColorLayer *l, unsigned seed, int spans, bool tables) {
  fillText(l->name, sizeof l->name, seed);
  l->kind = static_cast<int16_t>(3 + seed);
  l->transferMode = -2;
  l->reserved1 = 0x7A7B;
  if (l->colorMap) colorMapFree(l->colorMap);
  l->colorMap = spanMap(spans, seed);
  l->autoColorMode = 5;
  l->reserved2 = -31000;
  l->autoColorFlag = 1;
  setDoubles(&l->foreColor.r, 17, seed + 1);
  l->variation = 9;
  setDoubles(&l->magnification, 7, seed + 2);
  l->washType = 4;
  l->reserved3 = 0x1234;
  fillText(l->pictureFile, sizeof l->pictureFile, seed + 3);
  l->pictureMapping = 3;
  l->layerOption = 7;
  fillText(l->hostText64A, 64, seed + 4);
  l->hostShortA[0] = 11, l->hostShortA[1] = 12, l->hostShortA[2] = 13;
  fillText(l->hostText64B, 64, seed + 5);
  l->hostShortB = 14;
  fillText(l->hostText128A, 128, seed + 6);
  l->hostShortC = 15;
  fillText(l->hostText64C, 64, seed + 7);
  l->hostShortD = 16;
  fillText(l->hostText128B, 128, seed + 8);
  if (tables) {
    l->hostTableA = hostTable({1, -2});
    l->hostTableB = hostTable({3});
    l->hostTableC = hostTable({INT32_MIN, INT32_MAX, 0});
    l->hostTableD = hostTable({0x01020304});
  }
  setDoubles(l->userValues, 5, seed + 9);
  l->userValues[1] = bitsDouble(0x7FF8'0000'0000'BEEFull); // a NaN with a payload
  l->reserved4 = bitsDouble(0xFFF0'0000'0000'0001ull);     // a signalling NaN
  l->hostHandle = 77;                                      // transient
  l->reserved5 = 0x5555;                                   // transient
}

inline void fillTexture(Texture *t, int layers, int spans, bool tables) {
  ClearLayers(t);
  for (int i = 0; i < layers; ++i)
    fillLayer(AddLayer(t), 10u * static_cast<unsigned>(i), spans, tables);
  fillText(t->label, 32, 100);
  t->sample.width = 640; // transient, as the rest of the sample block
  t->sample.stepX = 0.5;
  t->sample.bevelRect[2] = 9;
  BumpLayer &b = t->bump;
  fillText(b.name, 32, 101);
  b.kind = 6;
  setDoubles(&b.rotation.x, 15, 102);
  b.hostShortA[0] = -5, b.hostShortA[1] = 6;
  fillText(b.hostText64, 64, 103);
  b.hostShortB = 7;
  fillText(b.hostText128, 128, 104);
  b.hostShortC = 8;
  fillText(b.pictureFile, 128, 105);
  b.pictureMapping = 2;
  setDoubles(b.userValues, 5, 106);
  b.reserved = bitsDouble(0x8000'0000'0000'0000ull); // negative zero
  if (tables) {
    b.hostTableA = hostTable({42});
    b.hostTableB = hostTable({-42, 43});
    t->hostTable = hostTable({7, 8, 9, 10});
  }
  for (int i = 0; i < 3; ++i) {
    t->lights[i].state = static_cast<int16_t>(i % 2);
    t->lights[i].type = static_cast<int16_t>(i + 2);
    setDoubles(&t->lights[i].location.x, 11, 110u + static_cast<unsigned>(i));
  }
  t->ambient = 0.3, t->roughness = 0.6, t->dullness = 0.1, t->metallicity = 0.9;
  t->lightingReserved = 99; // transient
  t->geometryType = 3;
  t->bevelWidth = 0.2;
  t->hostShortA = 21;
  fillText(t->name, 32, 120);
  fillText(t->lightingName, 32, 121);
  t->hostShortB = 22;
  fillText(t->hostText128, 128, 122);
  t->textureOption = 5;
  t->layerViewMode = 2;
  t->currentLayerIndex = -1;
}

// ---- the model of the stream ----------------------------------------------

// Appends numbers in the order of the stored texture: little-endian, or with
// every number byte-swapped.
class StreamModel {
public:
  StreamModel(uint16_t version, bool swapped) : version_(version), swapped_(swapped) {}

  void raw(const void *p, size_t n) {
    auto *b = static_cast<const unsigned char *>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  template <typename T> void number(T v) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof b);
    if (swapped_) std::reverse(b, b + sizeof b);
    raw(b, sizeof b);
  }
  void i16(int16_t v) { number(v); }
  void i16s(const int16_t *v, int n) {
    for (int i = 0; i < n; ++i) number(v[i]);
  }
  void f64s(const double *v, int n) {
    for (int i = 0; i < n; ++i) number(v[i]);
  }
  void table(const VarTable *t) {
    uint32_t n = VarTableCount(t);
    number(n);
    for (uint32_t i = 0; i < n; ++i)
      number(*static_cast<const int32_t *>(VarTableGet(const_cast<VarTable *>(t), i)));
  }
  bool since7() const { return version_ >= 7; }

  // Header, version block (check value from revision 1 on).
  void head(unsigned char revision, unsigned char byteOrder) {
    raw(kNxoMagic, 8);
    bytes_.push_back(revision);
    bytes_.push_back(byteOrder);
    number(version_);
    number(uint16_t{0});
    number(uint16_t{1});
    if (revision >= 1) number(uint16_t{100});
  }

  void layer(const ColorLayer &l) {
    raw(l.name, 32);
    i16s(&l.kind, 3);
    uint32_t spans = VarTableCount(l.colorMap);
    number(spans);
    for (uint32_t i = 0; i < spans; ++i)
      f64s(&static_cast<const ColorSpan *>(VarTableGet(l.colorMap, i))->leftLocation, 10);
    i16s(&l.autoColorMode, 3);
    f64s(&l.foreColor.r, 17);
    i16(l.variation);
    f64s(&l.magnification, 7);
    i16s(&l.washType, 2);
    raw(l.pictureFile, 128);
    table(l.hostTableA);
    if (since7()) i16(l.pictureMapping);
    i16(l.layerOption);
    raw(l.hostText64A, 64);
    i16s(l.hostShortA, 3);
    raw(l.hostText64B, 64);
    i16(l.hostShortB);
    raw(l.hostText128A, 128);
    table(l.hostTableB);
    table(l.hostTableC);
    i16(l.hostShortC);
    raw(l.hostText64C, 64);
    i16(l.hostShortD);
    raw(l.hostText128B, 128);
    table(l.hostTableD);
    f64s(l.userValues, 5);
  }

  void body(const Texture &t) {
    raw(t.label, 32);
    i16(t.layerCount);
    for (const ColorLayer *l = t.layers; l; l = l->next) {
      i16(1);
      layer(*l);
    }
    i16(0);
    const BumpLayer &b = t.bump;
    raw(b.name, 32);
    i16(b.kind);
    f64s(&b.rotation.x, 15);
    i16s(b.hostShortA, 2);
    raw(b.hostText64, 64);
    i16(b.hostShortB);
    raw(b.hostText128, 128);
    table(b.hostTableA);
    if (since7()) {
      i16(b.hostShortC);
      raw(b.pictureFile, 128);
      table(b.hostTableB);
      i16(b.pictureMapping);
    }
    f64s(b.userValues, 5);
    for (int i = 0; i < 3; ++i) {
      i16s(&t.lights[i].state, 2);
      f64s(&t.lights[i].location.x, 11);
    }
    f64s(&t.ambient, 4);
    i16(t.geometryType);
    f64s(&t.bevelWidth, 1);
    i16(t.hostShortA);
    raw(t.name, 32);
    raw(t.lightingName, 32);
    i16(t.hostShortB);
    raw(t.hostText128, 128);
    table(t.hostTable);
    i16s(&t.textureOption, 3);
  }

  const Bytes &bytes() const { return bytes_; }

private:
  uint16_t version_;
  bool swapped_;
  Bytes bytes_;
};

// The whole stream of a texture as the model gives it.
inline Bytes modelStream(const Texture &t, uint16_t version = 8, unsigned char revision = 1,
                         bool swapped = false) {
  StreamModel m(version, swapped);
  m.head(revision, swapped ? 1 : 2);
  m.body(t);
  return m.bytes();
}

} // namespace qx
