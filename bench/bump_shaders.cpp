// Cost of one bump-shaded sample for every bump kind at the parameters of a
// new texture, plainly and with the four tiling passes (2, 1, 5, then 6). The
// samples walk a 256 x 256 picture row by row, as a drawing does, so that
// the cellular relief finds its cells cached as it would there.
#include <benchmark/benchmark.h>

#include <vector>

#include "frame/texture.h"
#include "qx32100.h"
#include "shading/bump_shaders.h"
#include "shading/shading_context.h"
#include "support/types.h"

namespace {

constexpr int kSide = 256;
constexpr double kStep = 8.0 / kSide; // the shorter side spans 8 world units
constexpr double kOrigin = -4.0;

struct Bench {
  qx::Texture *texture;
  std::vector<qx::Point3> points; // the picture's samples in drawing order
  qx::ShadingContext context;
};

Bench &bench() {
  static Bench b = [] {
    QX_InitLibrary();
    Bench made{QX_AllocTexture(), {}, {}};
    made.points.reserve(kSide * kSide);
    for (int row = 0; row < kSide; ++row)
      for (int column = 0; column < kSide; ++column)
        made.points.push_back({kOrigin + column * kStep, kOrigin + row * kStep, 1.477});
    return made;
  }();
  return b;
}

void BM_BumpPlain(benchmark::State &state, int16_t kind, int16_t mode) {
  Bench &b = bench();
  qx::Texture *t = b.texture;
  t->bump.kind = kind;
  t->bump.pictureMapping = mode;
  qx::setTilePass(b.context.tile, qx::TileFrame{kOrigin, kOrigin, 0, 0, kSide, kSide},
                  {0.0, 0.0, 0.0}, qx::TilePlain);
  size_t i = 0;
  for (auto _ : state) {
    t->sample.texturePoint = b.points[i];
    t->sample.normal = {0.0, 0.0, 1.0};
    qx::shadeBump(t, t->sample, b.context);
    benchmark::DoNotOptimize(t->sample.normal);
    if (++i == b.points.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

// One tiled sample: the three recording passes and the blending one.
void BM_BumpTiled(benchmark::State &state, int16_t kind, int16_t mode) {
  Bench &b = bench();
  qx::Texture *t = b.texture;
  t->bump.kind = kind;
  t->bump.pictureMapping = mode;
  constexpr int16_t kPasses[] = {qx::TileShiftX, qx::TileShiftY, qx::TileShiftXY, qx::TileBlend};
  size_t i = 0;
  for (auto _ : state) {
    const qx::TileFrame frame{
        kOrigin, kOrigin, static_cast<int16_t>(i % kSide), static_cast<int16_t>(i / kSide),
        kSide,   kSide};
    for (int16_t pass : kPasses) {
      t->sample.texturePoint = qx::setTilePass(b.context.tile, frame, b.points[i], pass);
      t->sample.normal = {0.0, 0.0, 1.0};
      qx::shadeBump(t, t->sample, b.context);
    }
    benchmark::DoNotOptimize(t->sample.normal);
    if (++i == b.points.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

#define QX_BUMP_BENCH(label, kind, mode)                                                           \
  BENCHMARK_CAPTURE(BM_BumpPlain, label, kind, mode);                                              \
  BENCHMARK_CAPTURE(BM_BumpTiled, label, kind, mode)

QX_BUMP_BENCH(None, 0, 0);
QX_BUMP_BENCH(Waves, 1, 0);
QX_BUMP_BENCH(Ripples, 2, 0);
QX_BUMP_BENCH(Wrinkles, 3, 0);
QX_BUMP_BENCH(Bumps, 4, 0);
QX_BUMP_BENCH(Dents, 5, 0);
QX_BUMP_BENCH(Cell0, 8, 0);
QX_BUMP_BENCH(Cell1, 8, 1);
QX_BUMP_BENCH(Cell2, 8, 2);
QX_BUMP_BENCH(Cell3, 8, 3);
QX_BUMP_BENCH(Cell4, 8, 4);
QX_BUMP_BENCH(Cell5, 8, 5);
QX_BUMP_BENCH(Lobes, 9, 0);

} // namespace

BENCHMARK_MAIN();
