// Writing and reading a 16-layer texture (three-span maps) through a RAM
// stream, as data blocks and cookies do; items are textures.

#include "persist/nxo.h"
#include "colormap/colormap.h"
#include "frame/texture.h"
#include "persist/stream.h"

#include <benchmark/benchmark.h>

namespace {

// The pins at 0.25 and 0.75 cut each layer's map into three spans; the second has a different
// colour on either side.
qx::Texture *sixteenLayers() {
  qx::Texture *t = qx::AllocTexture();
  while (t->layerCount < 16) qx::AddLayer(t);
  for (qx::ColorLayer *l = t->layers; l; l = l->next) {
    qx::colorMapInsertPin(&l->colorMap, 0.25, {1, 0, 0, 1}, {1, 0, 0, 1});
    qx::colorMapInsertPin(&l->colorMap, 0.75, {0, 0, 1, 1}, {0, 1, 0, 1});
  }
  return t;
}

// Each iteration makes and frees its own RAM file, so that cost is part of the figure.
void NxoWriteTexture(benchmark::State &state) {
  qx::Texture *t = sixteenLayers();
  int32_t bytes = 0;
  for (auto _ : state) {
    qx::RamFile *file = qx::ramFileNew(0);
    qx::Stream s{};
    qx::streamOpen(&s, qx::ramFileName(file), 1);
    if (qx::nxoWriteTexture(&s, t) != 0) state.SkipWithError("write failed");
    // The length has to be read before the file is freed; the same texture is written each time,
    // so the last length serves for all.
    bytes = file->length;
    qx::streamClose(&s);
    qx::ramFileFree(file);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * int64_t{bytes});
  qx::FreeTexture(t);
}
BENCHMARK(NxoWriteTexture);

// The texture is written once, untimed; the RAM file outlives its stream and is reopened by name
// for each read. Freeing the texture read back is timed too.
void NxoReadTexture(benchmark::State &state) {
  qx::Texture *t = sixteenLayers();
  qx::RamFile *file = qx::ramFileNew(0);
  qx::Stream s{};
  qx::streamOpen(&s, qx::ramFileName(file), 1);
  qx::nxoWriteTexture(&s, t);
  qx::streamClose(&s);
  for (auto _ : state) {
    qx::streamOpen(&s, qx::ramFileName(file), 0);
    qx::Texture *back = nullptr;
    if (qx::nxoReadTexture(&s, &back) != 0) state.SkipWithError("read failed");
    qx::streamClose(&s);
    qx::FreeTexture(back);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * int64_t{file->length});
  qx::ramFileFree(file);
  qx::FreeTexture(t);
}
BENCHMARK(NxoReadTexture);

} // namespace

BENCHMARK_MAIN();
