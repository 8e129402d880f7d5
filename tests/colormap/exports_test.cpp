// The exported colour-map functions: layer lookup, conversions at the C
// boundary, and the library-wide preserve/restore slot.

#include "colormap/colormap.h"
#include "frame/texture.h"
#include "map_checks.h"
#include "support/memory.h"

#include "qx32100.h"

#include <gtest/gtest.h>

#include <vector>

namespace qx {
namespace {

using test::imageOf;
using test::isValidMap;
using test::nearColor;
using test::pinsOf;

constexpr QX_Rgba kLeft{0.1, 0.2, 0.3, 0.4};
constexpr QX_Rgba kRight{0.9, 0.8, 0.7, 0.6};
constexpr Rgba Black{0.0, 0.0, 0.0, 1.0};
constexpr Rgba White{1.0, 1.0, 1.0, 1.0};

// Turns a host colour into the internal type, so that both kinds can be compared with the same
// operators and helpers.
Rgba fromHost(const QX_Rgba &c) {
  return {c.r, c.g, c.b, c.a};
}

// One texture with two default layers and an empty preserve slot; at the end
// every pointer block is given back.
class ColorMapExports : public ::testing::Test {
protected:
  void SetUp() override {
    // The slot outlives a single test, so it is emptied before the baseline is taken; a block left
    // in it would otherwise be counted.
    colorMapDiscardPreserved();
    baseline_ = memoryStats().pointerCount;
    texture_ = QX_AllocTexture();
    ASSERT_NE(texture_, nullptr);
    // A new texture already has layer 0, so the added one is layer 1. Tests use the second to show
    // that an edit stays in its own layer.
    ASSERT_EQ(QX_AddColorLayer(texture_), 1);
  }
  void TearDown() override {
    memFailAfter(0);
    QX_FreeTexture(texture_);
    // The slot owns a block of its own that freeing the texture does not release, so it has to go
    // before the count is compared.
    colorMapDiscardPreserved();
    EXPECT_EQ(memoryStats().pointerCount, baseline_);
  }
  // Fetches the map anew on each call, because an insertion can put a different block into the
  // layer.
  ColorMap *mapOf(int16_t index) { return GetLayer(texture_, index)->colorMap; }
  Rgba colorAt(int16_t layer, double t) {
    QX_Rgba c{-1.0, -1.0, -1.0, -1.0};
    QX_GetColorAt(texture_, layer, t, &c);
    return fromHost(c);
  }
  QX_Texture *texture_ = nullptr;
  int32_t baseline_ = 0;
};

TEST_F(ColorMapExports, NewLayerMapRunsFromOpaqueBlackToOpaqueWhite) {
  EXPECT_EQ(colorAt(0, 0.0), Black);
  EXPECT_EQ(colorAt(0, 1.0), White);
  EXPECT_EQ(colorAt(0, 0.5), (Rgba{0.5, 0.5, 0.5, 1.0}));
  EXPECT_EQ(colorAt(0, -3.0), Black);
  EXPECT_EQ(colorAt(0, 7.0), White);

  double at = -1.0;
  QX_Rgba l, r;
  // The exports answer pin kinds as plain numbers: 1 for the start pin, 2 for the end pin and 0
  // for no pin.
  EXPECT_EQ(QX_EnumPins(texture_, 0, 0, &at, &l, &r), 1);
  EXPECT_EQ(at, 0.0);
  EXPECT_EQ(fromHost(l), Black);
  EXPECT_EQ(QX_EnumPins(texture_, 0, 1, &at, &l, &r), 2);
  EXPECT_EQ(at, 1.0);
  EXPECT_EQ(fromHost(r), White);
  EXPECT_EQ(QX_EnumPins(texture_, 0, 2, &at, &l, &r), 0);
}

TEST_F(ColorMapExports, PinEditsReachTheNamedLayerOnly) {
  std::vector<unsigned char> other = imageOf(mapOf(0));
  EXPECT_EQ(QX_InsertPin(texture_, 1, 0.5, &kLeft, &kRight), 1);
  EXPECT_TRUE(nearColor(colorAt(1, 0.5), fromHost(kLeft)));
  double at;
  QX_Rgba l, r;
  // Kind 4 is a step pin, as kLeft and kRight differ.
  EXPECT_EQ(QX_EnumPins(texture_, 1, 1, &at, &l, &r), 4);
  EXPECT_EQ(at, 0.5);
  EXPECT_EQ(fromHost(l), fromHost(kLeft));
  EXPECT_EQ(fromHost(r), fromHost(kRight));
  EXPECT_EQ(QX_FindClosestPin(texture_, 1, 0.45), 1);

  const double to = 0.75;
  // Moves the pin and gives its right side the left colour. Both sides are now equal, so the kind
  // below changes from 4 to 3, a smooth pin.
  EXPECT_EQ(QX_ModifyPin(texture_, 1, 1, &to, nullptr, &kLeft), 1);
  EXPECT_EQ(QX_EnumPins(texture_, 1, 1, &at, &l, &r), 3);
  EXPECT_EQ(at, 0.75);
  EXPECT_EQ(QX_ModifyPin(texture_, 1, 0, nullptr, nullptr, &kRight), 0);
  EXPECT_EQ(colorAt(1, 0.0), fromHost(kRight));
  // Pin 5 does not exist, and its index comes back with nothing changed, as for the internal
  // function.
  EXPECT_EQ(QX_ModifyPin(texture_, 1, 5, &to, &kLeft, &kRight), 5);
  EXPECT_EQ(QX_DeletePin(texture_, 1, 1), 1);
  // Once the interior pin is gone, index 1 names the end pin, which cannot be deleted.
  EXPECT_EQ(QX_DeletePin(texture_, 1, 1), 0);
  EXPECT_EQ(imageOf(mapOf(0)), other);
}

TEST_F(ColorMapExports, EnumerationTakesNullOutputs) {
  EXPECT_EQ(QX_EnumPins(texture_, 0, 1, nullptr, nullptr, nullptr), 2);
  double at = -1.0;
  EXPECT_EQ(QX_EnumPins(texture_, 0, 1, &at, nullptr, nullptr), 2);
  EXPECT_EQ(at, 1.0);
}

// A layer index that names no layer, and a layer left without a map, answer
// each export's empty result and change nothing.
void expectEmptyResults(QX_Texture *texture, int16_t layer) {
  // Names the layer in every failure message, since the callers run this helper for several
  // indices. The preserve slot must be empty on entry, or the size check near the end fails.
  SCOPED_TRACE(::testing::Message() << "layer " << layer);
  QX_Rgba c{-1.0, -1.0, -1.0, -1.0};
  QX_GetColorAt(texture, layer, 0.5, &c);
  EXPECT_EQ(fromHost(c), (Rgba{0.0, 0.0, 0.0, 0.0}));
  EXPECT_EQ(QX_InsertPin(texture, layer, 0.5, &kLeft, &kRight), -1);
  const double to = 0.5;
  // Without a map the answer is -1 for any pin, so it differs from the index answered for a
  // missing pin in an existing map.
  EXPECT_EQ(QX_ModifyPin(texture, layer, 1, &to, &kLeft, &kRight), -1);
  EXPECT_EQ(QX_ModifyPin(texture, layer, 0, nullptr, nullptr, &kRight), -1);
  double at = 42.0;
  QX_Rgba l = kLeft, r = kRight;
  EXPECT_EQ(QX_EnumPins(texture, layer, 0, &at, &l, &r), 0);
  EXPECT_EQ(at, 42.0);
  EXPECT_EQ(fromHost(l), fromHost(kLeft));
  EXPECT_EQ(fromHost(r), fromHost(kRight));
  EXPECT_EQ(QX_FindClosestPin(texture, layer, 0.9), 0);
  EXPECT_EQ(QX_DeletePin(texture, layer, 1), 0);
  // Preserving from a layer without a map must not fill the slot, and so the restore after it has
  // nothing to copy.
  QX_PreserveColorMap(texture, layer);
  EXPECT_EQ(colorMapPreservedSize(), 0);
  EXPECT_EQ(QX_RestoreColorMap(texture, layer), 0);
}

TEST_F(ColorMapExports, IndexNamingNoLayerGivesEmptyResults) {
  std::vector<unsigned char> first = imageOf(mapOf(0)), second = imageOf(mapOf(1));
  // The texture has layers 0 and 1, so 2 is the first index past the end.
  for (int16_t layer : {int16_t{2}, int16_t{-1}, int16_t{-3}, int16_t{INT16_MAX}})
    expectEmptyResults(texture_, layer);
  expectEmptyResults(nullptr, 0);
  EXPECT_EQ(imageOf(mapOf(0)), first);
  EXPECT_EQ(imageOf(mapOf(1)), second);
}

TEST_F(ColorMapExports, LayerWithoutAMapGivesEmptyResults) {
  ColorLayer *layer = GetLayer(texture_, 1);
  // The pointer is nulled along with the free, so the layer stays in the texture but has no map,
  // and the texture's own release does not free the block again.
  colorMapFree(layer->colorMap);
  layer->colorMap = nullptr;
  expectEmptyResults(texture_, 1);
  EXPECT_EQ(layer->colorMap, nullptr);
  // A preserve taken elsewhere is not laid onto a missing map either.
  QX_PreserveColorMap(texture_, 0);
  EXPECT_EQ(QX_RestoreColorMap(texture_, 1), 0);
  EXPECT_EQ(layer->colorMap, nullptr);
}

TEST_F(ColorMapExports, RestoreWithoutAPreserveAnswersZero) {
  std::vector<unsigned char> image = imageOf(mapOf(0));
  EXPECT_EQ(QX_RestoreColorMap(texture_, 0), 0);
  EXPECT_EQ(imageOf(mapOf(0)), image);
}

TEST_F(ColorMapExports, RestoreBringsBackDeletedMovedAndRecolouredPins) {
  ASSERT_EQ(QX_InsertPin(texture_, 0, 0.25, &kLeft, &kRight), 1);
  ASSERT_EQ(QX_InsertPin(texture_, 0, 0.5, &kRight, &kLeft), 2);
  std::vector<unsigned char> image = imageOf(mapOf(0));
  QX_PreserveColorMap(texture_, 0);
  int32_t size = PtrSize(mapOf(0));
  // The slot holds an image of the whole block, so its size equals that of the map, including any
  // spare records.
  EXPECT_EQ(colorMapPreservedSize(), size);

  EXPECT_EQ(QX_DeletePin(texture_, 0, 1), 1);
  const double to = 0.9;
  // After the deletion, index 1 is the pin that was inserted at 0.5. Neither edit changes the size
  // of the block, which is what lets the image be laid back over it.
  EXPECT_EQ(QX_ModifyPin(texture_, 0, 1, &to, &kLeft, &kLeft), 1);
  EXPECT_EQ(QX_RestoreColorMap(texture_, 0), size);
  // Comparing the bytes covers the header as well, so the span count is back along with the pins.
  EXPECT_EQ(imageOf(mapOf(0)), image);
  EXPECT_EQ(pinsOf(mapOf(0)).size(), 4u);

  // The slot stays filled: a second restore after a further edit works too.
  EXPECT_EQ(QX_DeletePin(texture_, 0, 2), 1);
  EXPECT_EQ(QX_RestoreColorMap(texture_, 0), size);
  EXPECT_EQ(imageOf(mapOf(0)), image);
}

TEST_F(ColorMapExports, RestoreAfterTheTableGrewLeavesTheNewPinInPlace) {
  QX_PreserveColorMap(texture_, 0); // a new map's table is full
  int32_t preserved = colorMapPreservedSize();
  // The table grows from one record to two, so the map's block no longer has the size of the
  // preserved image.
  ASSERT_EQ(QX_InsertPin(texture_, 0, 0.5, &kLeft, &kRight), 1);
  std::vector<unsigned char> image = imageOf(mapOf(0));
  // Restore copies only when the sizes match, but it answers the current map's size either way. A
  // caller must compare that with the preserved size to know whether anything came back.
  int32_t size = QX_RestoreColorMap(texture_, 0);
  EXPECT_EQ(size, PtrSize(mapOf(0)));
  EXPECT_NE(size, preserved); // non-zero, yet nothing restored
  EXPECT_EQ(imageOf(mapOf(0)), image);
  EXPECT_EQ(pinsOf(mapOf(0)).size(), 3u);
}

TEST_F(ColorMapExports, SlotIsSharedByEveryLayerOfEveryTexture) {
  QX_Texture *other = QX_AllocTexture();
  ASSERT_NE(other, nullptr);
  const QX_Rgba red{1.0, 0.0, 0.0, 1.0};
  // Recolours the source so that its map differs from the default one in the other texture;
  // otherwise the restore would prove nothing.
  ASSERT_EQ(QX_ModifyPin(texture_, 1, 0, nullptr, nullptr, &red), 0);
  QX_PreserveColorMap(texture_, 1);
  std::vector<unsigned char> image = imageOf(mapOf(1));
  // Both maps have one span in a table of one record, so their sizes match and the image fits a
  // layer of another texture.
  EXPECT_EQ(QX_RestoreColorMap(other, 0), PtrSize(mapOf(1)));
  EXPECT_EQ(imageOf(GetLayer(other, 0)->colorMap), image);
  EXPECT_EQ(colorAt(1, 0.0), fromHost(red));
  // Has to happen here, as TearDown frees only texture_ and then counts the blocks.
  QX_FreeTexture(other);
}

TEST_F(ColorMapExports, PreserveOfAnotherSizeReplacesTheSlotBlock) {
  QX_PreserveColorMap(texture_, 0);
  ASSERT_EQ(QX_InsertPin(texture_, 1, 0.5, &kLeft, &kRight), 1);
  // Counted after the insertion, so that growth of the map does not disturb the comparison; only
  // the slot's block can change the number from here on.
  int32_t pointers = memoryStats().pointerCount;
  QX_PreserveColorMap(texture_, 1);
  EXPECT_EQ(colorMapPreservedSize(), PtrSize(mapOf(1)));
  EXPECT_EQ(memoryStats().pointerCount, pointers); // the old block went
  QX_PreserveColorMap(texture_, 1);
  EXPECT_EQ(memoryStats().pointerCount, pointers); // same size: block reused
}

TEST_F(ColorMapExports, PreserveThatCannotAllocateKeepsTheSlotAsItWas) {
  // An empty slot stays empty.
  memFailAfter(1);
  // The slot is empty, so a preserve needs a block, and the armed failure refuses it.
  QX_PreserveColorMap(texture_, 0);
  memFailAfter(0);
  EXPECT_EQ(colorMapPreservedSize(), 0);
  EXPECT_EQ(QX_RestoreColorMap(texture_, 0), 0);

  // A filled slot keeps its image when a map of another size cannot be taken.
  QX_PreserveColorMap(texture_, 0);
  int32_t size = colorMapPreservedSize();
  std::vector<unsigned char> image = imageOf(mapOf(0));
  // Makes layer 1's map larger than the image in the slot. An equal size would reuse the slot's
  // block and never reach the failing allocation.
  ASSERT_EQ(QX_InsertPin(texture_, 1, 0.5, &kLeft, &kRight), 1);
  memFailAfter(1);
  QX_PreserveColorMap(texture_, 1);
  EXPECT_EQ(memFailures(), 1);
  memFailAfter(0);
  EXPECT_EQ(colorMapPreservedSize(), size);
  // Changes the end colour of layer 0, so that the restore below has something to undo and shows
  // that the old image survived.
  ASSERT_EQ(QX_ModifyPin(texture_, 0, 1, nullptr, &kLeft, nullptr), 1);
  EXPECT_EQ(QX_RestoreColorMap(texture_, 0), size);
  EXPECT_EQ(imageOf(mapOf(0)), image);
}

TEST_F(ColorMapExports, InsertionThatCannotGrowAnswersMinusOneAndKeepsTheMap) {
  std::vector<unsigned char> image = imageOf(mapOf(0));
  memFailAfter(1);
  // The answer is the same -1 as for a location outside the map, so a host cannot tell the two
  // causes apart by it.
  EXPECT_EQ(QX_InsertPin(texture_, 0, 0.5, &kLeft, &kRight), -1);
  memFailAfter(0);
  EXPECT_EQ(imageOf(mapOf(0)), image);
  EXPECT_TRUE(isValidMap(mapOf(0)));
}

} // namespace
} // namespace qx
