// Whole drawings of 512 x 512 pixels (QX_DrawTexture at step 1), reported in
// time per pixel: a one-layer texture of each procedural colour kind (lights
// off, flat), a four-layer texture with a bump layer and two lights on a
// bevel, and the same with every layer and the bump tiled.

#include "qx32100.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr int16_t kSide = 512;
constexpr double kPixels = double{kSide} * kSide;

void setShort(QX_Texture *t, int16_t scope, int16_t id, int16_t value) {
  QX_SetAttr(t, scope, 0, id, &value);
}
void setDouble(QX_Texture *t, int16_t scope, int16_t sub, int16_t id, double value) {
  QX_SetAttr(t, scope, sub, id, &value);
}

enum : int16_t { kKind = 19, kMode = 20, kBumpKind = 37, kLightState = 45, kTiling = 64 };
enum : int16_t { kBevelWidth = 59, kGeometry = 60 };

void drawAndCount(benchmark::State &state, QX_Texture *texture) {
  QX_PixMap *map = QX_AllocPixMap(kSide, kSide);
  QX_RenderPrepare(texture, map);
  for (auto _ : state) {
    QX_DrawTexture(texture, map, 1, kSide, nullptr);
    benchmark::ClobberMemory();
  }
  state.counters["per_pixel"] = benchmark::Counter(
      state.iterations() * kPixels, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  QX_RenderCleanup(texture);
  QX_FreePixMap(map);
  QX_FreeTexture(texture);
}

QX_Texture *newTexture() {
  static const int16_t ready = QX_InitLibrary();
  (void)ready;
  return QX_AllocTexture();
}

void BM_OneLayer(benchmark::State &state) {
  QX_Texture *t = newTexture();
  setShort(t, 0, kKind, static_cast<int16_t>(state.range(0)));
  for (int16_t light = 1; light <= 3; ++light) setDouble(t, -3, light, kLightState, 0.0);
  drawAndCount(state, t);
}
BENCHMARK(BM_OneLayer)
    ->DenseRange(2, 8)
    ->DenseRange(15, 21)
    ->Arg(24)
    ->ArgName("kind")
    ->Unit(benchmark::kMillisecond);

// Granite, Clouds, Wood and Marble composited by four modes, Wrinkles, lights
// 1 and 2, a bevel; tiled = every layer and the bump run the tiling passes.
void BM_FourLayersBumpTwoLights(benchmark::State &state) {
  QX_Texture *t = newTexture();
  const int16_t kinds[4] = {8, 2, 4, 3}, modes[4] = {10, 2, 4, 0};
  const bool tiled = state.range(0) != 0;
  for (int16_t i = 0; i < 4; ++i) {
    if (i > 0) QX_AddColorLayer(t);
    setShort(t, i, kKind, kinds[i]);
    setShort(t, i, kMode, modes[i]);
    if (tiled) setDouble(t, i, 0, kTiling, 1.0);
  }
  setShort(t, -1, kBumpKind, 3);
  if (tiled) setDouble(t, -1, 0, kTiling, 1.0);
  setDouble(t, -3, 1, kLightState, 1.0);
  setDouble(t, -3, 2, kLightState, 1.0);
  setShort(t, -2, kGeometry, 1);
  setDouble(t, -2, 0, kBevelWidth, 0.1);
  drawAndCount(state, t);
}
BENCHMARK(BM_FourLayersBumpTwoLights)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("tiled")
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
