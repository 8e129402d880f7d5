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

// Light states are 16-bit: the attribute answers them as doubles but takes
// them as they are stored.
void setLight(QX_Texture *t, int16_t light, int16_t state) {
  QX_SetAttr(t, QX_SCOPE_LIGHTS, light, QX_ATTR_LIGHT_STATE, &state);
}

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
  setShort(t, 0, QX_ATTR_COLOR_KIND, static_cast<int16_t>(state.range(0)));
  for (int16_t light = 1; light <= 3; ++light) setLight(t, light, QX_LIGHT_OFF);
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
  const int16_t kinds[4] = {QX_COLOR_KIND_GRANITE, QX_COLOR_KIND_CLOUDS, QX_COLOR_KIND_WOOD,
                            QX_COLOR_KIND_MARBLE};
  const int16_t modes[4] = {QX_TRANSFER_MULTIPLY, QX_TRANSFER_BLEND_50, QX_TRANSFER_ADD,
                            QX_TRANSFER_REPLACE};
  const bool tiled = state.range(0) != 0;
  for (int16_t i = 0; i < 4; ++i) {
    if (i > 0) QX_AddColorLayer(t);
    setShort(t, i, QX_ATTR_COLOR_KIND, kinds[i]);
    setShort(t, i, QX_ATTR_TRANSFER_MODE, modes[i]);
    if (tiled) setDouble(t, i, 0, QX_ATTR_TILING, 1.0);
  }
  setShort(t, QX_SCOPE_BUMP, QX_ATTR_BUMP_KIND, QX_BUMP_KIND_WRINKLES);
  if (tiled) setDouble(t, QX_SCOPE_BUMP, 0, QX_ATTR_TILING, 1.0);
  setLight(t, 1, QX_LIGHT_ON);
  setLight(t, 2, QX_LIGHT_ON);
  setShort(t, QX_SCOPE_GLOBAL, QX_ATTR_GEOMETRY, QX_GEOMETRY_BEVEL);
  setDouble(t, QX_SCOPE_GLOBAL, 0, QX_ATTR_BEVEL_WIDTH, 0.1);
  drawAndCount(state, t);
}
BENCHMARK(BM_FourLayersBumpTwoLights)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("tiled")
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
