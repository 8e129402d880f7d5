// Textures read out of TIFF files through QX_LoadTexture: both byte orders,
// the tag in any directory, files without a usable tag or with too little
// data, the opaque colour maps of a loaded texture, and memory failures.

#include "persist/tiff.h"

#include "colormap/colormap.h"
#include "persist/storage_fixture.h"
#include "persist/tiff_writer.h"

#include <cstring>

namespace qx {
namespace {

using test::TiffField;
using test::TiffWriter;

// A texture whose maps have see-through pins: two layers, the first with a
// map of three spans.
Texture *seeThrough(Texture *t) {
  ColorLayer *l = t->layers;
  Rgba a{0.2, 0.4, 0.6, 0.5};
  colorMapInsertPin(&l->colorMap, 0.3, a, a);
  Rgba b{0.9, 0.1, 0.1, 0.25};
  Rgba c{0.1, 0.9, 0.1, 0.75};
  colorMapInsertPin(&l->colorMap, 0.6, b, c);
  for (uint32_t i = 0; i < VarTableCount(l->colorMap); ++i) {
    VarTableAt<ColorSpan>(l->colorMap, i)->leftColor.a = 0.125 * (i + 1);
    VarTableAt<ColorSpan>(l->colorMap, i)->rightColor.a = 0.0625 * (i + 1);
  }
  AddLayer(t);
  VarTableAt<ColorSpan>(GetLayer(t, 1)->colorMap, 0)->leftColor.a = 0.5;
  VarTableAt<ColorSpan>(GetLayer(t, 1)->colorMap, 0)->rightColor.a = 0.5;
  return t;
}

// What a TIFF load makes of the texture: every pin from 1 on opaque on both
// sides, pin 0 keeping its own.
Bytes opaqueStreamOf(const Bytes &stream) {
  Texture *t = nullptr;
  readTexture(stream, &t);
  for (ColorLayer *l = t->layers; l; l = l->next) {
    for (uint32_t i = 0; i < VarTableCount(l->colorMap); ++i) {
      ColorSpan *s = VarTableAt<ColorSpan>(l->colorMap, i);
      s->rightColor.a = 1.0;
      if (i > 0) s->leftColor.a = 1.0;
    }
  }
  Bytes out = writeTexture(t);
  FreeTexture(t);
  return out;
}

// A TIFF with one image directory, and the texture stream in a second one
// when the tag is not in the first.
Bytes tiffOf(const Bytes &stream, bool big, bool tagFirst = true, uint16_t type = 1,
             uint32_t count = 0) {
  TiffWriter w(big);
  uint32_t n = count ? count : static_cast<uint32_t>(stream.size());
  TiffField tag{kTextureTag, type, n, stream};
  std::vector<TiffField> image = {{256, 3, 1, w.shorts({64})}, {257, 3, 1, w.shorts({64})}};
  if (tagFirst) {
    image.push_back(tag);
    return w.file({image});
  }
  return w.file({image, {{300, 4, 1, w.longs({1})}, tag}});
}

class TiffTexture : public Storage {
protected:
  Texture *load(const Bytes &file, int16_t count = 0, QX_TrailingElement *elements = nullptr) {
    return keep(QX_LoadTexture(write("t.tif", file).c_str(), count, elements));
  }
};

TEST_F(TiffTexture, LoadsFromBothByteOrdersAndAnyDirectory) {
  Bytes stream = streamOf(seeThrough(rich()));
  Bytes expected = opaqueStreamOf(stream);
  ASSERT_NE(expected, stream);
  for (bool big : {false, true}) {
    for (bool first : {true, false}) {
      SCOPED_TRACE(::testing::Message() << (big ? "MM" : "II") << (first ? " first" : " second"));
      Texture *t = load(tiffOf(stream, big, first));
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(streamOf(t), expected);
    }
  }
}

TEST_F(TiffTexture, PinsFromOneOnAreOpaqueAndPinZeroKeepsItsOwn) {
  Texture *source = seeThrough(plain());
  Texture *t = load(tiffOf(streamOf(source), false));
  ASSERT_NE(t, nullptr);
  for (int16_t layer = 0; layer < t->layerCount; ++layer) {
    SCOPED_TRACE(layer);
    double right0 = 0;
    double sourceRight0 = 0;
    QX_GetAttr(t, layer, 0, QX_ATTR_PIN_TRANSPARENCY_RIGHT, &right0);
    QX_GetAttr(source, layer, 0, QX_ATTR_PIN_TRANSPARENCY_RIGHT, &sourceRight0);
    EXPECT_EQ(right0, sourceRight0);
    EXPECT_NE(right0, 1.0);
    int16_t pins = 0;
    for (int16_t k = 1;; ++k) {
      double left = 0, right = 0;
      if (QX_GetAttr(t, layer, k, QX_ATTR_PIN_TRANSPARENCY_LEFT, &left) == 0) break;
      QX_GetAttr(t, layer, k, QX_ATTR_PIN_TRANSPARENCY_RIGHT, &right);
      EXPECT_EQ(left, 1.0) << k;
      EXPECT_EQ(right, 1.0) << k;
      ++pins;
    }
    EXPECT_EQ(pins, static_cast<int16_t>(VarTableCount(GetLayer(t, layer)->colorMap)));
  }
}

TEST_F(TiffTexture, ATagOfWiderValuesCountsBytesByItsType) {
  Bytes stream = streamOf(plain());
  ASSERT_EQ(stream.size() % 8, 6u); // 2086 bytes
  // SHORT, LONG and RATIONAL counts cover the stream and a few bytes after it.
  for (uint16_t type : {3, 4, 5}) {
    uint32_t size = static_cast<uint32_t>(tiffTypeSize(type));
    Bytes padded = stream;
    padded.resize((stream.size() + size - 1) / size * size, 0);
    Texture *t =
        load(tiffOf(padded, false, true, type, static_cast<uint32_t>(padded.size()) / size));
    ASSERT_NE(t, nullptr) << type;
    EXPECT_EQ(streamOf(t), opaqueStreamOf(stream));
  }
}

TEST_F(TiffTexture, FilesThatYieldNoTexture) {
  Bytes stream = streamOf(plain());
  TiffWriter w(false);
  Bytes noTag = w.file({{{256, 3, 1, w.shorts({64})}}});
  Bytes magic43 = w.file({{{kTextureTag, 1, static_cast<uint32_t>(stream.size()), stream}}}, 0, 43);
  Bytes short1 = tiffOf(stream, false, true, 1, static_cast<uint32_t>(stream.size()) + 5000);
  Bytes shortBig = tiffOf(stream, true, true, 5, 0x20000000);
  Bytes huge = tiffOf(stream, false, true, 5, 0xFFFFFFFF);
  Bytes undefinedType = tiffOf(stream, false, true, 7);
  Bytes unknownType = tiffOf(stream, true, false, 0xFFFF);
  Bytes notAStream = tiffOf(Bytes(3000, 'N'), false);
  Bytes offsetPast = w.file({{{kTextureTag, 1, 100, Bytes(100, 0)}}});
  w.set(offsetPast, 8 + 100 + 2 + 8, 0xFFFFFF00u);
  Bytes notTiff = Bytes{'I', 'I'} + stream;
  struct Case {
    const char *what;
    const Bytes &file;
  } cases[] = {
      {"no tag", noTag},
      {"magic 43", magic43},
      {"data shorter than the count", short1},
      {"data far shorter than the count", shortBig},
      {"count of 2^32 - 1 RATIONALs", huge},
      {"UNDEFINED tag", undefinedType},
      {"tag of an unknown type", unknownType},
      {"data not an object stream", notAStream},
      {"data offset past the file", offsetPast},
      {"not a TIFF file at all", notTiff},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Nothing is taken for the data of a tag that the file cannot hold.
    int32_t handles = memoryStats().handleStamp;
    EXPECT_EQ(load(c.file), nullptr);
    if (&c.file != &notAStream) {
      EXPECT_EQ(memoryStats().handleStamp, handles);
    }
  }
}

TEST_F(TiffTexture, ABodyCutShortGivesTheTextureAsFarAsItWasRead) {
  Bytes stream = streamOf(rich());
  Bytes cut(stream.begin(), stream.begin() + 1500);
  Texture *t = load(tiffOf(cut, true));
  ASSERT_NE(t, nullptr);
  EXPECT_GE(t->layerCount, 1);
}

TEST_F(TiffTexture, ElementsAreNotRead) {
  Bytes file = tiffOf(streamOf(plain()), false) + Bytes(50000, 3);
  unsigned char back[4] = {};
  QX_TrailingElement in[] = {{1, 4, back}};
  ASSERT_NE(load(file, 1, in), nullptr);
  EXPECT_EQ(back[0], 0);
}

TEST_F(TiffTexture, OutOfMemoryAtEveryAllocation) {
  Bytes stream = streamOf(seeThrough(rich()));
  Bytes expected = opaqueStreamOf(stream);
  std::string p = write("m.tif", tiffOf(stream, true, false));
  for (int32_t n = 1;; ++n) {
    SCOPED_TRACE(n);
    int32_t blocks = memoryStats().pointerCount;
    int32_t handles = memoryStats().handleCount;
    memFailAfter(n);
    Texture *t = QX_LoadTexture(p.c_str(), 0, nullptr);
    bool failed = memFailures() > 0;
    memFailAfter(0);
    if (!failed) {
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(streamOf(t), expected);
    } else if (n <= 4) {
      // The reader and its table, the RAM file and its block.
      EXPECT_EQ(t, nullptr);
    }
    QX_FreeTexture(t);
    EXPECT_EQ(memoryStats().pointerCount, blocks);
    EXPECT_EQ(memoryStats().handleCount, handles);
    if (!failed || HasFailure()) break;
  }
}

} // namespace
} // namespace qx
