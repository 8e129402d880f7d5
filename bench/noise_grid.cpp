// Noise primitives over the grid the peer benchmarks use (1024 x 1024 points
// covering 4 x 4 units at z = 0.5, every result summed), in time per call:
// the library's noise, turbulence and vectorTurbulence beside a plain scalar
// C version of the same noise built with the library's flags. The batch
// primitives go over the same grid, each row handed over kNoiseBatch points
// at a time, in time per sample, on the SIMD path that QX_SIMD names (the
// best one without it; the context line "simd" says which).

#include "qx32100.h"
#include "reference/lattice_noise.h"
#include "shading/noise.h"
#include "shading/noise_batch.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kSide = 1024;
constexpr double kCalls = double{kSide} * kSide;

void start() {
  static const int16_t ready = QX_InitLibrary();
  (void)ready;
}

template <typename F> double grid(F f) {
  const double inv = 4.0 / kSide;
  double sum = 0.0;
  for (int j = 0; j < kSide; ++j)
    for (int i = 0; i < kSide; ++i) sum += f(i * inv, j * inv, 0.5);
  return sum;
}

template <typename F> void run(benchmark::State &state, F f) {
  start();
  for (auto _ : state) benchmark::DoNotOptimize(grid(f));
  state.counters["per_call"] = benchmark::Counter(
      state.iterations() * kCalls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The library and the reference agree bit for bit, or the figures compare
// different work.
template <typename F, typename G> bool same(F f, G g) {
  start();
  const double inv = 4.0 / kSide;
  for (int j = 0; j < kSide; j += 7)
    for (int i = 0; i < kSide; i += 3)
      if (f(i * inv, j * inv, 0.5) != g(i * inv, j * inv, 0.5)) return false;
  return true;
}

double refNoise(double x, double y, double z) {
  return referenceNoise(qx::hashTable(), qx::rTable(), x, y, z);
}
double refTurbulence(double x, double y, double z) {
  return referenceTurbulence(qx::hashTable(), qx::rTable(), x, y, z);
}

void BM_Noise(benchmark::State &state) {
  if (!same([](double x, double y, double z) { return qx::noise(x, y, z); }, refNoise))
    state.SkipWithError("noise differs from the reference");
  run(state, [](double x, double y, double z) { return qx::noise(x, y, z); });
}
void BM_ReferenceNoise(benchmark::State &state) {
  run(state, refNoise);
}
void BM_Turbulence(benchmark::State &state) {
  if (!same([](double x, double y, double z) { return qx::turbulence(x, y, z); }, refTurbulence))
    state.SkipWithError("turbulence differs from the reference");
  run(state, [](double x, double y, double z) { return qx::turbulence(x, y, z); });
}
void BM_ReferenceTurbulence(benchmark::State &state) {
  run(state, refTurbulence);
}
void BM_VectorTurbulence(benchmark::State &state) {
  run(state, [](double x, double y, double z) {
    const qx::Point3 v = qx::vectorTurbulence(x, y, z);
    return v.x + v.y + v.z;
  });
}

// The grid in batches: f(batch, outputs) fills outs[0..2] (those it uses);
// the sum takes the first output, or all three for the vector primitives.
// A row's x coordinates are the same in every row; y and z are constant
// along one.
template <int kOuts, typename F> double batchGrid(F f) {
  const double inv = 4.0 / kSide;
  double x[kSide], y[qx::kNoiseBatch], z[qx::kNoiseBatch];
  double o[3][qx::kNoiseBatch];
  // Four partial sums, so that summing is no chain of dependent additions
  // as long as the batch itself.
  double sum[4] = {};
  for (int i = 0; i < kSide; ++i) x[i] = i * inv;
  for (int k = 0; k < qx::kNoiseBatch; ++k) z[k] = 0.5;
  for (int j = 0; j < kSide; ++j) {
    for (int k = 0; k < qx::kNoiseBatch; ++k) y[k] = j * inv;
    for (int i = 0; i < kSide; i += qx::kNoiseBatch) {
      f(qx::PointBatch{x + i, y, z, qx::kNoiseBatch}, o);
      for (int a = 0; a < kOuts; ++a)
        for (int k = 0; k < qx::kNoiseBatch; ++k) sum[k & 3] += o[a][k];
    }
  }
  return (sum[0] + sum[1]) + (sum[2] + sum[3]);
}

template <int kOuts, typename F> void runBatch(benchmark::State &state, F f) {
  start();
  for (auto _ : state) benchmark::DoNotOptimize(batchGrid<kOuts>(f));
  state.counters["per_sample"] = benchmark::Counter(
      state.iterations() * kCalls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_NoiseBatch(benchmark::State &state) {
  runBatch<1>(state, [](const qx::PointBatch &p, double(&o)[3][qx::kNoiseBatch]) {
    qx::noiseBatch(p, o[0]);
  });
}
void BM_TurbulenceBatch(benchmark::State &state) {
  runBatch<1>(state, [](const qx::PointBatch &p, double(&o)[3][qx::kNoiseBatch]) {
    qx::turbulenceBatch(p, o[0]);
  });
}
void BM_VectorNoise(benchmark::State &state) {
  run(state, [](double x, double y, double z) {
    const qx::Point3 v = qx::vectorNoise(x, y, z);
    return v.x + v.y + v.z;
  });
}
void BM_VectorNoiseBatch(benchmark::State &state) {
  runBatch<3>(state, [](const qx::PointBatch &p, double(&o)[3][qx::kNoiseBatch]) {
    qx::vectorNoiseBatch(p, o[0], o[1], o[2]);
  });
}
void BM_VectorTurbulenceBatch(benchmark::State &state) {
  runBatch<3>(state, [](const qx::PointBatch &p, double(&o)[3][qx::kNoiseBatch]) {
    qx::vectorTurbulenceBatch(p, o[0], o[1], o[2]);
  });
}

// Reference and library alternate, so that both see the same machine state.
BENCHMARK(BM_ReferenceNoise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Noise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceTurbulence)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Turbulence)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorTurbulence)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoiseBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurbulenceBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorNoise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorNoiseBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorTurbulenceBatch)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
