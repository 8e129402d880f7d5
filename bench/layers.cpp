// Textures of many colour layers: what the work costs as the layer count
// grows. Each benchmark measures the same work at two layer counts in one
// run and reports the seconds of each and their ratio, large over small:
// with a cost linear in the layers the ratio is near the ratio of the counts
// (4 here), where a cost that grows with the square of the count gives 16.
//   BM_DrawManyLayers      a 64 x 64 drawing on one thread, 1000 and 4000
//                          Solid Color layers
//   BM_BuildManyLayers     appending the layers, then a get and a set of an
//                          attribute, the kind name and the info of every
//                          layer by its index, 4000 and 16000 layers (the
//                          larger outgrows the caches: a ratio of about 5)
//   BM_SetUpManyLayers     QX_RenderPrepare of 5000 and 20000 layers, and a
//                          drawing on two threads up to its first progress
//                          report; the seconds of 20000 layers are the goal
//                          (a small fraction of a second)

#include "qx32100.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

QX_Texture *textureOf(int32_t layers) {
  static const int16_t ready = QX_InitLibrary();
  (void)ready;
  QX_Texture *t = QX_AllocTexture();
  while (QX_CountColorLayers(t) < layers) QX_AddColorLayer(t);
  return t;
}

void report(benchmark::State &state, const char *what, int32_t small, double smallSeconds,
            int32_t large, double largeSeconds) {
  const double runs = static_cast<double>(state.iterations());
  state.counters[std::string(what) + "_" + std::to_string(small) + "_s"] = smallSeconds / runs;
  state.counters[std::string(what) + "_" + std::to_string(large) + "_s"] = largeSeconds / runs;
  state.counters[std::string(what) + "_ratio"] = largeSeconds / smallSeconds;
}

double drawSeconds(int32_t layers) {
  QX_Texture *t = textureOf(layers);
  QX_PixMap *map = QX_AllocPixMap(64, 64);
  QX_RenderPrepare(t, map);
  const Clock::time_point start = Clock::now();
  QX_DrawTexture(t, map, 1, 0, nullptr);
  const double seconds = since(start);
  QX_RenderCleanup(t);
  QX_FreePixMap(map);
  QX_FreeTexture(t);
  return seconds;
}

void BM_DrawManyLayers(benchmark::State &state) {
  double small = 0, large = 0;
  for (auto _ : state) {
    small += drawSeconds(1000);
    large += drawSeconds(4000);
  }
  report(state, "draw", 1000, small, 4000, large);
}
BENCHMARK(BM_DrawManyLayers)->Iterations(2)->Unit(benchmark::kSecond);

double buildSeconds(int32_t layers) {
  const Clock::time_point start = Clock::now();
  QX_Texture *t = textureOf(layers);
  double sum = 0;
  for (int16_t i = 0; i < QX_CountColorLayers(t); ++i) {
    double turbulence = 0;
    QX_GetAttr(t, i, 0, QX_ATTR_TURBULENCE, &turbulence);
    turbulence += 0.25;
    QX_SetAttr(t, i, 0, QX_ATTR_TURBULENCE, &turbulence);
    intptr_t flag = 0;
    QX_GetTextureInfo(t, QX_INFO_AUTO_COLOR_FLAG, i, &flag);
    sum += turbulence + static_cast<double>(QX_GetColorLayerName(t, i)[0]) + (flag != 0);
  }
  benchmark::DoNotOptimize(sum);
  const double seconds = since(start);
  QX_FreeTexture(t);
  return seconds;
}

void BM_BuildManyLayers(benchmark::State &state) {
  // The pool takes its memory for the larger texture first, outside the
  // timing: the first to take it would pay for it alone.
  buildSeconds(16000);
  double small = 0, large = 0;
  for (auto _ : state) {
    small += buildSeconds(4000);
    large += buildSeconds(16000);
  }
  report(state, "build", 4000, small, 16000, large);
}
BENCHMARK(BM_BuildManyLayers)->Iterations(3)->Unit(benchmark::kMillisecond);

struct FirstReport {
  Clock::time_point start;
  double seconds = -1;
};

int16_t noteFirstReport(int16_t, int16_t, QX_PixMap *, void *context) {
  auto *first = static_cast<FirstReport *>(context);
  if (first->seconds < 0) first->seconds = since(first->start);
  return 1; // stop: only the set-up and the first row are measured
}

void setUpSeconds(int32_t layers, double *prepare, double *firstReport) {
  QX_Texture *t = textureOf(layers);
  QX_PixMap *map = QX_AllocPixMap(16, 16);
  Clock::time_point start = Clock::now();
  QX_RenderPrepare(t, map);
  *prepare += since(start);
  FirstReport first{Clock::now()};
  QXE_DrawTextureThreads(t, map, 1, 1, 2, noteFirstReport, &first);
  *firstReport += first.seconds;
  QX_RenderCleanup(t);
  QX_FreePixMap(map);
  QX_FreeTexture(t);
}

void BM_SetUpManyLayers(benchmark::State &state) {
  double prepareSmall = 0, prepareLarge = 0, firstSmall = 0, firstLarge = 0;
  for (auto _ : state) {
    setUpSeconds(5000, &prepareSmall, &firstSmall);
    setUpSeconds(20000, &prepareLarge, &firstLarge);
  }
  report(state, "prepare", 5000, prepareSmall, 20000, prepareLarge);
  report(state, "first_report", 5000, firstSmall, 20000, firstLarge);
}
BENCHMARK(BM_SetUpManyLayers)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
