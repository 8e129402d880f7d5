// Element transfer between two textures: every kind, the consumption of the
// source, the refusals, and the ownership of maps, host-data tables and
// handles after a layer copy.

#include "frame/element_transfer.h"

#include "colormap/colormap.h"
#include "frame/attributes.h"
#include "qx32100.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace qx {
namespace {

// A new texture already has one layer, so the loop adds the remaining ones. It ends when
// layerCount has grown far enough, so call this before any request is set to fail.
Texture *textureWithLayers(int layers) {
  Texture *t = QX_AllocTexture();
  while (t->layerCount < layers) QX_AddColorLayer(t);
  return t;
}

// Builds a table of four-byte records. An empty list gives a table with no records, which is not
// the same as a null table; the layer copy test relies on that difference.
VarTable *intTable(std::initializer_list<int32_t> values) {
  auto n = static_cast<uint32_t>(values.size());
  VarTable *table = VarTableNew(4, n, 8);
  // Append takes the address of the table pointer and returns the first new record, so the values
  // are written in place afterwards.
  auto *records = static_cast<int32_t *>(VarTableAppend(&table, n));
  for (int32_t v : values) *records++ = v;
  return table;
}

std::vector<int32_t> valuesOf(VarTable *table) {
  std::vector<int32_t> values;
  for (uint32_t i = 0; i < VarTableCount(table); ++i)
    values.push_back(*VarTableAt<int32_t>(table, i));
  return values;
}

std::vector<double> spansOf(ColorMap *map) {
  std::vector<double> values;
  for (uint32_t i = 0; i < VarTableCount(map); ++i) {
    const auto *s = VarTableAt<double>(map, i);
    // Each span record is read as ten doubles, so two maps compare equal when their spans agree in
    // number and in every value.
    values.insert(values.end(), s, s + 10);
  }
  return values;
}

// A map with an extra pin at location, to tell maps apart.
void addPin(ColorLayer *layer, double location) {
  // Red follows the position, so maps with pins at different places differ in colour as well.
  Rgba c{location, 0.5, 0.25, 1.0};
  colorMapInsertPin(&layer->colorMap, location, c, c);
}

double attr(Texture *t, int16_t scope, int16_t id, int16_t sub = 0) {
  // A value that no test sets, so an id that GetAttr refuses without writing stands out in a
  // comparison.
  double v = -12345.0;
  GetAttr(t, scope, sub, id, &v);
  return v;
}

void setAttr(Texture *t, int16_t scope, int16_t id, double v, int16_t sub = 0) {
  // SetAttr answers -1 on success. A failure here ends this helper and not the calling test. The
  // sub index goes before the id in the call but comes last in the helper, where it may be left
  // out.
  ASSERT_EQ(SetAttr(t, scope, sub, id, &v), -1) << "id " << id << " scope " << scope;
}

// Byte images of a texture record and of its layer records.
std::vector<unsigned char> imageOf(Texture *t) {
  std::vector<unsigned char> bytes(reinterpret_cast<unsigned char *>(t),
                                   reinterpret_cast<unsigned char *>(t + 1));
  // The layer records are taken as raw bytes, their pointers included, so a map exchanged for an
  // equal one at another address also counts as a change. The spans are added because a record
  // holds only the pointer to them.
  for (ColorLayer *l = t->layers; l; l = l->next) {
    auto *p = reinterpret_cast<unsigned char *>(l);
    bytes.insert(bytes.end(), p, p + sizeof(ColorLayer));
    auto spans = spansOf(l->colorMap);
    auto *s = reinterpret_cast<unsigned char *>(spans.data());
    bytes.insert(bytes.end(), s, s + spans.size() * sizeof(double));
  }
  return bytes;
}

class Transfer : public ::testing::Test {
protected:
  void SetUp() override {
    // Done before the counts are taken, so that the chunk does not show up as a leak of the first
    // test that allocates.
    FreePtr(QX_ALLOC_PTR(1)); // the pool's first chunk
    start_ = memoryStats();
  }
  void TearDown() override {
    // Switched off first, in case a test stopped with a failing request still set.
    memFailAfter(0);
    MemoryStats now = memoryStats();
    EXPECT_EQ(now.pointerCount, start_.pointerCount) << "pointer blocks leaked";
    EXPECT_EQ(now.handleCount, start_.handleCount) << "handle blocks leaked";
  }
  // Transfers and checks what every kind 1..8 ends with: the source released,
  // its variable null, the answer the pointer count after the release.
  void consume(Texture *&source, Texture *&target, int16_t kind, int16_t count = 0,
               const int16_t *ids = nullptr) {
    int32_t result = QX_ApplyTextureElements(&source, &target, kind, count, ids);
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(result, memoryStats().pointerCount);
  }
  MemoryStats start_{};
};

TEST_F(Transfer, LightsTurnLightTwoOnAndLeaveTheRest) {
  Texture *s = textureWithLayers(1);
  Texture *t = textureWithLayers(2);
  s->lights[1].state = kLightOn;
  s->ambient = 0.6;
  s->lights[2].location = {1, 2, 3};
  // The bump kind, the kind of layer 1 and the lighting name are set to values the source does not
  // have, so a transfer that copied too much would overwrite them.
  t->bump.kind = kBumpWrinkles;
  GetLayer(t, 1)->kind = kColorCheckers;
  std::memcpy(t->lightingName, "Mine", 5);
  consume(s, t, 4);
  EXPECT_EQ(t->lights[1].state, 1);
  EXPECT_EQ(t->ambient, 0.6);
  EXPECT_EQ(t->lights[2].location.y, 2.0);
  EXPECT_EQ(t->bump.kind, 3);
  EXPECT_EQ(GetLayer(t, 1)->kind, 5);
  EXPECT_EQ(t->layerCount, 2);
  EXPECT_STREQ(t->lightingName, "Mine"); // a global setting
  QX_FreeTexture(t);
}

TEST_F(Transfer, SurfaceSettingsLeaveAmbientAndOtherLights) {
  Texture *s = textureWithLayers(1);
  Texture *t = textureWithLayers(1);
  setAttr(s, kScopeLights, kAttrRoughness, 0.2);
  setAttr(s, kScopeLights, kAttrBrilliance, 0.9);
  setAttr(s, kScopeLights, kAttrMetallicity, 0.3);
  setAttr(s, kScopeLights, kAttrAmbient, 0.6);
  // Gives the randomness 0.5 to the lights of the source together, while the transfer is expected
  // to carry over that of light 1 alone.
  setAttr(s, kScopeLights, kAttrAllRandomness, 0.5); // Randomness of all lights
  consume(s, t, 7);
  EXPECT_EQ(attr(t, kScopeLights, kAttrRoughness), 0.2);
  EXPECT_DOUBLE_EQ(attr(t, kScopeLights, kAttrBrilliance), 0.9);
  EXPECT_EQ(attr(t, kScopeLights, kAttrMetallicity), 0.3);
  // The target keeps its own 0.25 although the source has 0.6.
  EXPECT_EQ(attr(t, kScopeLights, kAttrAmbient), 0.25);
  EXPECT_EQ(attr(t, kScopeLights, kAttrLightRandomness, 1), 0.5);
  // Lights 2 and 3 of the target keep the values they had, 0.0 and 0.04, and do not take the 0.5
  // of the source.
  EXPECT_EQ(attr(t, kScopeLights, kAttrLightRandomness, 2), 0.0);
  EXPECT_EQ(attr(t, kScopeLights, kAttrLightRandomness, 3), 0.04);
  QX_FreeTexture(t);
}

TEST_F(Transfer, MismatchedScopesCopyNothingAndStillReleaseTheSource) {
  struct Case {
    int16_t source, target;
  } cases[] = {
      {kScopeBump, 0}, {0, kScopeLights}, {kScopeGlobal, kScopeBump}, {kScopeLights, 1}, {5, 0},
      {0, 7},          {-4, -4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.source << " -> " << c.target);
    Texture *s = textureWithLayers(2);
    Texture *t = textureWithLayers(2);
    // The source differs from the target in its bump, a light and both layers, so a copy of any of
    // these would show in the image.
    s->bump.kind = kBumpBumps;
    s->lights[2].state = kLightOn;
    GetLayer(s, 0)->kind = kColorAgate;
    GetLayer(s, 1)->kind = kColorGranite;
    s->currentLayerIndex = c.source;
    t->currentLayerIndex = c.target;
    // Taken after the index is set, because currentLayerIndex is part of the record that is
    // compared.
    auto before = imageOf(t);
    consume(s, t, 1);
    EXPECT_EQ(imageOf(t), before);
    QX_FreeTexture(t);
  }
}

TEST_F(Transfer, LayerCopyGivesTheTargetLayerItsOwnMapTablesAndNoHandle) {
  Texture *s = textureWithLayers(1);
  Texture *t = textureWithLayers(3);
  ColorLayer *from = GetLayer(s, 0);
  std::memcpy(from->name, "Veins", 6);
  from->kind = kColorMarble;
  from->foreColor = {0.1, 0.2, 0.3, 1.0};
  from->turbulence = 0.9;
  from->extraParams[2] = 4.0;
  addPin(from, 0.4);
  from->hostTableA = intTable({7, 8});
  // An empty table has to arrive as an empty table and not as null.
  from->hostTableD = intTable({});
  from->hostHandle = static_cast<int16_t>(QX_ALLOC_HANDLE(16));
  // The source is gone after the transfer, so what the checks need is kept here: the pointers to
  // compare addresses, the handle to release it, and the spans by value.
  VarTable *sourceTableA = from->hostTableA, *sourceTableD = from->hostTableD;
  Handle sourceHandle = static_cast<Handle>(from->hostHandle);
  auto sourceSpans = spansOf(from->colorMap);
  ColorMap *sourceMap = from->colorMap;

  ColorLayer *to = GetLayer(t, 1);
  ColorLayer *after = to->next;
  // Content that the target layer already owns. The copy has to release it, or the counts in
  // TearDown would not balance.
  to->hostTableB = intTable({1});
  to->hostHandle = static_cast<int16_t>(QX_ALLOC_HANDLE(16)); // parked with the layer
  int32_t handles = memoryStats().handleCount;
  s->currentLayerIndex = 0;
  t->currentLayerIndex = 1;
  consume(s, t, 1);

  ASSERT_EQ(GetLayer(t, 1), to); // the same record keeps its place in the list
  // The link to the next layer belongs to the list of the target and must not be overwritten by
  // that of the source record.
  EXPECT_EQ(to->next, after);
  EXPECT_EQ(t->layerCount, 3);
  EXPECT_STREQ(to->name, "Veins");
  EXPECT_EQ(to->kind, 3);
  EXPECT_EQ(to->foreColor.g, 0.2);
  EXPECT_EQ(to->turbulence, 0.9);
  EXPECT_EQ(to->extraParams[2], 4.0);
  // Source and copy exist side by side until the source is released, so a copy of its own must
  // have another address.
  EXPECT_NE(to->colorMap, sourceMap);
  EXPECT_EQ(spansOf(to->colorMap), sourceSpans);
  ASSERT_NE(to->hostTableA, nullptr);
  EXPECT_NE(to->hostTableA, sourceTableA);
  EXPECT_EQ(valuesOf(to->hostTableA), (std::vector<int32_t>{7, 8}));
  ASSERT_NE(to->hostTableD, nullptr);
  EXPECT_NE(to->hostTableD, sourceTableD);
  EXPECT_EQ(VarTableCount(to->hostTableD), 0u);
  EXPECT_EQ(to->hostTableB, nullptr); // the target's former table went with its content
  EXPECT_EQ(to->hostHandle, 0);
  // Two handles were in use before the transfer. That of the target is gone and that of the source
  // is still allocated.
  EXPECT_EQ(memoryStats().handleCount, handles - 1); // its former handle was released
  EXPECT_EQ(GetLayer(t, 0)->kind, 1);
  EXPECT_EQ(GetLayer(t, 2)->kind, 1);

  // Releasing the source texture left its handle alone, so the test has to give it back or
  // TearDown reports it.
  QX_FREE_HANDLE(sourceHandle);
  QX_FreeTexture(t);
}

TEST_F(Transfer, GlobalAndBumpGroups) {
  Texture *s = textureWithLayers(1);
  Texture *t = textureWithLayers(1);
  std::memcpy(s->name, "Rusty", 6);
  std::memcpy(s->lightingName, "Noon", 5);
  s->geometryType = kGeometryRounded;
  s->bevelWidth = 0.3;
  s->hostText128[0] = 'h';
  s->hostTable = intTable({5});
  s->textureOption = 9;
  s->layerViewMode = kViewCurrent;
  s->bump.kind = kBumpBumps;
  s->bump.amplitude = 0.9;
  std::memcpy(s->bump.pictureFile, "b.bmp", 6);
  s->bump.hostTableB = intTable({3, 4});
  VarTable *bumpTable = s->bump.hostTableB;
  s->currentLayerIndex = kScopeGlobal;
  t->currentLayerIndex = kScopeGlobal;
  // The call clears s2 but not s, which afterwards points to a released texture and must not be
  // used again.
  Texture *s2 = s; // the same source goes on to the bump transfer below
  // Both textures stand at the global scope, and still the bump layer is copied: kind 8 does not
  // go by the current index.
  QX_ApplyTextureElements(&s2, &t, 8, 0, nullptr);
  EXPECT_EQ(s2, nullptr);
  EXPECT_EQ(t->bump.kind, 4);
  EXPECT_EQ(t->bump.amplitude, 0.9);
  EXPECT_STREQ(t->bump.pictureFile, "b.bmp");
  ASSERT_NE(t->bump.hostTableB, nullptr);
  EXPECT_NE(t->bump.hostTableB, bumpTable);
  EXPECT_EQ(valuesOf(t->bump.hostTableB), (std::vector<int32_t>{3, 4}));
  EXPECT_STREQ(t->name, ""); // kind 8 is the bump layer alone

  // A second source is needed because the first transfer released the other one. Its settings are
  // new, and kind 1 at the global scope now has to bring them over.
  Texture *g = textureWithLayers(1);
  std::memcpy(g->name, "Rusty", 6);
  g->geometryType = kGeometryRounded;
  g->hostTable = intTable({5});
  g->textureOption = 9;
  g->layerViewMode = kViewCurrent;
  g->currentLayerIndex = kScopeGlobal;
  t->currentLayerIndex = kScopeGlobal;
  VarTable *gTable = g->hostTable;
  consume(g, t, 1);
  EXPECT_STREQ(t->name, "Rusty");
  EXPECT_EQ(t->geometryType, 2);
  ASSERT_NE(t->hostTable, nullptr);
  EXPECT_NE(t->hostTable, gTable);
  EXPECT_EQ(valuesOf(t->hostTable), (std::vector<int32_t>{5}));
  // The option and the view mode stay as the target had them, 1 and 0, although the source was
  // given other values for both.
  EXPECT_EQ(t->textureOption, 1);
  EXPECT_EQ(t->layerViewMode, 0);
  EXPECT_EQ(t->currentLayerIndex, kScopeGlobal);

  QX_FreeTexture(t);
}

TEST_F(Transfer, ColourMapsMoveLayerByLayer) {
  Texture *s = textureWithLayers(3);
  Texture *t = textureWithLayers(2);
  ColorMap *maps[3];
  for (int16_t i = 0; i < 3; ++i) {
    // Pins at 0.1, 0.2 and 0.3 make the three maps different from one another.
    addPin(GetLayer(s, i), 0.1 * (i + 1));
    maps[i] = GetLayer(s, i)->colorMap;
  }
  consume(s, t, 5);
  // The very map of the source moves here, where kind 1 makes a copy. The source must give it up
  // before it is released, and the target frees it from then on.
  EXPECT_EQ(GetLayer(t, 0)->colorMap, maps[0]);
  EXPECT_EQ(GetLayer(t, 1)->colorMap, maps[1]);
  QX_FreeTexture(t); // the source's layer 2 map went with the source
}

TEST_F(Transfer, CurrentLayerMapMovesOnlyBetweenLayers) {
  Texture *s = textureWithLayers(2);
  Texture *t = textureWithLayers(2);
  addPin(GetLayer(s, 1), 0.3);
  ColorMap *moved = GetLayer(s, 1)->colorMap;
  s->currentLayerIndex = 1;
  t->currentLayerIndex = 0;
  consume(s, t, 2);
  // Source and target may stand at different layers: the map of layer 1 goes to layer 0.
  EXPECT_EQ(GetLayer(t, 0)->colorMap, moved);

  // The bump scope is not a layer, and 2 is the first index past two layers. The image of the
  // target includes the map moved above, so that must survive as well.
  for (int16_t sourceIndex : {kScopeBump, int16_t{2}}) {
    Texture *s2 = textureWithLayers(2);
    s2->currentLayerIndex = sourceIndex;
    auto before = imageOf(t);
    consume(s2, t, 2);
    EXPECT_EQ(imageOf(t), before) << sourceIndex;
  }
  QX_FreeTexture(t);
}

TEST_F(Transfer, ListedAttributesAtTheCurrentScopes) {
  Texture *s = textureWithLayers(1);
  Texture *t = textureWithLayers(2);
  std::memcpy(GetLayer(s, 0)->name, "Wood", 5);
  GetLayer(s, 0)->kind = kColorWood;
  // Differs from the untouched value, so the check on the target can tell a copy from a default.
  setAttr(s, 0, kAttrPinTransparencyRight, 0.25);   // pin 0's right transparency
  setAttr(s, 0, kAttrPinTransparencyLeft, 0.75, 1); // pin 1's left: sub 0 throughout, so not copied
  setAttr(s, 0, kAttrTurbulence, 0.125);
  s->currentLayerIndex = 0;
  t->currentLayerIndex = 1;
  const int16_t ids[] = {kAttrName,
                         kAttrColorKind,
                         kAttrPinTransparencyRight,
                         kAttrPinTransparencyLeft,
                         kAttrTurbulence,
                         99};
  consume(s, t, 3, 5, ids); // the count leaves 99 out
  EXPECT_STREQ(GetLayer(t, 1)->name, "Wood");
  EXPECT_EQ(GetLayer(t, 1)->kind, 4);
  EXPECT_EQ(attr(t, 1, kAttrPinTransparencyRight), 0.25);
  // Pin 1 of the target keeps its 1.0 and does not take the 0.75 of the source.
  EXPECT_EQ(attr(t, 1, kAttrPinTransparencyLeft, 1), 1.0);
  EXPECT_EQ(attr(t, 1, kAttrTurbulence), 0.125);
  EXPECT_EQ(GetLayer(t, 0)->kind, 1);

  // At the light scope the per-light ids are refused with sub 0.
  Texture *l = textureWithLayers(1);
  l->lights[1].state = kLightOn;
  setAttr(l, kScopeLights, kAttrAmbient, 0.5);
  l->currentLayerIndex = kScopeLights;
  t->currentLayerIndex = kScopeLights;
  const int16_t lightIds[] = {kAttrLightState, kAttrAmbient};
  // A refused id does not end the transfer: the light state is listed first, and the ambient value
  // behind it still arrives.
  consume(l, t, 3, 2, lightIds);
  EXPECT_EQ(t->ambient, 0.5);
  EXPECT_EQ(t->lights[1].state, 0);

  Texture *none = textureWithLayers(1);
  none->ambient = 0.9;
  auto before = imageOf(t);
  // A null list copies nothing even with a count of 2, and the source is released all the same.
  consume(none, t, 3, 2, nullptr);
  EXPECT_EQ(imageOf(t), before);
  QX_FreeTexture(t);
}

TEST_F(Transfer, ListedAttributesAtEveryCommonScope) {
  Texture *s = textureWithLayers(3);
  Texture *t = textureWithLayers(2);
  setAttr(s, kScopeBump, kAttrTurbulence, 0.7);
  setAttr(s, kScopeBump, kAttrMagnification, 3.0);
  for (int16_t i = 0; i < 3; ++i) {
    // Every layer gets values of its own, 0.1, 0.2, 0.3 and 2, 4, 6, so a copy into the wrong
    // layer would show. The target has two layers, so those of the third go nowhere.
    setAttr(s, i, kAttrTurbulence, 0.1 * (i + 1));
    setAttr(s, i, kAttrMagnification, 2.0 * (i + 1));
  }
  s->ambient = 0.8;
  std::memcpy(s->name, "S", 2);
  // Takes the bytes from lights up to, but not including, textureOption. This counts on the order
  // of the members in the record, so moving them changes what is compared.
  auto lightsAndGlobal = [](Texture *x) {
    auto *p = reinterpret_cast<unsigned char *>(&x->lights);
    return std::vector<unsigned char>(p, reinterpret_cast<unsigned char *>(&x->textureOption));
  };
  auto before = lightsAndGlobal(t);
  const int16_t ids[] = {kAttrTurbulence, kAttrMagnification};
  consume(s, t, 6, 2, ids);
  EXPECT_EQ(attr(t, kScopeBump, kAttrTurbulence), 0.7);
  EXPECT_EQ(attr(t, kScopeBump, kAttrMagnification), 3.0);
  EXPECT_EQ(attr(t, 0, kAttrTurbulence), 0.1);
  EXPECT_EQ(attr(t, 0, kAttrMagnification), 2.0);
  EXPECT_EQ(attr(t, 1, kAttrTurbulence), 0.2);
  EXPECT_EQ(attr(t, 1, kAttrMagnification), 4.0);
  EXPECT_EQ(lightsAndGlobal(t), before); // both ids are refused at -3 and -2
  QX_FreeTexture(t);
}

TEST_F(Transfer, WholeTextureReplacesTheTarget) {
  Texture *s = textureWithLayers(2);
  Texture *t = textureWithLayers(1);
  Texture *former = s;
  int32_t result = QX_ApplyTextureElements(&s, &t, 0, 0, nullptr);
  // Kind 0 does not clear the source variable. Both now name one texture, which is why it is freed
  // once, and the former target must already be released for the counts to balance.
  EXPECT_EQ(s, former);
  EXPECT_EQ(t, former);
  EXPECT_EQ(result, memoryStats().pointerCount);
  QX_FreeTexture(t);
}

TEST_F(Transfer, OtherKindsAndMissingTexturesChangeNothing) {
  Texture *s = textureWithLayers(1);
  Texture *t = textureWithLayers(1);
  s->ambient = 0.7;
  auto before = imageOf(t);
  for (int16_t kind : {int16_t{9}, int16_t{-1}, int16_t{100}, int16_t{-32768}}) {
    // A copy of the variable is passed, so that s still holds the original to compare with
    // afterwards.
    Texture *source = s;
    // An unknown kind is handed back as the answer, and the source is neither released nor
    // cleared.
    EXPECT_EQ(QX_ApplyTextureElements(&source, &t, kind, 0, nullptr), kind);
    EXPECT_EQ(source, s);
  }
  Texture *none = nullptr;
  // Names the target itself as the source. This must be refused, since releasing the source would
  // take the target with it.
  Texture *same = t;
  for (int16_t kind : {int16_t{0}, int16_t{4}}) {
    EXPECT_EQ(QX_ApplyTextureElements(nullptr, &t, kind, 0, nullptr), QX_ERR_NO_TEXTURE);
    EXPECT_EQ(QX_ApplyTextureElements(&s, nullptr, kind, 0, nullptr), QX_ERR_NO_TEXTURE);
    EXPECT_EQ(QX_ApplyTextureElements(&none, &t, kind, 0, nullptr), QX_ERR_NO_TEXTURE);
    EXPECT_EQ(QX_ApplyTextureElements(&same, &t, kind, 0, nullptr), QX_ERR_NO_TEXTURE);
    EXPECT_EQ(same, t);
  }
  // An empty target variable is an error for kind 4, while kind 0 below accepts it.
  EXPECT_EQ(QX_ApplyTextureElements(&s, &none, 4, 0, nullptr), QX_ERR_NO_TEXTURE);
  EXPECT_NE(s, nullptr);
  EXPECT_EQ(imageOf(t), before);
  // Kind 0 into an empty variable hands the source over; releasing no
  // texture answers 0.
  Texture *source = s;
  EXPECT_EQ(QX_ApplyTextureElements(&source, &none, 0, 0, nullptr), 0);
  // Both variables now hold the one texture, so freeing s alone is enough.
  EXPECT_EQ(none, s);
  QX_FreeTexture(s);
  QX_FreeTexture(t);
}

TEST_F(Transfer, OutOfMemoryInALayerCopyLeavesNothingShared) {
  // The copy takes a map, then each table: fail each in turn.
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    Texture *s = textureWithLayers(1);
    Texture *t = textureWithLayers(1);
    ColorLayer *from = GetLayer(s, 0);
    addPin(from, 0.5);
    from->hostTableB = intTable({1, 2, 3});
    from->hostTableC = intTable({4});
    VarTable *b = from->hostTableB, *c = from->hostTableC;
    memFailAfter(n);
    // Calls the copy directly, so the source stays allocated and can be compared with the target.
    EXPECT_EQ(CopyElement(s, 0, t, 0), n <= 3 ? QX_ERR_NO_MEMORY : 0);
    // Read while the setting is still in force, ahead of the call that clears it.
    bool failed = memFailures() > 0;
    memFailAfter(0);
    ColorLayer *to = GetLayer(t, 0);
    EXPECT_EQ(to->colorMap == nullptr, n == 1);
    if (n != 1) {
      EXPECT_EQ(spansOf(to->colorMap), spansOf(from->colorMap));
    }
    // A refused request leaves its own pointer null and does not stop the others: with n = 2 table
    // B is missing, but the map and table C are there.
    EXPECT_EQ(to->hostTableB == nullptr, n == 2);
    EXPECT_EQ(to->hostTableC == nullptr, n == 3);
    // The target must not be left with the pointer of the source, even after a failure: both
    // textures are freed below, and a shared table would be freed twice.
    EXPECT_NE(to->hostTableB, b);
    EXPECT_NE(to->hostTableC, c);
    QX_FreeTexture(s);
    QX_FreeTexture(t);
    if (!failed) break;
  }
}

} // namespace
} // namespace qx
