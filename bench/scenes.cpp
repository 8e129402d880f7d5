// Whole drawings of 1024 x 1024 pixels on one thread, in time per pixel: the
// counterparts of the peer scenes (a flat surface filling the picture, black
// to white colour maps, the default light), and the drawing on many threads
// at 4096 x 4096.

#include "qx32100.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int16_t kSide = 1024;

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
void setPins(QX_Texture *t, int16_t layer, const QX_Rgba &from, const QX_Rgba &to) {
  QX_ModifyPin(t, layer, 0, nullptr, &from, &from);
  QX_ModifyPin(t, layer, 1, nullptr, &to, &to);
}

QX_Texture *newTexture() {
  static const int16_t ready = QX_InitLibrary();
  (void)ready;
  return QX_AllocTexture();
}

void perPixel(benchmark::State &state, double pixels) {
  state.counters["per_pixel"] = benchmark::Counter(
      state.iterations() * pixels, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void drawScene(benchmark::State &state, QX_Texture *texture) {
  QX_PixMap *map = QX_AllocPixMap(kSide, kSide);
  QX_RenderPrepare(texture, map);
  for (auto _ : state) {
    QX_DrawTexture(texture, map, 1, kSide, nullptr);
    benchmark::ClobberMemory();
  }
  perPixel(state, double{kSide} * kSide);
  QX_RenderCleanup(texture);
  QX_FreePixMap(map);
  QX_FreeTexture(texture);
}

// One colour layer of `kind` under the default light (light 1).
QX_Texture *oneLayer(int16_t kind) {
  QX_Texture *t = newTexture();
  setShort(t, 0, QX_ATTR_COLOR_KIND, kind);
  return t;
}

// A plain grey surface (a Solid Color layer) under a bump layer of `kind`.
QX_Texture *plainBump(int16_t kind) {
  QX_Texture *t = newTexture();
  const QX_Rgba grey{0.7, 0.7, 0.7, 1.0};
  QX_SetAttr(t, 0, 0, QX_ATTR_FOREGROUND, const_cast<QX_Rgba *>(&grey));
  setShort(t, QX_SCOPE_BUMP, QX_ATTR_BUMP_KIND, kind);
  return t;
}

// Marble at the bottom, then granite, spots at twice the frequency and
// cellular over it, each of the upper three partly transparent.
QX_Texture *fourLayers() {
  QX_Texture *t = newTexture();
  for (int i = 0; i < 3; ++i) QX_AddColorLayer(t);
  const int16_t kinds[4] = {QX_COLOR_KIND_CELLULAR, QX_COLOR_KIND_SPOTS, QX_COLOR_KIND_GRANITE,
                            QX_COLOR_KIND_MARBLE};
  for (int16_t i = 0; i < 4; ++i) setShort(t, i, QX_ATTR_COLOR_KIND, kinds[i]);
  setPins(t, 0, {0, 0, 0, 0.7}, {1, 1, 1, 0});
  const QX_Rgba clear{1, 1, 1, 0};
  QX_InsertPin(t, 0, 0.1, &clear, &clear);
  setPins(t, 1, {0, 0, 1, 0.4}, {1, 1, 1, 0});
  setDouble(t, 1, 0, QX_ATTR_MAGNIFICATION, 2.0);
  setPins(t, 2, {1, 0, 0, 0}, {0.2, 0, 0, 0.6});
  return t;
}

void BM_Plain(benchmark::State &state) {
  drawScene(state, oneLayer(QX_COLOR_KIND_SOLID));
}
void BM_Spots(benchmark::State &state) {
  drawScene(state, oneLayer(QX_COLOR_KIND_SPOTS));
}
void BM_Marble(benchmark::State &state) {
  drawScene(state, oneLayer(QX_COLOR_KIND_MARBLE));
}
void BM_Granite(benchmark::State &state) {
  drawScene(state, oneLayer(QX_COLOR_KIND_GRANITE));
}
void BM_Agate(benchmark::State &state) {
  drawScene(state, oneLayer(QX_COLOR_KIND_AGATE));
}
void BM_Wood(benchmark::State &state) {
  drawScene(state, oneLayer(QX_COLOR_KIND_WOOD));
}
void BM_Checkers(benchmark::State &state) {
  drawScene(state, oneLayer(QX_COLOR_KIND_CHECKERS));
}
void BM_Clouds(benchmark::State &state) {
  drawScene(state, oneLayer(QX_COLOR_KIND_CLOUDS));
}
void BM_Cellular(benchmark::State &state) {
  drawScene(state, oneLayer(QX_COLOR_KIND_CELLULAR));
}
void BM_Bump(benchmark::State &state) {
  drawScene(state, plainBump(static_cast<int16_t>(state.range(0))));
}
void BM_MarbleThreeLights(benchmark::State &state) {
  QX_Texture *t = oneLayer(QX_COLOR_KIND_MARBLE);
  for (int16_t light = 1; light <= 3; ++light) setLight(t, light, QX_LIGHT_ON);
  drawScene(state, t);
}
void BM_FourLayers(benchmark::State &state) {
  drawScene(state, fourLayers());
}
// The same under Wrinkles and lights 1 and 2.
void BM_FourLayersBumpTwoLights(benchmark::State &state) {
  QX_Texture *t = fourLayers();
  setShort(t, QX_SCOPE_BUMP, QX_ATTR_BUMP_KIND, QX_BUMP_KIND_WRINKLES);
  setLight(t, 2, QX_LIGHT_ON);
  drawScene(state, t);
}

BENCHMARK(BM_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spots)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Marble)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Granite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Agate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wood)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Checkers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clouds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cellular)->Unit(benchmark::kMillisecond);
// Waves, Ripples, Wrinkles, Bumps, Dents, cellular relief, cosine lobes.
BENCHMARK(BM_Bump)->DenseRange(1, 5)->Arg(8)->Arg(9)->ArgName("kind")->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_MarbleThreeLights)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourLayers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourLayersBumpTwoLights)->Unit(benchmark::kMillisecond);

// ---- many threads ----------------------------------------------------------

constexpr int16_t kLargeSide = 4096;

// Marble under the default light at 4096 x 4096 on range(0) threads (0: one
// per core), checked against the one-thread picture.
void BM_MarbleThreads(benchmark::State &state) {
  QX_Texture *t = oneLayer(QX_COLOR_KIND_MARBLE);
  QX_PixMap *map = QX_AllocPixMap(kLargeSide, kLargeSide);
  QX_RenderPrepare(t, map);
  const auto threads = static_cast<int32_t>(state.range(0));
  static std::vector<unsigned char> single;
  void *dib = nullptr;
  QX_GetPlatformBuffer(map, &dib);
  const size_t bytes = 40 + static_cast<size_t>((kLargeSide * 3 + 3) / 4 * 4) * kLargeSide;
  if (single.empty()) {
    QXE_DrawTextureThreads(t, map, 1, 0, 1, nullptr, nullptr);
    const auto *p = static_cast<const unsigned char *>(dib);
    single.assign(p, p + bytes);
  }
  for (auto _ : state) {
    QXE_DrawTextureThreads(t, map, 1, 0, threads, nullptr, nullptr);
    benchmark::ClobberMemory();
  }
  if (std::memcmp(dib, single.data(), bytes) != 0)
    state.SkipWithError("differs from the one-thread drawing");
  perPixel(state, double{kLargeSide} * kLargeSide);
  QX_RenderCleanup(t);
  QX_FreePixMap(map);
  QX_FreeTexture(t);
}
BENCHMARK(BM_MarbleThreads)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->ArgName("threads")
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
