// Cost of one call of each noise primitive, over points spread through many
// lattice cells.
#include <benchmark/benchmark.h>

#include <vector>

#include "qx32100.h"
#include "shading/noise.h"
#include "support/types.h"

namespace {

// Built on the first call only; run fetches it before its timed loop, so neither the library's
// initialisation nor the filling is timed.
const std::vector<qx::Point3> &points() {
  static const std::vector<qx::Point3> list = [] {
    QX_InitLibrary();
    std::vector<qx::Point3> p(4096);
    uint32_t s = 1;
    // Unsigned arithmetic wraps modulo 2^32, and the fixed seed gives the same points in every
    // run. The top 24 bits are scaled to -100 up to just below 100: 8388608 gives 0.
    auto next = [&] {
      s = s * 1664525u + 1013904223u;
      return (s >> 8) * (200.0 / 16777216.0) - 100.0;
    };
    for (qx::Point3 &q : p) q = {next(), next(), next()};
    return p;
  }();
  return list;
}

template <typename F> void run(benchmark::State &state, F f) {
  const std::vector<qx::Point3> &p = points();
  size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index only because the list holds 4096 points, a power of two; change
    // both together.
    const qx::Point3 &q = p[i++ & 4095];
    benchmark::DoNotOptimize(f(q.x, q.y, q.z));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Noise(benchmark::State &state) {
  run(state, [](double x, double y, double z) { return qx::noise(x, y, z); });
}
// The vector result is kept whole, so no adding of its components is timed.
void BM_VectorNoise(benchmark::State &state) {
  run(state, [](double x, double y, double z) { return qx::vectorNoise(x, y, z); });
}
void BM_Turbulence(benchmark::State &state) {
  run(state, [](double x, double y, double z) { return qx::turbulence(x, y, z); });
}
void BM_VectorTurbulence(benchmark::State &state) {
  run(state, [](double x, double y, double z) { return qx::vectorTurbulence(x, y, z); });
}

BENCHMARK(BM_Noise);
BENCHMARK(BM_VectorNoise);
BENCHMARK(BM_Turbulence);
BENCHMARK(BM_VectorTurbulence);

} // namespace

BENCHMARK_MAIN();
