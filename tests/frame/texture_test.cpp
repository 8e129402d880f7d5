// Textures and the colour-layer list through the exports.

#include "frame/kinds.h"
#include "frame/texture.h"

#include "qx32100.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qx {
namespace {

// Names each layer through its (otherwise unused) name field, so that the
// order of the list can be read back.
void nameLayers(Texture *t) {
  for (int16_t i = 0; i < t->layerCount; ++i) {
    ColorLayer *layer = GetLayer(t, i);
    layer->name[0] = static_cast<char>('A' + i);
    layer->name[1] = 0;
  }
}

std::string order(Texture *t) {
  std::string s;
  int n = 0;
  // Walks the next links itself instead of asking GetLayer, so the node count is checked against
  // layerCount. A layer that was never named prints as '_'; the tests use that to tell new layers
  // from old ones.
  for (ColorLayer *l = t->layers; l; l = l->next, ++n) s += l->name[0] ? l->name[0] : '_';
  EXPECT_EQ(n, t->layerCount);
  return s;
}

// Each test gets a fresh texture, and TearDown frees it and compares the pointer count that
// QX_FreeTexture answers with the count from before SetUp allocated. A test that leaks a block
// therefore fails even if its own checks pass.
class TextureTest : public ::testing::Test {
protected:
  void SetUp() override {
    start_ = memoryStats().pointerCount;
    t_ = QX_AllocTexture();
    ASSERT_NE(t_, nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(QX_FreeTexture(t_), start_);
    // Switches a forced allocation failure off in case a fatal check left the test while one was
    // set.
    memFailAfter(0);
  }
  Texture *t_ = nullptr;
  int32_t start_ = 0;
};

TEST_F(TextureTest, NewTextureHasEveryDefault) {
  EXPECT_EQ(QX_CountColorLayers(t_), 1);
  EXPECT_EQ(t_->currentLayerIndex, 0);
  EXPECT_EQ(t_->textureOption, 1);
  EXPECT_EQ(t_->layerViewMode, 0);
  EXPECT_EQ(t_->ambient, 0.25);
  EXPECT_EQ(t_->roughness, 0.05);
  EXPECT_EQ(1.0 - t_->dullness, 0.25);
  EXPECT_EQ(t_->metallicity, 0.0);
  EXPECT_EQ(t_->bevelWidth, 0.1);
  EXPECT_EQ(t_->geometryType, 0);
  EXPECT_EQ(t_->bump.kind, 0);
  EXPECT_EQ(t_->bump.amplitude, 0.5);
  EXPECT_EQ(t_->bump.frequency, 2.0);
  EXPECT_EQ(t_->bump.magnification, 1.0);
  EXPECT_EQ(t_->bump.scale.y, 1.0);
  EXPECT_STREQ(QX_GetBumpLayerName(t_), "None");

  struct {
    int16_t state;
    Point3 location;
    Rgba color;
    double diffuse, specular, randomness;
  } lights[] = {{1, {-20, -10, 10}, {1, 1, 1, 1}, 0.4, 0.4, 0},
                {0, {15, 15, 10}, {1, 1, 0.85, 1}, 0.3, 0.6, 0},
                {0, {-10, 20, 10}, {0.85, 0.85, 1, 1}, 0.4, 0.5, 0.04}};
  for (int i = 0; i < 3; ++i) {
    const Light &l = t_->lights[i];
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(l.state, lights[i].state);
    EXPECT_EQ(l.location.x, lights[i].location.x);
    EXPECT_EQ(l.location.y, lights[i].location.y);
    EXPECT_EQ(l.location.z, lights[i].location.z);
    EXPECT_EQ(std::memcmp(&l.color, &lights[i].color, sizeof(Rgba)), 0);
    EXPECT_EQ(l.diffuse, lights[i].diffuse);
    EXPECT_EQ(l.specular, lights[i].specular);
    EXPECT_EQ(l.randomness, lights[i].randomness);
    EXPECT_EQ(l.type, 0);
    EXPECT_EQ(l.angle, 0.0);
  }

  ColorLayer *layer = GetLayer(t_, 0);
  EXPECT_EQ(layer->kind, 1);
  EXPECT_STREQ(QX_GetColorLayerName(t_, 0), "Solid Color");
  EXPECT_EQ(layer->turbulence, 0.5);
  EXPECT_EQ(layer->washType, 2);
  EXPECT_EQ(layer->layerOption, 1);
  EXPECT_EQ(layer->extraParams[0], 1.0);
  EXPECT_EQ(layer->foreColor.a, 1.0);
  EXPECT_EQ(layer->backColor.r, 1.0);
  ASSERT_NE(layer->colorMap, nullptr);
  EXPECT_EQ(VarTableCount(layer->colorMap), 1u);
  EXPECT_EQ(layer->next, nullptr);
}

TEST_F(TextureTest, AddAndInsertAnswerTheirIndices) {
  EXPECT_EQ(QX_AddColorLayer(t_), 1);
  nameLayers(t_);
  EXPECT_EQ(QX_InsertColorLayer(t_, 0), 0);
  EXPECT_EQ(order(t_), "_AB");
  EXPECT_EQ(QX_InsertColorLayer(t_, -1), -1); // appended as index 3
  EXPECT_EQ(QX_InsertColorLayer(t_, 40), 40); // appended as index 4
  EXPECT_EQ(QX_InsertColorLayer(t_, 4), 4);   // before the last
  EXPECT_EQ(order(t_), "_AB___");
  // The inserted layer looks like its unnamed neighbours in "_AB___". Naming index 4 and finding
  // 'x' in the last place but one proves that it went in before the old last layer.
  GetLayer(t_, 4)->name[0] = 'x';
  EXPECT_EQ(order(t_), "_AB_x_");
}

TEST_F(TextureTest, DeleteRefusesTheLastLayerAndBadIndices) {
  EXPECT_EQ(QX_DeleteColorLayer(t_, 0), 0);
  QX_AddColorLayer(t_);
  QX_AddColorLayer(t_);
  nameLayers(t_);
  // Three layers have indices 0 to 2, so 3 is the first bad one. Two deletions later only C is
  // left, and index 0 is refused again as at the start.
  EXPECT_EQ(QX_DeleteColorLayer(t_, 3), 0);
  EXPECT_EQ(QX_DeleteColorLayer(t_, -1), 0);
  EXPECT_EQ(QX_DeleteColorLayer(t_, 1), 1);
  EXPECT_EQ(order(t_), "AC");
  EXPECT_EQ(QX_DeleteColorLayer(t_, 0), 1);
  EXPECT_EQ(order(t_), "C");
  EXPECT_EQ(QX_DeleteColorLayer(t_, 0), 0);
}

TEST_F(TextureTest, DeleteReleasesTheParkedHandle) {
  QX_AddColorLayer(t_);
  int32_t handles = memoryStats().handleCount;
  Handle h = QX_ALLOC_HANDLE(16);
  // The field has 16 bits, so the handle must fit into them; the kind 2 query below gives it back
  // widened and confirms that nothing was lost.
  GetLayer(t_, 1)->hostHandle = static_cast<int16_t>(h);
  intptr_t out = 0;
  EXPECT_EQ(QX_GetTextureInfo(t_, 2, 1, &out), 1);
  EXPECT_EQ(out, static_cast<intptr_t>(h));
  EXPECT_EQ(QX_DeleteColorLayer(t_, 1), 1);
  EXPECT_EQ(memoryStats().handleCount, handles);
}

TEST_F(TextureTest, MoveFollowsThePositionBeforeTheMove) {
  for (int i = 0; i < 3; ++i) QX_AddColorLayer(t_);
  nameLayers(t_); // ABCD
  struct Case {
    int16_t from, to;
    int16_t result;
    const char *order;
  } cases[] = {
      {0, 1, 0, "ABCD"}, {2, 3, 0, "ABCD"},  {1, 1, 0, "ABCD"}, {4, 0, 0, "ABCD"},
      {0, 5, 0, "ABCD"}, {-1, 2, 0, "ABCD"}, {0, 4, 1, "BCDA"}, {3, 0, 1, "ABCD"},
      {1, 3, 1, "ACBD"}, {2, 1, 1, "ABCD"},  {3, 1, 1, "ADBC"},
  };
  // The cases run on one list, each starting from the order the last one left. The layer goes in
  // front of whatever stood at `to` before the move: 1 to 3 on ABCD puts B before D and gives
  // ACBD. That is why 0 to 1 and 1 to 1 change nothing and are refused, while `to` equal to the
  // count of 4 moves a layer to the end.
  for (const Case &c : cases) {
    EXPECT_EQ(QX_MoveColorLayer(t_, c.from, c.to), c.result) << c.from << "->" << c.to;
    EXPECT_EQ(order(t_), c.order) << c.from << "->" << c.to;
  }
}

TEST_F(TextureTest, MoveRefusedWithOneLayer) {
  EXPECT_EQ(QX_MoveColorLayer(t_, 0, 1), 0);
}

TEST_F(TextureTest, InitKeepsWhatIsNotAShaderSetting) {
  ColorLayer *layer = GetLayer(t_, 0);
  std::strcpy(layer->name, "kept");
  std::strcpy(layer->pictureFile, "pic.bmp");
  layer->tiling = 1.0;
  layer->kind = kColorAgate;
  layer->turbulence = 0.9;
  layer->washType = 5;
  layer->variation = 3;
  layer->userValues[1] = 2.5;
  layer->autoColorFlag = 1;
  layer->transferMode = kTransferAdd;
  layer->magnification = 3.0;
  layer->hostShortD = 9;
  // The answer is 0 both for a reset layer and for an index without one, so only the fields tell
  // what happened. Kind, turbulence, wash type, transfer mode and magnification go back to their
  // defaults; the others checked below stay.
  EXPECT_EQ(QX_InitColorLayer(t_, 0), 0);
  EXPECT_STREQ(layer->name, "kept");
  EXPECT_STREQ(layer->pictureFile, "pic.bmp");
  EXPECT_EQ(layer->tiling, 1.0);
  EXPECT_EQ(layer->variation, 3);
  EXPECT_EQ(layer->userValues[1], 2.5);
  EXPECT_EQ(layer->autoColorFlag, 1);
  EXPECT_EQ(layer->hostShortD, 9);
  EXPECT_EQ(layer->kind, 1);
  EXPECT_EQ(layer->turbulence, 0.5);
  EXPECT_EQ(layer->washType, 2);
  EXPECT_EQ(layer->transferMode, 0);
  EXPECT_EQ(layer->magnification, 1.0);
  EXPECT_EQ(QX_InitColorLayer(t_, 5), 0); // no such layer: nothing happens
}

TEST_F(TextureTest, KindNames) {
  ColorLayer *layer = GetLayer(t_, 0);
  struct {
    int16_t kind;
    const char *name;
  } colour[] = {{0, "None"},   {9, "Gradient Wash"}, {13, "Layer Off"}, {14, "-"}, {15, "None"},
                {16, "Waves"}, {21, "Bump Map"},     {26, "Unused"},    {27, ""},  {-1, ""}};
  // Kinds outside the name table, such as 27 and -1, give an empty string instead of null, as does
  // a layer index that does not exist.
  for (auto c : colour) {
    layer->kind = c.kind;
    EXPECT_STREQ(QX_GetColorLayerName(t_, 0), c.name) << c.kind;
  }
  EXPECT_STREQ(QX_GetColorLayerName(t_, 1), "");
  struct {
    int16_t kind;
    const char *name;
  } bump[] = {{6, "Bump Map"}, {7, "Unused"}, {11, "Unused"}, {12, ""}, {-3, ""}};
  // Bumps are numbered apart from colour layers: "Bump Map" is 6 here and 21 there, and the names
  // end after 11 instead of 26.
  for (auto b : bump) {
    t_->bump.kind = b.kind;
    EXPECT_STREQ(QX_GetBumpLayerName(t_), b.name) << b.kind;
  }
}

TEST_F(TextureTest, TextureInfoKinds) {
  intptr_t out = 12345;
  // Kinds 1, 3 and 4 hand out the address of a field, so the host can write through it, while kind
  // 2 hands out the value of hostHandle itself.
  EXPECT_EQ(QX_GetTextureInfo(t_, 1, 0, &out), 1);
  EXPECT_EQ(out, reinterpret_cast<intptr_t>(&GetLayer(t_, 0)->autoColorFlag));
  EXPECT_EQ(QX_GetTextureInfo(t_, 2, 0, &out), 1);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(QX_GetTextureInfo(t_, 3, 0, &out), 1);
  *reinterpret_cast<int16_t *>(out) = 2; // the host sets the field directly
  EXPECT_EQ(t_->currentLayerIndex, 2);
  EXPECT_EQ(QX_GetTextureInfo(t_, 4, 0, &out), 1);
  EXPECT_EQ(out, reinterpret_cast<intptr_t>(&t_->layerViewMode));
  // A refused query must leave the output alone, so 777 has to survive all four calls.
  out = 777;
  EXPECT_EQ(QX_GetTextureInfo(t_, 5, 0, &out), 0);
  EXPECT_EQ(QX_GetTextureInfo(t_, 0, 0, &out), 0);
  EXPECT_EQ(QX_GetTextureInfo(t_, 1, 1, &out), 0);
  EXPECT_EQ(QX_GetTextureInfo(t_, 2, -1, &out), 0);
  EXPECT_EQ(out, 777);
}

TEST_F(TextureTest, HostHandleIsSignExtended) {
  GetLayer(t_, 0)->hostHandle = -2;
  intptr_t out = 0;
  EXPECT_EQ(QX_GetTextureInfo(t_, 2, 0, &out), 1);
  EXPECT_EQ(out, -2);
  // Takes the made-up handle away before TearDown frees the layer, which would otherwise hold a
  // handle that was never allocated.
  GetLayer(t_, 0)->hostHandle = 0;
}

TEST_F(TextureTest, ClearLayersEmptiesTheList) {
  QX_AddColorLayer(t_);
  EXPECT_EQ(ClearLayers(t_), 0);
  EXPECT_EQ(t_->layers, nullptr);
  EXPECT_EQ(QX_CountColorLayers(t_), 0);
  EXPECT_EQ(ClearLayers(nullptr), 7);
  EXPECT_NE(AddLayer(t_), nullptr);
  EXPECT_EQ(QX_CountColorLayers(t_), 1);
}

TEST_F(TextureTest, OutOfMemoryLeavesTheListAsItWas) {
  QX_AddColorLayer(t_);
  nameLayers(t_);
  // A layer takes its record and its map's table: fail each of the two.
  for (int n = 1; n <= 2; ++n) {
    memFailAfter(n);
    int32_t added = QX_AddColorLayer(t_);
    // Failure is switched off before the checks, so that they and the deletion run with normal
    // memory.
    memFailAfter(0);
    if (n == 1) {
      EXPECT_EQ(added, QX_LAYER_NONE);
      EXPECT_EQ(order(t_), "AB");
    } else {
      // The record was made but its map was not: the layer exists without one.
      EXPECT_EQ(added, 2);
      EXPECT_EQ(GetLayer(t_, 2)->colorMap, nullptr);
      QX_DeleteColorLayer(t_, 2);
    }
  }
  memFailAfter(1);
  EXPECT_EQ(QX_InsertColorLayer(t_, 0), QX_LAYER_NONE);
  memFailAfter(0);
  EXPECT_EQ(order(t_), "AB");
}

TEST(TextureAlloc, OutOfMemory) {
  FreePtr(QX_ALLOC_PTR(1)); // the pool has its chunk: each request below is one
  int32_t start = memoryStats().pointerCount;
  memFailAfter(1);
  EXPECT_EQ(QX_AllocTexture(), nullptr);
  memFailAfter(2); // the texture record is made, its layer is not
  Texture *t = QX_AllocTexture();
  memFailAfter(0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(QX_CountColorLayers(t), 0);
  EXPECT_EQ(t->layers, nullptr);
  EXPECT_EQ(t->ambient, 0.25);
  EXPECT_EQ(t->currentLayerIndex, 0);
  // Freeing a texture without layers must bring the count back to where it stood before the two
  // attempts, so the first, failed one left nothing behind either.
  EXPECT_EQ(QX_FreeTexture(t), start);
  EXPECT_EQ(QX_FreeTexture(nullptr), 0);
}

} // namespace
} // namespace qx
