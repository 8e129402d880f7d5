// The drawing engine: a row drawn in pieces is the row drawn whole, and a
// drawing depends on nothing but the texture and the shading context it runs
// in (the exports use the calling thread's).

#include "library_setup.h"
#include "memory_balance.h"
#include "render/draw.h"
#include "render/draw_engine.h"
#include "render/pixmap.h"
#include "render/prepare.h"
#include "support/rand.h"

#include "calling_context.h"
#include "qx32100.h"

#include <gtest/gtest.h>

#include <vector>

namespace qx {
namespace {

std::vector<uint8_t> contents(const PixMap *map) {
  return std::vector<uint8_t>(map->bits,
                              map->bits + static_cast<size_t>(map->rowBytes) * map->height);
}

void paint(PixMap *map) {
  for (int y = 0; y < map->height; ++y)
    for (int x = 0; x < map->width; ++x) setPixel(map, x, y, 0.2, 0.6, 0.4);
}

// Tiled marble over clouds at a see-through map, lit: no random draws.
void tiledLayers(Texture *t) {
  AddLayer(t);
  GetLayer(t, 0)->kind = 3;
  GetLayer(t, 0)->tiling = 1.0;
  GetLayer(t, 0)->transferMode = 2;
  GetLayer(t, 1)->kind = 2;
}

// Large cells blended over grain, lit with Randomness: every sample draws
// from the generator, the grain from where the cells of the sample before
// left it (which depends on whether they came from the cell caches).
void randomDraws(Texture *t) {
  AddLayer(t);
  GetLayer(t, 0)->kind = 21;
  GetLayer(t, 0)->transferMode = 2;
  GetLayer(t, 0)->magnification = 4.0;
  GetLayer(t, 1)->kind = 20;
  for (Light &l : t->lights) l.state = 1;
  t->lights[2].randomness = 0.3;
}

class DrawEngine : public MemoryBalance {
protected:
  void TearDown() override {
    QX_RenderCleanup(texture_);
    QX_FreeTexture(texture_);
    QX_FreePixMap(map_);
    MemoryBalance::TearDown();
  }
  void make(void (*build)(Texture *), int16_t width, int16_t height) {
    texture_ = QX_AllocTexture();
    map_ = QX_AllocPixMap(width, height);
    ASSERT_NE(texture_, nullptr);
    ASSERT_NE(map_, nullptr);
    build(texture_);
    QX_RenderPrepare(texture_, map_);
    paint(map_);
  }
  Texture *texture_ = nullptr;
  PixMap *map_ = nullptr;
};

// The world x of a sample is the sum of the steps to its left from column 0,
// wherever the row piece that holds it begins: a sum of doubles that a
// product such as originX + k * stepX would not give bit for bit.
TEST_F(DrawEngine, ARowDrawnInPiecesIsTheRowDrawnWhole) {
  make(tiledLayers, 53, 17);
  for (int16_t step : {1, 3}) {
    SCOPED_TRACE(step);
    paint(map_);
    ASSERT_EQ(QX_DrawTexture(texture_, map_, step, 0, nullptr), 0);
    const std::vector<uint8_t> whole = contents(map_);

    paint(map_);
    ShadingContext context;
    setUpDrawing(texture_, wholePicture(map_, step, CacheUse::Off));
    SampleState &s = texture_->sample;
    const RowTarget target{.map = map_, .width = map_->width, .height = map_->height};
    double y = s.originY;
    for (int32_t row = 0; row < map_->height; row += step, y = y + s.stepY) {
      // Pieces that begin at every third sample, the last one short.
      for (int32_t first = 0; first < map_->width; first += 3 * step)
        drawSampleRow(texture_, s, context, {row, y, first, first + 3 * step, step}, target);
    }
    pixmapUnlock(map_);
    EXPECT_EQ(contents(map_), whole);
  }
}

// Drawn one sample at a time, every sample sees the world x that the whole
// row reaches there: the sum of stepX from originX, which differs from
// originX + k x stepX in its last bits at most columns of this row. With no
// layer, no lights and the flat geometry, the shading point of the last
// sample drawn is its world point.
TEST_F(DrawEngine, EverySamplesWorldXIsTheSumFromColumnZero) {
  make(
      [](Texture *t) {
        GetLayer(t, 0)->kind = 0;
        for (Light &l : t->lights) l.state = 0;
      },
      300, 3);
  ShadingContext context;
  const SampleState &s = texture_->sample;
  const RowTarget target{.map = map_, .width = map_->width, .height = map_->height};
  for (int16_t step : {1, 2, 7}) {
    SCOPED_TRACE(step);
    setupWindow(texture_, map_->width, map_->height, step);
    std::vector<double> sums; // x of sample k, summed as a whole row sums it
    int products = 0;
    for (double x = s.originX; sums.size() * step < 300; x = x + s.stepX) {
      products += sums.size() * s.stepX + s.originX != x;
      sums.push_back(x);
    }
    if (step == 1) {
      ASSERT_GT(products, 150) << "the row shows no difference";
    }
    for (size_t k = 0; k < sums.size(); ++k) {
      const int32_t column = static_cast<int32_t>(k) * step;
      const double next = drawSampleRow(texture_, texture_->sample, context,
                                        {0, s.originY, column, column + step, step}, target);
      ASSERT_EQ(s.shadingPoint.x, sums[k]) << "column " << column;
      ASSERT_EQ(next, sums[k] + s.stepX) << "column " << column;
    }
  }
}

// A drawing in a copy of the calling thread's context gives what the export
// gives in the context itself, and leaves the copy where the export leaves
// the context: no shading state lives anywhere else.
TEST_F(DrawEngine, TheShadingContextHoldsAllTheStateADrawingCarriesOn) {
  make(randomDraws, 29, 23);
  qx::srand(qxtest::threadRandom(), 1234);
  ASSERT_EQ(QX_DrawTexture(texture_, map_, 1, 0, nullptr), 0); // fills the cell caches
  ShadingContext copy = qxtest::threadContext();

  paint(map_);
  drawWhole(texture_, map_, 1, 0, Progress{nullptr, nullptr, nullptr}, copy);
  const std::vector<uint8_t> inCopy = contents(map_);
  paint(map_);
  ASSERT_EQ(QX_DrawTexture(texture_, map_, 1, 0, nullptr), 0);
  EXPECT_EQ(contents(map_), inCopy);
  EXPECT_EQ(qx::rand(copy.random), qx::rand(qxtest::threadRandom()));

  // The state carried on matters: a fresh context draws another picture.
  ShadingContext fresh;
  paint(map_);
  drawWhole(texture_, map_, 1, 0, Progress{nullptr, nullptr, nullptr}, fresh);
  EXPECT_NE(contents(map_), inCopy);
}

} // namespace
} // namespace qx
