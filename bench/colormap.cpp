// Colour-map lookup, run once per layer and sample: maps of 2, 8 and 64 pins
// looked up at 1024 values of t spread over 0..1 in a scrambled order.

#include "colormap/colormap.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

qx::ColorMap *mapOfPins(int pins) {
  qx::ColorMap *map = qx::colorMapNew({0.0, 0.0, 0.0, 1.0}, {1.0, 1.0, 1.0, 1.0});
  for (int k = 1; k < pins - 1; ++k) {
    double x = static_cast<double>(k) / (pins - 1);
    qx::Rgba l{x, 0.5, 1.0 - x, 1.0}, r{1.0 - x, x, 0.5, 0.5};
    qx::colorMapInsertPin(&map, x, l, r);
  }
  return map;
}

void BM_ColorMapGetColor(benchmark::State &state) {
  qx::ColorMap *map = mapOfPins(static_cast<int>(state.range(0)));
  std::vector<double> ts(1024);
  for (size_t i = 0; i < ts.size(); ++i) ts[i] = static_cast<double>((i * 389) % 1024) / 1023.0;
  size_t i = 0;
  for (auto _ : state) {
    qx::Rgba c;
    qx::colorMapGetColor(map, ts[i], &c);
    benchmark::DoNotOptimize(c);
    i = (i + 1) & 1023;
  }
  state.SetItemsProcessed(state.iterations());
  qx::colorMapFree(map);
}
BENCHMARK(BM_ColorMapGetColor)->Arg(2)->Arg(8)->Arg(64);

} // namespace

BENCHMARK_MAIN();
