// Render preparation: the picture window, the work area, picture maps, the
// light preview and cleanup.

#include "render/prepare.h"

#include "memory_balance.h"
#include "render/caches.h"
#include "support/matrix.h"

#include "qx32100.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

// Each test gets a fresh texture and an unlocked map of 100 by 50 pixels. Both belong to the
// fixture, so a test frees only what it allocates itself.
class Prepare : public MemoryBalance {
protected:
  void SetUp() override {
    MemoryBalance::SetUp();
    texture_ = QX_AllocTexture();
    map_ = QX_AllocPixMap(100, 50);
    ASSERT_NE(texture_, nullptr);
    ASSERT_NE(map_, nullptr);
  }
  void TearDown() override {
    // Cleanup comes first because a prepared texture keeps a lock on the map and a pointer to it.
    // A test that has already cleaned up loses nothing, as a second cleanup does nothing. The base
    // class goes last, when the texture and map are gone.
    QX_RenderCleanup(texture_);
    QX_FreeTexture(texture_);
    QX_FreePixMap(map_);
    MemoryBalance::TearDown();
  }
  RenderState *state() { return texture_->sample.renderState; }
  Texture *texture_ = nullptr;
  PixMap *map_ = nullptr;
};

// The shorter side spans 8 units, so at 200x100 a pixel is 8 / 100 = 0.08 wide and the origin lies
// half the picture away: -100 * 0.08 = -8 and -50 * 0.08 = -4. A pixel step of 4 makes the stride
// 4 * 0.08 = 0.32 but must leave the origin at -4, or coarse and fine renderings would not line
// up.
TEST(SetupWindow, OriginsAndStepsFollowTheShorterSide) {
  Texture *t = QX_AllocTexture();
  struct Case {
    int16_t w, h, step;
    double stepXY, originX, originY;
  } cases[] = {
      {200, 100, 1, 0.08, -8.0, -4.0},
      {100, 200, 1, 0.08, -4.0, -8.0},
      {100, 100, 1, 0.08, -4.0, -4.0},
      {100, 100, 4, 0.32, -4.0, -4.0},
  };
  for (const Case &c : cases) {
    setupWindow(t, c.w, c.h, c.step);
    const SampleState &s = t->sample;
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " step " << c.step);
    EXPECT_DOUBLE_EQ(s.stepX, c.stepXY);
    EXPECT_DOUBLE_EQ(s.stepY, c.stepXY);
    EXPECT_DOUBLE_EQ(s.originX, c.originX);
    EXPECT_DOUBLE_EQ(s.originY, c.originY);
    EXPECT_EQ(s.width, c.w);
    EXPECT_EQ(s.height, c.h);
    EXPECT_EQ(s.pixelStep, c.step);
    EXPECT_EQ(s.column, 0);
    EXPECT_EQ(s.row, 0);
  }
  QX_FreeTexture(t);
}

TEST(SetupWindow, BevelInPixels) {
  Texture *t = QX_AllocTexture();
  setupWindow(t, 100, 60, 1);
  EXPECT_EQ(t->sample.bevelSize, 3);
  // The rectangle is the picture drawn in by the bevel on all four sides: 100 - 3 = 97 and 60 - 3
  // = 57.
  const int16_t expected[4] = {3, 3, 97, 57};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t->sample.bevelRect[i], expected[i]);
  // A stored bevel width may be any double: it never makes an undefined
  // conversion.
  for (double width : {1e300, -1e300, 0.0 / 0.0}) {
    t->bevelWidth = width;
    setupWindow(t, 100, 60, 1);
    // A huge width must end at 32767 or above instead of wrapping to a negative size. NaN > 0 is
    // false, so NaN shares the lower bound with -1e300.
    EXPECT_GE(t->sample.bevelSize, width > 0 ? 32767 : -32768);
  }
  QX_FreeTexture(t);
}

TEST_F(Prepare, PreparedUntilCleanup) {
  EXPECT_EQ(QX_IsRenderPrepared(texture_), 0);
  QX_RenderPrepare(texture_, map_);
  EXPECT_EQ(QX_IsRenderPrepared(texture_), 1);
  EXPECT_EQ(state()->cacheHolder, map_);
  EXPECT_EQ(map_->lockCount, 1);
  // A new texture already has one colour layer, so the count is 1 without any call to
  // QX_AddColorLayer.
  EXPECT_EQ(state()->preparedLayers, 1);
  QX_RenderCleanup(texture_);
  EXPECT_EQ(QX_IsRenderPrepared(texture_), 0);
  EXPECT_EQ(map_->lockCount, 0);
  QX_RenderCleanup(texture_); // nothing happens for an unprepared texture
}

// The matrices lead from texture space into the space of the layer or bump, so they undo its
// placement: a layer moved to (1, 2, 3) sees that point as its origin, magnification 0.5 takes x =
// 0.5 to 1, and a bump scale of 2 takes x = 2 to 1.
TEST_F(Prepare, MatricesOfEveryLayerAndTheBump) {
  QX_AddColorLayer(texture_);
  GetLayer(texture_, 1)->translate = {1, 2, 3};
  GetLayer(texture_, 0)->magnification = 0.5;
  texture_->bump.scale = {2, 2, 2};
  QX_RenderPrepare(texture_, map_);
  Point3 p = transformPoint(state()->layerMatrices[1], {1, 2, 3});
  EXPECT_NEAR(p.x, 0, 1e-12);
  EXPECT_NEAR(p.z, 0, 1e-12);
  p = transformPoint(state()->layerMatrices[0], {0.5, 0, 0});
  EXPECT_NEAR(p.x, 1, 1e-12);
  p = transformPoint(texture_->sample.bumpMatrix, {2, 0, 0});
  EXPECT_NEAR(p.x, 1, 1e-12);
}

TEST_F(Prepare, PicturesOnlyForImageMapLayersAndTheBumpMap) {
  QX_AddColorLayer(texture_);
  QX_AddColorLayer(texture_);
  GetLayer(texture_, 2)->kind = kColorImageMap;
  texture_->bump.kind = kBumpMap;
  QX_RenderPrepare(texture_, map_);
  EXPECT_EQ(state()->pictures[0], nullptr);
  EXPECT_EQ(state()->pictures[1], nullptr);
  ASSERT_NE(state()->pictures[2], nullptr);
  EXPECT_EQ(state()->pictures[2]->width, 100);
  EXPECT_EQ(state()->pictures[2]->height, 50);
  ASSERT_NE(state()->bumpPicture, nullptr);
  // The bump picture is two pixels larger than the map in both directions, whereas a layer picture
  // has exactly the size of the map.
  EXPECT_EQ(state()->bumpPicture->width, 102);
  EXPECT_EQ(state()->bumpPicture->height, 52);
  // Preparing again replaces them.
  GetLayer(texture_, 2)->kind = kColorSolid;
  QX_RenderPrepare(texture_, map_);
  EXPECT_EQ(state()->pictures[2], nullptr);
  EXPECT_NE(state()->bumpPicture, nullptr);
}

// The per-layer arrays must follow the real layer count. The last index, 39, is checked in both
// the matrices and the pictures.
TEST_F(Prepare, FortyLayersWithPicturesBeyondTheEighth) {
  while (QX_CountColorLayers(texture_) < 40) QX_AddColorLayer(texture_);
  GetLayer(texture_, 39)->kind = kColorImageMap;
  GetLayer(texture_, 39)->translate = {5, 0, 0};
  QX_RenderPrepare(texture_, map_);
  EXPECT_EQ(state()->preparedLayers, 40);
  EXPECT_NE(state()->pictures[39], nullptr);
  EXPECT_NEAR(transformPoint(state()->layerMatrices[39], {5, 0, 0}).x, 0, 1e-12);
}

TEST_F(Prepare, SecondPreparationKeepsTheFirstCacheHolder) {
  PixMap *other = QX_AllocPixMap(20, 20);
  QX_RenderPrepare(texture_, map_);
  QX_AddColorLayer(texture_);
  QX_RenderPrepare(texture_, other);
  // The second call refreshes the layer data, now two layers, but neither switches to the other
  // map nor locks it. That is why the other map can be freed here while the fixture keeps the
  // first.
  EXPECT_EQ(state()->cacheHolder, map_);
  EXPECT_EQ(state()->preparedLayers, 2);
  EXPECT_EQ(other->lockCount, 0);
  QX_RenderCleanup(texture_);
  QX_FreePixMap(other);
}

TEST_F(Prepare, LightPreviewWhenItsSlotIsDirtyAndALightIsOn) {
  ASSERT_EQ(QX_AllocCaches(map_, 1), 1);
  // The preview needs both a dirty light slot and a light that is on. The lights are left as
  // allocated, so a new texture must have at least one on.
  QX_SetCacheDirty(map_, kLightSlot, 1);
  texture_->ambient = 0.4;
  texture_->metallicity = 0.7;
  QX_RenderPrepare(texture_, map_);
  ASSERT_NE(state()->lightTexture, nullptr);
  EXPECT_EQ(state()->lightCache, QX_GetLayerCache(map_, kLightSlot));
  Texture *preview = state()->lightTexture;
  EXPECT_EQ(preview->ambient, 0.4);
  // The preview is not a plain copy: ambient and the diffuse colours carry over, but metallicity
  // becomes 0 and the lights are moved to fixed places in a row, at x = -3.2, 0 and 3.2.
  EXPECT_EQ(preview->metallicity, 0.0);
  EXPECT_EQ(preview->lights[0].location.x, -3.2);
  EXPECT_EQ(preview->lights[1].location.x, 0.0);
  EXPECT_EQ(preview->lights[2].location.x, 3.2);
  EXPECT_EQ(preview->lights[2].location.z, 3.0);
  EXPECT_EQ(preview->lights[0].diffuse, texture_->lights[0].diffuse);

  // All lights off: no preview this time, but the copy is kept for later.
  for (Light &l : texture_->lights) l.state = kLightOff;
  QX_RenderPrepare(texture_, map_);
  // lightCache tells whether this preparation has a preview. lightTexture can't, since it stays
  // set from an earlier one.
  EXPECT_EQ(state()->lightCache, nullptr);
  EXPECT_EQ(state()->lightTexture, preview);
  // A clean slot: no preview either.
  texture_->lights[1].state = kLightOn;
  QX_SetCacheDirty(map_, kLightSlot, 0);
  QX_RenderPrepare(texture_, map_);
  EXPECT_EQ(state()->lightCache, nullptr);
}

TEST_F(Prepare, NullArgumentsChangeNothing) {
  QX_RenderPrepare(nullptr, map_);
  QX_RenderPrepare(texture_, nullptr);
  EXPECT_EQ(QX_IsRenderPrepared(texture_), 0);
  EXPECT_EQ(QX_IsRenderPrepared(nullptr), 0);
  QX_RenderCleanup(nullptr);
}

TEST_F(Prepare, OutOfMemoryAtEveryStepLeavesNothingBehind) {
  QX_AddColorLayer(texture_);
  GetLayer(texture_, 1)->kind = kColorImageMap;
  texture_->bump.kind = kBumpMap;
  ASSERT_EQ(QX_AllocCaches(map_, 2), 1);
  QX_SetCacheDirty(map_, kLightSlot, 1);
  // Each round lets a later memory request fail, until a round completes without a failure. The
  // texture may come out prepared or not, but after cleanup the map must be unlocked in either
  // case.
  for (int n = 1;; ++n) {
    memFailAfter(n);
    QX_RenderPrepare(texture_, map_);
    bool failed = memFailures() > 0;
    memFailAfter(0);
    if (QX_IsRenderPrepared(texture_)) {
      EXPECT_EQ(state()->cacheHolder, map_);
      QX_RenderCleanup(texture_);
    }
    EXPECT_EQ(map_->lockCount, 0) << "request " << n;
    // New caches with a dirty light slot give the next round the same starting point, so its
    // requests come in the same order.
    QX_FreeCaches(map_);
    ASSERT_EQ(QX_AllocCaches(map_, 2), 1);
    QX_SetCacheDirty(map_, kLightSlot, 1);
    if (!failed) break;
  }
  // A failure while preparing again keeps the texture prepared and drawable.
  QX_RenderPrepare(texture_, map_);
  // Here the texture stays prepared from round to round. Whichever request fails, it must keep its
  // matrices, since drawing relies on them.
  for (int n = 1;; ++n) {
    memFailAfter(n);
    QX_RenderPrepare(texture_, map_);
    bool failed = memFailures() > 0;
    memFailAfter(0);
    EXPECT_EQ(QX_IsRenderPrepared(texture_), 1) << "request " << n;
    EXPECT_NE(state()->layerMatrices, nullptr);
    if (!failed) break;
  }
}

} // namespace
} // namespace qx
