// The editor server's drawing after an edit of one layer of a four-layer
// texture: the recipe made into a texture, drawn at 512 x 512 and encoded as
// the PNG the page shows, once as the coarse preview (every 8th pixel) and
// once whole, on every core. The goals: coarse within 20 ms, whole within
// 150 ms. Each iteration edits the Turbulence of the second layer anew; the
// whole preview is drawn once without and once with the layer caches.

#include "recipe.h"
#include "serve_drawing.h"
#include "serve_files.h"

#include "qx32100.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

constexpr const char *kFourLayers = R"({
  "layers": [
    {"kind": "Clouds", "Transfer Mode": "Blend 25", "Turbulence": 0.6,
     "gradient": ["#ffffff", "#000000"]},
    {"kind": "Marble", "Transfer Mode": "Blend 50", "Turbulence": 0.8,
     "gradient": ["#f4f1ea", "#3c3b3a"]},
    {"kind": "Wood", "Transfer Mode": "Multiply", "Turbulence": 0.2,
     "gradient": ["#d8aa70", "#8a5a2e"]},
    {"kind": "Granite", "gradient": ["#202020", "#e0e0e0"]}
  ],
  "bump": {"kind": "Bumps", "Amplitude": 0.2}
})";

void drawAfterEdit(benchmark::State &state, int16_t step, bool cached) {
  static const int16_t ready = QX_InitLibrary();
  (void)ready;
  const char *temp = std::getenv("TMPDIR");
  const qxtex::ServedFolder folder(temp && *temp ? temp : "/tmp");
  qxtex::Json recipe = qxtex::parseRecipe(kFourLayers, "bench");
  qxtex::EditSession session;
  qxtex::RenderRequest ask;
  ask.step = step;
  uint64_t edit = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    recipe["layers"][1]["Turbulence"] = 0.5 + 0.001 * static_cast<double>(edit % 100);
    session.latest = ++edit;
    qxtex::TexturePtr texture = qxtex::textureOfRecipe(recipe, folder);
    std::optional<std::string> png =
        qxtex::drawPng(texture.get(), ask, &session, edit, cached ? &recipe : nullptr);
    bytes = png ? png->size() : 0;
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
}

void BM_ServeCoarsePreview(benchmark::State &state) {
  drawAfterEdit(state, 8, false);
}
BENCHMARK(BM_ServeCoarsePreview)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ServeFullPreview(benchmark::State &state) {
  drawAfterEdit(state, 1, false);
}
BENCHMARK(BM_ServeFullPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

// As the server draws it: the three layers not edited come from the
// session's layer caches.
void BM_ServeFullPreviewCached(benchmark::State &state) {
  drawAfterEdit(state, 1, true);
}
BENCHMARK(BM_ServeFullPreviewCached)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
