// Textures and the colour-layer list through the exports.

#include "frame/kinds.h"
#include "frame/texture.h"

#include "qx32100.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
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

// Reads one character per layer from the top of the list down. A layer with an empty name, such as
// one added after nameLayers ran, reads as '_'. The walk also checks layerCount against the real
// length of the list, so each call doubles as a count check.
std::string order(Texture *t) {
  std::string s;
  int n = 0;
  for (ColorLayer *l = t->layers; l; l = l->next, ++n) s += l->name[0] ? l->name[0] : '_';
  EXPECT_EQ(n, t->layerCount);
  return s;
}

class TextureTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Taken before the texture exists, so that TearDown can ask for exactly this number again.
    start_ = memoryStats().pointerCount;
    t_ = QX_AllocTexture();
    ASSERT_NE(t_, nullptr);
  }
  void TearDown() override {
    // The free answers the pointer-block count that is left. Equality with start_ means that the
    // texture, its layers and their maps are all gone, so a test must free whatever else it made
    // before it ends.
    EXPECT_EQ(QX_FreeTexture(t_), start_);
    // Turns the failure hook off even when a failed ASSERT left a test early with it still armed.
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
  // Dullness is stored as the complement: 0.75 here, and exact in binary, so == is fair.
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

  // Expected lights in index order, of which only the first is on. Type and angle are the same for
  // all three and are checked against constants in the loop.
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
    // Compares the bytes of the colour, which is stricter than ==: a -0.0 in place of 0.0 would
    // fail.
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
  // An index outside the list still inserts, at the end, but the answer is the index that was
  // asked for and not the place the layer took. A caller cannot use it to look the layer up.
  EXPECT_EQ(QX_InsertColorLayer(t_, -1), -1); // appended as index 3
  EXPECT_EQ(QX_InsertColorLayer(t_, 40), 40); // appended as index 4
  EXPECT_EQ(QX_InsertColorLayer(t_, 4), 4);   // before the last
  EXPECT_EQ(order(t_), "_AB___");
  // All layers made since nameLayers read as '_', so one is marked through its index to show that
  // index 4 is the fifth place of the list, with one layer after it.
  GetLayer(t_, 4)->name[0] = 'x';
  EXPECT_EQ(order(t_), "_AB_x_");
}

TEST_F(TextureTest, DeleteRefusesTheLastLayerAndBadIndices) {
  // The export keeps at least one layer in the texture. Only the internal ClearLayers, tested
  // below, empties the list.
  EXPECT_EQ(QX_DeleteColorLayer(t_, 0), 0);
  QX_AddColorLayer(t_);
  QX_AddColorLayer(t_);
  nameLayers(t_);
  // Three layers have the indices 0 to 2, so 3 is the first index past the end.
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
  // Counted before the handle is made, so the count comes back to this only if deleting the layer
  // also frees the handle parked in it.
  int32_t handles = memoryStats().handleCount;
  Handle h = QX_ALLOC_HANDLE(16);
  // The field has 16 bits. The comparison below holds only while the handle's value survives the
  // narrowing and the widening back.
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
  // The target is the place before which the layer goes, counted while it is still in the list;
  // the count itself means the end. In "ABCD", 1 to 3 puts B before D and gives "ACBD". A layer's
  // own index and the one after it would change nothing and answer 0, as do indices out of range.
  struct Case {
    int16_t from, to;
    int16_t result;
    const char *order;
  } cases[] = {
      {0, 1, 0, "ABCD"}, {2, 3, 0, "ABCD"},  {1, 1, 0, "ABCD"}, {4, 0, 0, "ABCD"},
      {0, 5, 0, "ABCD"}, {-1, 2, 0, "ABCD"}, {0, 4, 1, "BCDA"}, {3, 0, 1, "ABCD"},
      {1, 3, 1, "ACBD"}, {2, 1, 1, "ABCD"},  {3, 1, 1, "ADBC"},
  };
  // The cases share one list, so the order expected of one is the starting point of the next.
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
  // The answer is 0 here as well as for the missing layer at the end of the test, so it does not
  // tell whether a layer was reset.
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
  // Values at the edges of the name table: 26 is the last kind with a name, while 27 and -1 fall
  // outside and give an empty string.
  struct {
    int16_t kind;
    const char *name;
  } colour[] = {{0, "None"},   {9, "Gradient Wash"}, {13, "Layer Off"}, {14, "-"}, {15, "None"},
                {16, "Waves"}, {21, "Bump Map"},     {26, "Unused"},    {27, ""},  {-1, ""}};
  for (auto c : colour) {
    layer->kind = c.kind;
    EXPECT_STREQ(QX_GetColorLayerName(t_, 0), c.name) << c.kind;
  }
  // An index without a layer gives an empty string too, not a null pointer.
  EXPECT_STREQ(QX_GetColorLayerName(t_, 1), "");
  struct {
    int16_t kind;
    const char *name;
  } bump[] = {{6, "Bump Map"}, {7, "Unused"}, {11, "Unused"}, {12, ""}, {-3, ""}};
  for (auto b : bump) {
    t_->bump.kind = b.kind;
    EXPECT_STREQ(QX_GetBumpLayerName(t_), b.name) << b.kind;
  }
}

TEST_F(TextureTest, TextureInfoKinds) {
  intptr_t out = 12345;
  // Kinds 1, 3 and 4 answer the address of a field, through which the host reads and writes it.
  // Kind 2 answers the value of the parked handle itself.
  EXPECT_EQ(QX_GetTextureInfo(t_, 1, 0, &out), 1);
  EXPECT_EQ(out, reinterpret_cast<intptr_t>(&GetLayer(t_, 0)->autoColorFlag));
  EXPECT_EQ(QX_GetTextureInfo(t_, 2, 0, &out), 1);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(QX_GetTextureInfo(t_, 3, 0, &out), 1);
  *reinterpret_cast<int16_t *>(out) = 2; // the host sets the field directly
  EXPECT_EQ(t_->currentLayerIndex, 2);
  EXPECT_EQ(QX_GetTextureInfo(t_, 4, 0, &out), 1);
  EXPECT_EQ(out, reinterpret_cast<intptr_t>(&t_->layerViewMode));
  // A marker value: the refused calls below must leave the output as it was. They cover two
  // unknown kinds and two indices without a layer.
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
  // The 16-bit field is widened with its sign, so the answer is -2 and not 65534.
  EXPECT_EQ(out, -2);
  // The test took no handle for this value, so it is cleared before TearDown releases the layer.
  GetLayer(t_, 0)->hostHandle = 0;
}

TEST_F(TextureTest, ClearLayersEmptiesTheList) {
  QX_AddColorLayer(t_);
  EXPECT_EQ(ClearLayers(t_), 0);
  EXPECT_EQ(t_->layers, nullptr);
  EXPECT_EQ(QX_CountColorLayers(t_), 0);
  EXPECT_EQ(ClearLayers(nullptr), 7);
  // An empty list must still accept a layer, with no first layer to link it to.
  EXPECT_NE(AddLayer(t_), nullptr);
  EXPECT_EQ(QX_CountColorLayers(t_), 1);
}

TEST_F(TextureTest, OutOfMemoryLeavesTheListAsItWas) {
  QX_AddColorLayer(t_);
  nameLayers(t_);
  // A layer takes its record and its map's table: fail each of the two.
  for (int n = 1; n <= 2; ++n) {
    // Makes the nth request from here on fail; the hook is turned off again before the checks.
    memFailAfter(n);
    int32_t added = QX_AddColorLayer(t_);
    memFailAfter(0);
    if (n == 1) {
      EXPECT_EQ(added, QX_LAYER_NONE);
      EXPECT_EQ(order(t_), "AB");
    } else {
      // The record was made but its map was not: the layer exists without one.
      EXPECT_EQ(added, 2);
      EXPECT_EQ(GetLayer(t_, 2)->colorMap, nullptr);
      // Takes the layer without a map out again, so that the insertion below starts from "AB".
      QX_DeleteColorLayer(t_, 2);
    }
  }
  memFailAfter(1);
  EXPECT_EQ(QX_InsertColorLayer(t_, 0), QX_LAYER_NONE);
  memFailAfter(0);
  EXPECT_EQ(order(t_), "AB");
}

// ---- the layers by index ----------------------------------------------------

// The texture's layers beside a model of them: each layer bears a number of
// its own in its name, and the model holds the numbers in index order.
class LayerIndex : public TextureTest {
protected:
  void SetUp() override {
    TextureTest::SetUp();
    mark(GetLayer(t_, 0));
    model_ = {0};
  }
  void TearDown() override {
    // A list that a wrong index broke into a cycle cannot be released.
    if (!listIsWhole()) {
      ADD_FAILURE() << "the list runs past its count: the texture is not released";
      return;
    }
    TextureTest::TearDown();
  }

  // The walk stops one layer past the count, so a cycle cannot hold it. With a count of 3, a
  // cyclic list ends at n = 4 and a broken-off one below 3; both differ from the count.
  bool listIsWhole() const {
    int32_t n = 0;
    for (ColorLayer *l = t_->layers; l && n <= t_->layerCount; l = l->next) ++n;
    return n == t_->layerCount;
  }

  // Uses up a number, so the one just given is next_ - 1, which is what apply puts in the model.
  void mark(ColorLayer *layer) { std::snprintf(layer->name, sizeof layer->name, "%d", next_++); }
  static int numberOf(const ColorLayer *layer) { return std::atoi(layer->name); }

  enum class Op { Add, Insert, Delete, Move, Clear };
  // Applies an operation to the texture and the model; answers the export's
  // answer (Clear: 0, leaving one new layer).
  int32_t apply(Op op, int16_t a = 0, int16_t b = 0) {
    const auto count = static_cast<int16_t>(model_.size());
    switch (op) {
    case Op::Add: {
      const int32_t index = QX_AddColorLayer(t_);
      if (index != QX_LAYER_NONE) {
        mark(GetLayer(t_, static_cast<int16_t>(index)));
        model_.push_back(next_ - 1);
      }
      return index;
    }
    case Op::Insert: {
      const int32_t answer = QX_InsertColorLayer(t_, a);
      if (answer != QX_LAYER_NONE) {
        // The place is worked out from the request, since the answer only repeats it: with 10
        // layers, 40 is answered as 40 but the layer lies at index 10.
        const int16_t at = a >= 0 && a <= count ? a : count;
        mark(GetLayer(t_, at));
        model_.insert(model_.begin() + at, next_ - 1);
      }
      return answer;
    }
    case Op::Delete: {
      const int16_t answer = QX_DeleteColorLayer(t_, a);
      // A refused delete leaves the model alone; the erase relies on an accepted index lying
      // inside it.
      if (answer) model_.erase(model_.begin() + a);
      return answer;
    }
    case Op::Move: {
      const int16_t answer = QX_MoveColorLayer(t_, a, b);
      if (answer) {
        const int moved = model_[a];
        model_.erase(model_.begin() + a);
        // The target counts places before the removal, so it drops by one when the layer came from
        // above it. In {0, 1, 2, 3}, 1 to 3 erases to {0, 2, 3} and inserts at 2, giving {0, 2, 1,
        // 3}.
        model_.insert(model_.begin() + (b > a ? b - 1 : b), moved);
      }
      return answer;
    }
    case Op::Clear:
      ClearLayers(t_);
      model_.clear();
      // The new layer must get index 0, which also shows that the clear reset the count.
      return apply(Op::Add) == 0 ? 0 : -1;
    }
    return -1;
  }

  // Every index finds the layer that the list holds there, through the
  // lookups of the exports too, and the model's order is the list's.
  void expectLookups(const std::string &what) {
    SCOPED_TRACE(what);
    // A failed ASSERT leaves only this function, so callers look at HasFailure before they go on.
    ASSERT_EQ(QX_CountColorLayers(t_), static_cast<int16_t>(model_.size()));
    // A list broken into a cycle is walked no further than one layer past
    // its count.
    std::vector<ColorLayer *> list;
    for (ColorLayer *l = t_->layers; l && list.size() <= model_.size(); l = l->next)
      list.push_back(l);
    ASSERT_EQ(list.size(), model_.size());
    for (int16_t i = 0; i < static_cast<int16_t>(list.size()); ++i) {
      // Compares addresses, so a lookup that finds another layer with equal contents fails as
      // well.
      ASSERT_EQ(GetLayer(t_, i), list[i]) << "index " << i;
      EXPECT_EQ(numberOf(list[i]), model_[i]) << "index " << i;
      intptr_t flag = 0;
      EXPECT_EQ(QX_GetTextureInfo(t_, QX_INFO_AUTO_COLOR_FLAG, i, &flag), 1);
      EXPECT_EQ(flag, reinterpret_cast<intptr_t>(&list[i]->autoColorFlag)) << "index " << i;
      char name[32] = {};
      EXPECT_EQ(QX_GetAttr(t_, i, 0, QX_ATTR_NAME, name), -1);
      EXPECT_STREQ(name, list[i]->name) << "index " << i;
    }
    EXPECT_EQ(GetLayer(t_, static_cast<int16_t>(list.size())), nullptr);
    EXPECT_EQ(GetLayer(t_, -1), nullptr);
  }

  std::vector<int> model_;
  // Goes up for the whole test, even across a clear, so a layer that was released cannot be
  // mistaken for a new one.
  int next_ = 0;
};

TEST_F(LayerIndex, EveryListOperationKeepsTheIndicesRight) {
  for (int i = 0; i < 5; ++i) apply(Op::Add); // 0 .. 5
  // Counts run on from 6 layers: the insertions make 12, the three accepted deletes leave 9, and
  // the moves keep 9. That is why 9 is the end for a move, 10 is refused, and the later add
  // answers 9. Changing a case shifts those after it.
  const struct Case {
    const char *what;
    Op op;
    int16_t a, b;
    int32_t answer;
  } cases[] = {
      {"insert on top", Op::Insert, 0, 0, 0},
      {"insert in the middle", Op::Insert, 3, 0, 3},
      {"insert before the last", Op::Insert, 7, 0, 7},
      {"insert at the count appends", Op::Insert, 9, 0, 9},
      {"insert past the count appends", Op::Insert, 40, 0, 40},
      {"insert at -1 appends", Op::Insert, -1, 0, -1},
      {"delete the top", Op::Delete, 0, 0, 1},
      {"delete in the middle", Op::Delete, 4, 0, 1},
      {"delete the bottom", Op::Delete, 9, 0, 1},
      {"delete past the bottom", Op::Delete, 9, 0, 0},
      {"delete at -1", Op::Delete, -1, 0, 0},
      {"move the top to the bottom", Op::Move, 0, 9, 1},
      {"move the bottom to the top", Op::Move, 8, 0, 1},
      {"move down past two", Op::Move, 1, 4, 1},
      {"move up past three", Op::Move, 6, 3, 1},
      {"move before itself", Op::Move, 2, 2, 0},
      {"move before its successor", Op::Move, 2, 3, 0},
      {"move past the count", Op::Move, 2, 10, 0},
      {"move from past the bottom", Op::Move, 9, 0, 0},
      {"add", Op::Add, 0, 0, 9},
      {"clear, then add", Op::Clear, 0, 0, 0},
      {"add after the clear", Op::Add, 0, 0, 1},
      {"insert on top after the clear", Op::Insert, 0, 0, 0},
      {"move after the clear", Op::Move, 0, 2, 1},
      {"delete after the clear", Op::Delete, 1, 0, 1},
  };
  expectLookups("before");
  for (const Case &c : cases) {
    EXPECT_EQ(apply(c.op, c.a, c.b), c.answer) << c.what;
    expectLookups(c.what);
    // Lookups fall back to the list when the table is out of step, so right answers alone do not
    // prove the table right.
    EXPECT_TRUE(LayerTableInStep(t_)) << c.what;
    if (HasFailure()) break; // the cases build on each other
  }
}

TEST_F(LayerIndex, LongRunsOfEditsKeepTheIndicesRight) {
  // Long enough for the table to grow many times and to shrink again.
  std::mt19937 random(20240611);
  for (int round = 0; round < 3000; ++round) {
    const auto count = static_cast<int16_t>(model_.size());
    // Gives 0 to n - 1. Callers pass the count plus one or two, so the draws include places at and
    // past the end, and n is at least 1 even for an empty list.
    const auto any = [&](int n) { return static_cast<int16_t>(random() % uint32_t(n)); };
    // Growing at first, then mostly shrinking.
    const int pick = any(round < 2000 ? 8 : 12);
    if (pick < 3)
      apply(Op::Add);
    else if (pick < 6)
      apply(Op::Insert, any(count + 2));
    else if (pick < 8)
      apply(Op::Move, any(count + 1), any(count + 2));
    else
      apply(Op::Delete, any(count + 1));
    // Cheap enough for every round, and it stops the run before another operation walks a broken
    // list. The full lookup check visits each layer through several exports and runs only every
    // hundredth round.
    ASSERT_TRUE(listIsWhole()) << "round " << round;
    if (round % 100 == 0) expectLookups("round " + std::to_string(round));
    if (HasFailure()) return;
  }
  expectLookups("at the end");
  EXPECT_TRUE(LayerTableInStep(t_));
}

TEST_F(LayerIndex, AListLinkedUpElsewhereIsFoundAlongItUntilSynced) {
  for (int i = 0; i < 3; ++i) apply(Op::Add); // 0 1 2 3
  // Relinked in reverse, as a reader links the list it reads: the table is
  // out of step, and the lookups take the list.
  std::vector<ColorLayer *> list;
  for (ColorLayer *l = t_->layers; l; l = l->next) list.push_back(l);
  t_->layers = nullptr;
  // Each layer goes on top of the ones before it, so 0 1 2 3 becomes 3 2 1 0. The count stays
  // right while the table still has the old order.
  for (ColorLayer *l : list) {
    l->next = t_->layers;
    t_->layers = l;
  }
  model_ = {3, 2, 1, 0};
  EXPECT_FALSE(LayerTableInStep(t_));
  expectLookups("linked elsewhere");
  SyncLayerTable(t_);
  EXPECT_TRUE(LayerTableInStep(t_));
  expectLookups("synced");
  // An operation on a list out of step brings the table in step too.
  t_->layers = list[0]; // 0 alone, the others linked off the list
  list[0]->next = nullptr;
  // The count is set by hand to match the shortened list; the table still stands for four layers.
  t_->layerCount = 1;
  // A bare record that serves only to hand the three cut-off layers to ClearLayers. Without it
  // they would stay allocated and TearDown's count would not match.
  Texture rest{};
  rest.layers = list[3];
  // Layer 1 still links to layer 0, which the texture keeps; without the cut ClearLayers would
  // release that one too.
  list[1]->next = nullptr;
  ClearLayers(&rest); // 3 2 1
  model_ = {0};
  EXPECT_FALSE(LayerTableInStep(t_));
  EXPECT_EQ(apply(Op::Insert, 1), 1);
  EXPECT_TRUE(LayerTableInStep(t_));
  expectLookups("inserted");
}

TEST_F(LayerIndex, AStoredTextureReadsBackWithItsIndices) {
  // Every third insertion goes on top and the others near the middle, so the names do not follow
  // the indices and a wrong order shows up. All the indices lie inside the list.
  for (int i = 0; i < 40; ++i) apply(Op::Insert, static_cast<int16_t>(i % 3 ? i / 2 : 0));
  QX_TextureCookie *cookie = QX_Texture2Cookie(t_);
  ASSERT_NE(cookie, nullptr);
  Texture *back = QX_Cookie2Texture(cookie);
  // Freed before the new texture is read, which must therefore stand on its own.
  QX_FreeTextureCookie(cookie);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(LayerTableInStep(back));
  ASSERT_EQ(back->layerCount, t_->layerCount);
  for (int16_t i = 0; i < back->layerCount; ++i)
    EXPECT_STREQ(GetLayer(back, i)->name, GetLayer(t_, i)->name) << "index " << i;
  // TearDown compares with a count taken before either texture existed, so this one has to be
  // released here.
  QX_FreeTexture(back);
}

TEST(TextureAlloc, OutOfMemory) {
  FreePtr(QX_ALLOC_PTR(1)); // the pool has its chunk: each request below is one
  // Taken after the pool has its first chunk, so that the chunk does not shift which request
  // fails.
  int32_t start = memoryStats().pointerCount;
  memFailAfter(1);
  EXPECT_EQ(QX_AllocTexture(), nullptr);
  memFailAfter(2); // the texture record is made, its layer is not
  // Losing the layer does not fail the call: the texture comes back with its defaults and an empty
  // list, so a caller cannot take a first layer for granted.
  Texture *t = QX_AllocTexture();
  memFailAfter(0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(QX_CountColorLayers(t), 0);
  EXPECT_EQ(t->layers, nullptr);
  EXPECT_EQ(t->ambient, 0.25);
  EXPECT_EQ(t->currentLayerIndex, 0);
  EXPECT_EQ(QX_FreeTexture(t), start);
  // Without a texture the answer is 0, not the number of blocks left.
  EXPECT_EQ(QX_FreeTexture(nullptr), 0);
}

} // namespace
} // namespace qx
