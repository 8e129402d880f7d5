// The operations that take and give back memory, on one thread and on many at
// once, each thread on its own objects: what the locks of the pool, the handle
// table and the RAM-file registry cost, alone and when threads contend for
// them. The drawing benchmarks show that drawing takes none of them per
// sample. Items per second count every thread's operations.

#include "support/memory.h"

#include "qx32100.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// A pointer block taken and given back: the pool's lock twice.
void BM_PointerBlock(benchmark::State &state) {
  for (auto _ : state) {
    void *p = QX_ALLOC_PTR(96);
    benchmark::DoNotOptimize(p);
    qx::FreePtr(p);
  }
  state.SetItemsProcessed(state.iterations());
}

// A texture with its layer made and freed.
void BM_Texture(benchmark::State &state) {
  for (auto _ : state) {
    QX_Texture *t = QX_AllocTexture();
    benchmark::DoNotOptimize(t);
    QX_FreeTexture(t);
  }
  state.SetItemsProcessed(state.iterations());
}

// A 64 x 64 pixel map with four layer caches made and freed.
void BM_PixMapWithCaches(benchmark::State &state) {
  for (auto _ : state) {
    QX_PixMap *map = QX_AllocPixMap(64, 64);
    QX_AllocCaches(map, 4);
    benchmark::DoNotOptimize(map);
    QX_FreePixMap(map);
  }
  state.SetItemsProcessed(state.iterations());
}

// A texture stored into a data block and read back: RAM files, handle blocks
// and the registry's names.
void BM_DataBlockRoundTrip(benchmark::State &state) {
  QX_Texture *t = QX_AllocTexture();
  QX_AddColorLayer(t);
  int32_t size = QX_GetDataBlockSize(t, 0, nullptr);
  std::vector<unsigned char> block(static_cast<size_t>(size));
  for (auto _ : state) {
    int32_t n = size;
    QX_Texture2DataBlock(t, block.data(), &n, 0, nullptr);
    QX_Texture *back = QX_DataBlock2Texture(block.data(), n, 0, nullptr);
    benchmark::DoNotOptimize(back);
    QX_FreeTexture(back);
  }
  QX_FreeTexture(t);
  state.SetItemsProcessed(state.iterations());
}

// A cookie made, read and freed.
void BM_CookieRoundTrip(benchmark::State &state) {
  QX_Texture *t = QX_AllocTexture();
  for (auto _ : state) {
    QX_TextureCookie *cookie = QX_Texture2Cookie(t);
    QX_Texture *back = QX_Cookie2Texture(cookie);
    benchmark::DoNotOptimize(back);
    QX_FreeTexture(back);
    QX_FreeTextureCookie(cookie);
  }
  QX_FreeTexture(t);
  state.SetItemsProcessed(state.iterations());
}

// Preparing a texture for a map and cleaning up, the allocations of a drawing
// without its samples.
void BM_PrepareCleanup(benchmark::State &state) {
  QX_Texture *t = QX_AllocTexture();
  QX_AddColorLayer(t);
  QX_PixMap *map = QX_AllocPixMap(64, 64);
  for (auto _ : state) {
    QX_RenderPrepare(t, map);
    QX_RenderCleanup(t);
  }
  QX_FreeTexture(t);
  QX_FreePixMap(map);
  state.SetItemsProcessed(state.iterations());
}

#define QX_THREADED_BENCHMARK(fn) BENCHMARK(fn)->ThreadRange(1, 8)->UseRealTime()

QX_THREADED_BENCHMARK(BM_PointerBlock);
QX_THREADED_BENCHMARK(BM_Texture);
QX_THREADED_BENCHMARK(BM_PixMapWithCaches);
QX_THREADED_BENCHMARK(BM_DataBlockRoundTrip);
QX_THREADED_BENCHMARK(BM_CookieRoundTrip);
QX_THREADED_BENCHMARK(BM_PrepareCleanup);

} // namespace

int main(int argc, char **argv) {
  // Before any benchmark thread runs.
  if (QX_InitLibrary() != 0) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
