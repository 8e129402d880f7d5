// Cost of one lit sample (shadeSurface on a composited colour) over a
// 256 x 256 picture walked row by row as a drawing does: with the lights of a
// new texture (light 1 on), with all three lights on, with a bump kind, and
// with the bump tiled. Items are samples: read ns per sample off the time
// per item.
#include "render/lighting.h"

#include "render/prepare.h"
#include "support/matrix.h"

#include "qx32100.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int16_t kSide = 256;

qx::Texture *newTexture() {
  static const int16_t init = QX_InitLibrary();
  benchmark::DoNotOptimize(init);
  qx::Texture *t = QX_AllocTexture();
  qx::setupWindow(t, kSide, kSide, 1);
  const qx::BumpLayer &bump = t->bump;
  qx::buildMatrices(&t->sample.bumpMatrix, bump.rotation, bump.scale, bump.translate,
                    bump.magnification);
  return t;
}

void litSamples(benchmark::State &state, qx::Texture *t) {
  qx::SampleState &s = t->sample;
  qx::ShadingContext context;
  int16_t column = 0, row = 0;
  for (auto _ : state) {
    s.column = column;
    s.row = row;
    s.shadingPoint = {s.originX + column * s.stepX, s.originY + row * s.stepY, 1.477};
    s.normal = {0.0, 0.0, 1.0};
    qx::Rgba colour{0.6, 0.5, 0.4, 1.0};
    qx::shadeSurface(t, s, context, &colour);
    benchmark::DoNotOptimize(colour);
    if (++column == kSide) {
      column = 0;
      if (++row == kSide) row = 0;
    }
  }
  state.SetItemsProcessed(state.iterations());
  QX_FreeTexture(t);
}

void BM_DefaultLight(benchmark::State &state) {
  litSamples(state, newTexture());
}
BENCHMARK(BM_DefaultLight);

void BM_ThreeLights(benchmark::State &state) {
  qx::Texture *t = newTexture();
  for (qx::Light &l : t->lights) l.state = 1;
  litSamples(state, t);
}
BENCHMARK(BM_ThreeLights);

void BM_DefaultLightBumpKind(benchmark::State &state, int16_t kind, double tiling) {
  qx::Texture *t = newTexture();
  t->bump.kind = kind;
  t->bump.tiling = tiling;
  litSamples(state, t);
}
BENCHMARK_CAPTURE(BM_DefaultLightBumpKind, waves, 1, 0.0);
BENCHMARK_CAPTURE(BM_DefaultLightBumpKind, bumps, 4, 0.0);
BENCHMARK_CAPTURE(BM_DefaultLightBumpKind, dents, 5, 0.0);
BENCHMARK_CAPTURE(BM_DefaultLightBumpKind, bumps_tiled, 4, 1.0);

} // namespace

BENCHMARK_MAIN();
