// Cost of one sample of each colour shader at the layer's default parameters,
// over a picture's grid of points in scan order (as a drawing visits them),
// plain and with the four tiling passes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "frame/kinds.h"
#include "frame/texture.h"
#include "qx32100.h"
#include "shading/shaders.h"

namespace {

constexpr int kSide = 256; // a 256 x 256 picture over -4..4

struct Bench {
  qx::Texture *texture;
  std::vector<qx::Point3> points;
  qx::ShadingContext context;
};

// Built once, on the first call, and shared by all the benchmarks here, so what one leaves in the
// texture, its layer or the context is still there for the next.
Bench &bench() {
  static Bench b = [] {
    QX_InitLibrary();
    Bench s{QX_AllocTexture(), {}, {}};
    // No drawing prepares this texture, so the sample fields are filled in by hand: no rotation,
    // unit scale, no offset, magnification 1.
    qx::buildMatrices(&s.texture->sample.layerMatrix, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, 1.0);
    s.texture->sample.currentLayer = qx::GetLayer(s.texture, 0);
    s.texture->sample.width = kSide;
    s.texture->sample.height = kSide;
    s.texture->sample.originX = -4.0;
    s.texture->sample.originY = -4.0;
    // 8 / 256 = 0.03125, so the last column lies at 3.96875 and 4 itself is not sampled.
    const double step = 8.0 / kSide;
    for (int r = 0; r < kSide; ++r)
      for (int c = 0; c < kSide; ++c) s.points.push_back({-4.0 + c * step, -4.0 + r * step, 1.477});
    return s;
  }();
  return b;
}

void shadePlain(benchmark::State &state, int16_t kind) {
  Bench &b = bench();
  qx::Texture *t = b.texture;
  qx::ColorLayer *layer = t->sample.currentLayer;
  // The layer is shared, so it goes back to its defaults before the kind is chosen.
  qx::InitLayer(layer);
  layer->kind = kind;
  const qx::TileFrame frame{-4.0, -4.0, 0, 0, kSide, kSide};
  qx::setTilePass(b.context.tile, frame, {0, 0, 0}, qx::TilePlain);
  size_t i = 0;
  for (auto _ : state) {
    t->sample.shadingPoint = b.points[i++ % b.points.size()];
    // The wash is called directly with two fixed arguments, so its figure leaves out the work of
    // shadeLayer.
    if (kind == qx::kColorGradientWash)
      qx::gradientWash(t, layer, 0.5, 0.25);
    else
      qx::shadeLayer(t, b.context);
    benchmark::DoNotOptimize(t->sample.layerColor);
  }
  state.SetItemsProcessed(state.iterations());
}

// Passes 2, 1, 5 and then 6 for every sample, as a tiled layer is shaded.
void shadeTiled(benchmark::State &state, int16_t kind) {
  Bench &b = bench();
  qx::Texture *t = b.texture;
  qx::ColorLayer *layer = t->sample.currentLayer;
  qx::InitLayer(layer);
  layer->kind = kind;
  constexpr int16_t kPasses[] = {qx::TileShiftX, qx::TileShiftY, qx::TileShiftXY, qx::TileBlend};
  size_t i = 0;
  for (auto _ : state) {
    // The points were stored row by row, so k gives back the pixel: k = 600 is column 88 of row 2.
    size_t k = i++ % b.points.size();
    const qx::TileFrame frame{
        -4.0, -4.0, static_cast<int16_t>(k % kSide), static_cast<int16_t>(k / kSide), kSide, kSide};
    for (int16_t pass : kPasses) {
      // This must come before shadeLayer, as it sets the tile state for the pass and returns the
      // point to shade in it.
      t->sample.shadingPoint = qx::setTilePass(b.context.tile, frame, b.points[k], pass);
      qx::shadeLayer(t, b.context);
      // Each recording pass starts the next one from a clear colour; the blended result is kept
      // for DoNotOptimize.
      if (pass != qx::TileBlend) t->sample.layerColor = qx::ClearColor;
    }
    benchmark::DoNotOptimize(t->sample.layerColor);
  }
  state.SetItemsProcessed(state.iterations());
}

int registerAll() {
  const int16_t kinds[] = {2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 18, 19, 20, 21, 24};
  for (int16_t kind : kinds) {
    std::string name = std::to_string(kind) + "_" + qx::colorKindName(kind);
    for (char &c : name)
      if (c == ' ') c = '_';
    benchmark::RegisterBenchmark(("Plain/" + name).c_str(), shadePlain, kind);
    if (kind != qx::kColorGradientWash)
      benchmark::RegisterBenchmark(("Tiled/" + name).c_str(), shadeTiled, kind);
  }
  return 0;
}
// The initialiser runs before main, so the benchmarks are registered by the time BENCHMARK_MAIN
// looks for them.
const int registered = registerAll();

} // namespace

BENCHMARK_MAIN();
