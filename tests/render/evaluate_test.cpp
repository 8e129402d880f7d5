// Colour of one sample: the order of the layers, view modes, what each kind
// of layer contributes, the layer caches, and what an evaluation does with a
// texture that is not (or no longer) prepared as it is.

#include "render/evaluate.h"

#include "colormap/colormap.h"
#include "library_setup.h"
#include "memory_balance.h"
#include "render/caches.h"
#include "render/composite.h"
#include "render/lighting.h"
#include "render/prepare.h"

#include "qx32100.h"

#include <gtest/gtest.h>

#include <string>

namespace qx {
namespace {

constexpr double kByte = 0.00392156862745098;
constexpr int16_t kColumn = 2, kRow = 3;

// A prepared texture of `layers` layers over an 8 x 8 map with a cache slot
// per layer, lights off, the sample at (2, 3). Layers get their colours from
// clean cache slots, so no shader takes part.
class Evaluate : public MemoryBalance {
protected:
  void SetUp() override {
    MemoryBalance::SetUp();
    texture_ = QX_AllocTexture();
    map_ = QX_AllocPixMap(8, 8);
    ASSERT_NE(texture_, nullptr);
    ASSERT_NE(map_, nullptr);
    for (Light &l : texture_->lights) l.state = kLightOff;
  }
  void TearDown() override {
    QX_RenderCleanup(texture_);
    QX_FreeTexture(texture_);
    QX_FreePixMap(map_);
    MemoryBalance::TearDown();
  }
  void prepare(int16_t layers) {
    while (texture_->layerCount < layers) QX_AddColorLayer(texture_);
    ASSERT_EQ(QX_AllocCaches(map_, layers), 1);
    QX_RenderPrepare(texture_, map_);
    setupWindow(texture_, 8, 8, 1);
    texture_->sample.column = kColumn;
    texture_->sample.row = kRow;
  }
  // Layer i shows colour c (each channel a multiple of 1/255) from its clean
  // cache slot and composites it by mode.
  void cachedLayer(int16_t i, int16_t mode, const Rgba &c) {
    ColorLayer *layer = GetLayer(texture_, i);
    layer->kind = kColorClouds; // a shader that the clean slot stands in for
    layer->transferMode = mode;
    cacheWrite(map_, i, kColumn, kRow, c);
    map_->dirty[i] = 0;
    map_->useCaches = 1;
  }
  Rgba colour(Rgba in) {
    QX_Rgba c{in.r, in.g, in.b, in.a};
    EXPECT_EQ(QX_GetTextureColor(texture_, -3.0, -1.0, 1.477, 0, 0, 1, 0.25, 0.375, &c), 0);
    return Rgba{c.r, c.g, c.b, c.a};
  }
  RenderState *state() { return texture_->sample.renderState; }

  Texture *texture_ = nullptr;
  PixMap *map_ = nullptr;
};

void expectColour(const Rgba &got, const Rgba &want, const std::string &what) {
  EXPECT_NEAR(got.r, want.r, 1e-12) << what;
  EXPECT_NEAR(got.g, want.g, 1e-12) << what;
  EXPECT_NEAR(got.b, want.b, 1e-12) << what;
  EXPECT_NEAR(got.a, want.a, 1e-12) << what;
}

TEST_F(Evaluate, LastLayerFirstSoThatLayerZeroLiesOnTop) {
  prepare(2);
  cachedLayer(1, kTransferReplace, {1, 0, 0, 1});
  cachedLayer(0, kTransferAdd, {0, 102 * kByte, 0, 1});
  // Red replaces the background, then layer 0 adds green to it; the other
  // order would leave plain red.
  expectColour(colour({0, 0, 1, 1}), {1, 0.4, 0, 1}, "two layers");
}

TEST_F(Evaluate, ViewModesChooseLayersAndLighting) {
  prepare(3);
  cachedLayer(0, kTransferAdd, {51 * kByte, 0, 0, 1});
  cachedLayer(1, kTransferAdd, {0, 51 * kByte, 0, 1});
  cachedLayer(2, kTransferAdd, {0, 0, 51 * kByte, 1});
  struct Case {
    int16_t viewMode, current;
    bool layer0, layer1, layer2, lit;
  } cases[] = {
      {0, 0, true, true, true, true},     {0, 2, true, true, true, true},
      {1, 1, false, true, true, false},   {1, 0, true, true, true, false},
      {1, -1, true, true, true, true},    {2, 1, false, true, false, false},
      {2, -1, false, false, false, true}, {2, 5, false, false, false, false},
  };
  for (bool lightOn : {false, true}) {
    texture_->lights[1].state = lightOn ? 1 : 0;
    for (const Case &c : cases) {
      texture_->layerViewMode = c.viewMode;
      texture_->currentLayerIndex = c.current;
      std::string what = "view mode " + std::to_string(c.viewMode) + ", current " +
                         std::to_string(c.current) + (lightOn ? ", a light on" : "");
      Rgba got = colour({0, 0, 0, 1});
      if (lightOn && c.lit) {
        // The lighting step ends with alpha 0.
        EXPECT_EQ(got.a, 0.0) << what;
        continue;
      }
      expectColour(got, {c.layer0 ? 0.2 : 0, c.layer1 ? 0.2 : 0, c.layer2 ? 0.2 : 0, 1}, what);
    }
  }
}

TEST_F(Evaluate, LayersThatTakeNoPartLeaveColourAndSlotAlone) {
  prepare(1);
  struct Case {
    const char *what;
    int16_t kind, mode;
  } cases[] = {{"transfer mode -1", 0, -1},
               {"transfer mode -300", 10, -300},
               {"kind Filter", 11, 0},
               {"kind Layer Off", 13, 0}};
  map_->useCaches = 1;
  for (const Case &c : cases) {
    ColorLayer *layer = GetLayer(texture_, 0);
    layer->kind = c.kind;
    layer->transferMode = c.mode;
    const Rgba marker{51 * kByte, 102 * kByte, 153 * kByte, 204 * kByte};
    cacheWrite(map_, 0, kColumn, kRow, marker);
    map_->dirty[0] = 1;
    expectColour(colour({0.25, 0.5, 0.75, 1}), {0.25, 0.5, 0.75, 1}, c.what);
    expectColour(cacheRead(map_, 0, kColumn, kRow), marker, std::string(c.what) + ": slot");
  }
  // A layer that takes part writes its dirty slot: kind None, opaque black.
  GetLayer(texture_, 0)->kind = kColorNone;
  GetLayer(texture_, 0)->transferMode = kTransferAdd;
  colour({0.25, 0.5, 0.75, 1});
  expectColour(cacheRead(map_, 0, kColumn, kRow), ClearColor, "None: slot");
}

TEST_F(Evaluate, KindsWithoutColourPaintOpaqueBlack) {
  prepare(1);
  ColorLayer *layer = GetLayer(texture_, 0);
  for (int16_t kind : {0, 12, 14, -4}) {
    layer->kind = kind;
    layer->transferMode = kTransferReplace;
    std::string what = "kind " + std::to_string(kind);
    expectColour(colour({1, 1, 1, 0.5}), {0, 0, 0, 1}, what + ", replace");
    layer->transferMode = kTransferAdd;
    expectColour(colour({0.5, 0.25, 1, 0.5}), {0.5, 0.25, 1, 0.5}, what + ", add");
  }
}

TEST_F(Evaluate, ImageMapReadsItsPictureAtTheStripRow) {
  GetLayer(texture_, 0)->kind = kColorImageMap;
  prepare(1);
  PixMap *picture = state()->pictures[0];
  ASSERT_NE(picture, nullptr);
  setPixel(picture, kColumn, kRow, 51 * kByte, 102 * kByte, 153 * kByte);
  setPixel(picture, kColumn, kRow - 2, 204 * kByte, 0, 51 * kByte);
  map_->useCaches = 0;
  expectColour(colour({1, 1, 1, 0.25}), {0.2, 0.4, 0.6, 1}, "picture row 3");
  state()->stripTop = 2;
  expectColour(colour({1, 1, 1, 0.25}), {0.8, 0, 0.2, 1}, "strip from row 2");
  state()->stripTop = 0;

  // Without its picture map the layer paints opaque black.
  PixMap *kept = picture;
  state()->pictures[0] = nullptr;
  expectColour(colour({1, 1, 1, 0.25}), {0, 0, 0, 1}, "no picture");
  state()->pictures[0] = kept;
}

TEST_F(Evaluate, CleanSlotsAreReadAndDirtySlotsWritten) {
  GetLayer(texture_, 0)->kind = kColorImageMap;
  prepare(1);
  setPixel(state()->pictures[0], kColumn, kRow, 51 * kByte, 102 * kByte, 153 * kByte);
  map_->useCaches = 1;
  expectColour(colour({0, 0, 0, 1}), {0.2, 0.4, 0.6, 1}, "dirty slot: shaded");
  expectColour(cacheRead(map_, 0, kColumn, kRow), {0.2, 0.4, 0.6, 1}, "dirty slot written");

  // A clean slot stands in for the layer, alpha and all.
  cacheWrite(map_, 0, kColumn, kRow, Rgba{1, 1, 1, 127 * kByte});
  map_->dirty[0] = 0;
  expectColour(colour({0, 0, 0, 1}), {127 * kByte, 127 * kByte, 127 * kByte, 127 * kByte},
               "clean slot at half opacity");
  // With caching off the picture is shaded again and the slot not written.
  map_->useCaches = 0;
  map_->dirty[0] = 1;
  expectColour(colour({0, 0, 0, 1}), {0.2, 0.4, 0.6, 1}, "caching off");
  EXPECT_EQ(cacheRead(map_, 0, kColumn, kRow).r, 1.0);
}

TEST_F(Evaluate, SolidColorBecomesAGradientWashForGood) {
  prepare(1);
  ColorLayer *layer = GetLayer(texture_, 0);
  layer->foreColor = {0.2, 0.4, 0.6, 1};
  map_->useCaches = 0;
  Rgba first = colour({0, 0, 0, 1});
  EXPECT_EQ(layer->kind, kColorGradientWash);
  EXPECT_EQ(layer->washType, -1);
  Rgba left{}, right{};
  ASSERT_NE(colorMapEnumPin(layer->colorMap, 0, nullptr, &left, &right), kPinNone);
  expectColour(left, {0.2, 0.4, 0.6, 1}, "pin 0 left");
  expectColour(right, {0.2, 0.4, 0.6, 1}, "pin 0 right");
  expectColour(first, {0.2, 0.4, 0.6, 1}, "the foreground colour");
  // A later foreground colour no longer reaches the map.
  layer->foreColor = {1, 0, 0, 1};
  expectColour(colour({0, 0, 0, 1}), first, "after the foreground changed");
}

TEST_F(Evaluate, SolidLayersAreConvertedBeforeADrawingAsItsSamplesWouldConvertThem) {
  prepare(4);
  GetLayer(texture_, 1)->transferMode = kTransferOff; // not composited
  cachedLayer(2, kTransferReplace, {1, 1, 1, 1});
  GetLayer(texture_, 2)->kind = kColorSolid; // served by its clean slot
  texture_->layerViewMode = kViewFromCurrent;
  texture_->currentLayerIndex = 1; // layer 0 is out of view
  convertSolidLayers(texture_);
  EXPECT_EQ(GetLayer(texture_, 0)->kind, kColorSolid);
  EXPECT_EQ(GetLayer(texture_, 1)->kind, kColorSolid);
  EXPECT_EQ(GetLayer(texture_, 2)->kind, kColorSolid);
  EXPECT_EQ(GetLayer(texture_, 3)->kind, kColorGradientWash);
}

TEST_F(Evaluate, OnlyThePreparedLayersAreEvaluated) {
  prepare(1);
  GetLayer(texture_, 0)->kind = kColorNone;
  GetLayer(texture_, 0)->transferMode = kTransferAdd;
  // Layers added after the preparation (Solid Color, Replace) take no part.
  QX_AddColorLayer(texture_);
  QX_AddColorLayer(texture_);
  map_->useCaches = 0;
  expectColour(colour({0.25, 0.5, 0.75, 1}), {0.25, 0.5, 0.75, 1}, "added layers");
  EXPECT_EQ(GetLayer(texture_, 2)->kind, kColorSolid);

  // Layers deleted since leave indices without a layer; and a count beyond
  // the tables' room is never used to index them.
  QX_RenderPrepare(texture_, map_);
  ASSERT_EQ(state()->preparedLayers, 3);
  QX_DeleteColorLayer(texture_, 2);
  QX_DeleteColorLayer(texture_, 1);
  expectColour(colour({0.25, 0.5, 0.75, 1}), {0.25, 0.5, 0.75, 1}, "deleted layers");
  while (texture_->layerCount < 8) QX_AddColorLayer(texture_);
  for (int16_t i = 1; i < 8; ++i) GetLayer(texture_, i)->kind = kColorNone;
  GetLayer(texture_, 2)->transferMode = kTransferAdd;
  state()->preparedLayers = 8; // more than the tables hold
  ASSERT_EQ(evaluatedLayers(texture_), 3);
  // Layer 1 paints black; layers 3 and on, which would too, take no part.
  expectColour(colour({0.25, 0.5, 0.75, 1}), {0, 0, 0, 1}, "beyond the tables");
  GetLayer(texture_, 1)->transferMode = kTransferAdd;
  expectColour(colour({0.25, 0.5, 0.75, 1}), {0.25, 0.5, 0.75, 1}, "within the tables");
}

// A Clouds layer over the default map (black to white) at world point p of
// pixel (column, row) of the 8 x 8 picture.
class Procedural : public Evaluate {
protected:
  void SetUp() override {
    Evaluate::SetUp();
    GetLayer(texture_, 0)->kind = kColorClouds;
  }
  Rgba at(int16_t column, int16_t row, double x, double y) {
    texture_->sample.column = column;
    texture_->sample.row = row;
    QX_Rgba c{0, 0, 0, 1};
    QX_GetTextureColor(texture_, x, y, 1.477, 0, 0, 1, 0, 0, &c);
    return Rgba{c.r, c.g, c.b, c.a};
  }
};

TEST_F(Procedural, TilingBlendsTheShiftedSamplesTowardTheLastColumnAndRow) {
  prepare(1);
  const SampleState &s = texture_->sample;
  const double x = 1.3, y = -0.7, ax = 2 * s.originX, by = 2 * s.originY;
  const Rgba plain = at(0, 0, x, y), shiftedX = at(0, 0, x + ax, y), shiftedY = at(0, 0, x, y + by),
             shiftedXY = at(0, 0, x + ax, y + by);
  ASSERT_NE(plain.r, shiftedX.r);
  GetLayer(texture_, 0)->tiling = 1.0;
  expectColour(at(0, 0, x, y), plain, "first column and row: the plain sample");
  expectColour(at(7, 0, x, y), shiftedX, "last column: shifted in x");
  expectColour(at(0, 7, x, y), shiftedY, "last row: shifted in y");
  expectColour(at(7, 7, x, y), shiftedXY, "last corner: shifted in both");
  // Tiling is on only for exactly 1.
  GetLayer(texture_, 0)->tiling = 0.999;
  expectColour(at(7, 7, x, y), plain, "tiling 0.999");
}

TEST_F(Procedural, TheLayerMatrixOfThePreparationMovesThePattern) {
  prepare(1);
  const Rgba plain = at(3, 3, 0.4, 0.9);
  GetLayer(texture_, 0)->translate = {1.5, -2.0, 0.0};
  expectColour(at(3, 3, 0.4, 0.9), plain, "before a new preparation");
  QX_RenderPrepare(texture_, map_);
  expectColour(at(3, 3, 1.9, -1.1), plain, "translated");
}

TEST_F(Procedural, ColourChannelsAreClampedButNotTheAlpha) {
  prepare(1);
  ColorLayer *layer = GetLayer(texture_, 0);
  const Rgba wild{-1.0, 2.0, 0.5, 0.5};
  ASSERT_EQ(colorMapModifyPin(&layer->colorMap, 0, nullptr, &wild, &wild), 0);
  ASSERT_EQ(colorMapModifyPin(&layer->colorMap, 1, nullptr, &wild, &wild), 1);
  // (0, 1, 0.5) replaces black at half opacity.
  expectColour(at(3, 3, 0.4, 0.9), {0, 0.5, 0.25, 0.5}, "clamped at half opacity");
}

TEST_F(Evaluate, PixelsOutsideTheSurfaceAreOpaqueBlackWhateverTheLayers) {
  prepare(1);
  cachedLayer(0, kTransferReplace, {1, 1, 1, 51 * kByte});
  struct Case {
    const char *what;
    int16_t geometry;
    double bevelWidth;
    int16_t column, row;
    bool inside;
  } cases[] = {
      {"rounded corner", kGeometryRounded, 1.0, 0, 0, false},
      {"inside the rounding", kGeometryRounded, 1.0, 2, 3, true},
      {"frame's inner area", kGeometryFrame, 0.5, 4, 4, false},
      {"frame's border", kGeometryFrame, 0.5, 0, 4, true},
  };
  // The layers in view, none of them, or the lighting step ask the question.
  struct View {
    int16_t mode, current, light;
  } views[] = {{0, 0, 0}, {2, 5, 0}, {2, -1, 1}};
  for (const Case &c : cases) {
    for (const View &v : views) {
      texture_->geometryType = c.geometry;
      texture_->bevelWidth = c.bevelWidth;
      setupWindow(texture_, 8, 8, 1);
      texture_->sample.column = c.column;
      texture_->sample.row = c.row;
      cacheWrite(map_, 0, c.column, c.row, Rgba{1, 1, 1, 51 * kByte});
      texture_->layerViewMode = v.mode;
      texture_->currentLayerIndex = v.current;
      texture_->lights[0].state = v.light;
      std::string what = std::string(c.what) + ", view mode " + std::to_string(v.mode);
      QX_Rgba got{0.5, 0.5, 0.5, 0.5};
      QX_GetTextureColor(texture_, -3.0, -1.0, 1.477, 0, 0, 1, 0, 0, &got);
      if (!c.inside) {
        expectColour({got.r, got.g, got.b, got.a}, ClearColor, what);
      } else if (v.light == 0) {
        EXPECT_NE(got.r, 0.0) << what;
      }
    }
  }
}

TEST_F(Evaluate, NoLayersGiveTheCallersColourBack) {
  prepare(1);
  ClearLayers(texture_);
  QX_RenderPrepare(texture_, map_);
  texture_->sample.column = kColumn;
  texture_->sample.row = kRow;
  expectColour(colour({0.25, 0.5, 0.75, 0.125}), {0.25, 0.5, 0.75, 0.125}, "no layers");
}

TEST(EvaluateUnprepared, LeavesTheColourAndAnswersZero) {
  Texture *texture = QX_AllocTexture();
  QX_Rgba c{0.25, 0.5, 0.75, 0.125};
  EXPECT_EQ(QX_GetTextureColor(texture, 0, 0, 1.477, 0, 0, 1, 0, 0, &c), 0);
  EXPECT_EQ(c.r, 0.25);
  EXPECT_EQ(c.g, 0.5);
  EXPECT_EQ(c.b, 0.75);
  EXPECT_EQ(c.a, 0.125);
  EXPECT_EQ(GetLayer(texture, 0)->kind, kColorSolid);
  EXPECT_EQ(QX_GetTextureColor(nullptr, 0, 0, 1.477, 0, 0, 1, 0, 0, &c), 0);
  EXPECT_EQ(QX_GetTextureColor(texture, 0, 0, 1.477, 0, 0, 1, 0, 0, nullptr), 0);
  QX_FreeTexture(texture);
}

} // namespace
} // namespace qx
