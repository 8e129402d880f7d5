// transformPoint: one row-vector product per shaded layer and sample.

#include "support/matrix.h"

#include <benchmark/benchmark.h>

static void BM_transformPoint(benchmark::State &state) {
  qx::MatrixPair pair;
  qx::buildMatrices(&pair, {10, 20, 30}, {1, 2, 3}, {0.5, 0.5, 0.5}, 1.5);
  qx::Point3 p{0.25, -1.5, 1.477};
  for (auto _ : state) {
    p = qx::transformPoint(pair, p);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_transformPoint);

BENCHMARK_MAIN();
