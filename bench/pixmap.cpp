// Pixel writes and reads over a 1024 x 1024 map, as drawing does them.

#include "render/pixmap.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kSide = 1024;

void BM_SetPixel(benchmark::State &state) {
  qx::PixMap *map = qx::pixmapNew(kSide, kSide);
  double shade = 0.0;
  for (auto _ : state) {
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) qx::setPixel(map, x, y, shade, 0.5, 1.0 - shade);
    // The shade climbs by 0.1 and drops to 0 once it reaches 0.9 or more, so neither it nor 1 -
    // shade leaves 0..1.
    shade = shade < 0.9 ? shade + 0.1 : 0.0;
    // Nothing reads the map back, so this keeps the compiler from dropping the writes.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
  qx::pixmapFree(map);
}
BENCHMARK(BM_SetPixel);

void BM_GetPixel(benchmark::State &state) {
  qx::PixMap *map = qx::pixmapNew(kSide, kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) qx::setPixel(map, x, y, x / 1024.0, y / 1024.0, 0.5);
  for (auto _ : state) {
    double sum = 0.0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        double r, g, b;
        qx::getPixel(map, x, y, &r, &g, &b);
        // Summing uses all three channels, so one DoNotOptimize per pass over the map is enough
        // and adds nothing per pixel.
        sum += r + g + b;
      }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
  qx::pixmapFree(map);
}
BENCHMARK(BM_GetPixel);

} // namespace

BENCHMARK_MAIN();
