// What qxtex adds to a drawing: a 2048 x 2048 four-layer texture drawn by the
// library alone, then through the tool's path (the progress callback feeding
// the bar, the rows written as PNG straight from the DIB block), the PNG
// writing alone, and one progress callback. The tool's share of the time is
// reported as the counter tool_share (writing / whole render). Last, the
// whole of `qxtex render preset:marble --size 4096x4096` on every core, once
// to a PNG and once to a BMP: the counter png_share is (time to PNG - time to
// BMP) / time to PNG, what the PNG encoding adds over writing the raw pixels.
// And the peak memory of that render in a child process at 8 and 16 bits and
// as a half EXR: the counters rss16_ratio and exr_ratio are the 16-bit PNG's
// and the EXR's peak over the 8-bit PNG's (the goal for 16 bits: at most
// 1.2, as both hold only the pixel map and bands of rows).

#include "commands.h"
#include "drawing.h"
#include "png_writer.h"
#include "progress.h"
#include "recipe.h"

#include "qx32100.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int16_t kSide = 2048;

// Four procedural layers composited by four modes, a bump layer and the
// default light.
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

qxtex::TexturePtr fourLayers() {
  static const int16_t ready = QX_InitLibrary();
  (void)ready;
  return qxtex::recipeToTexture(qxtex::parseRecipe(kFourLayers, "bench"), "bench");
}

void BM_LibraryDrawing(benchmark::State &state) {
  qxtex::TexturePtr texture = fourLayers();
  qxtex::PixMapPtr map(QX_AllocPixMap(kSide, kSide));
  QX_RenderPrepare(texture.get(), map.get());
  for (auto _ : state) {
    QX_DrawTexture(texture.get(), map.get(), 1, kSide, nullptr);
    benchmark::ClobberMemory();
  }
  QX_RenderCleanup(texture.get());
}
BENCHMARK(BM_LibraryDrawing)->Iterations(2)->Unit(benchmark::kSecond);

void BM_ToolRender(benchmark::State &state) {
  qxtex::TexturePtr texture = fourLayers();
  using Clock = std::chrono::steady_clock;
  Clock::duration writing{}, total{};
  for (auto _ : state) {
    FILE *out = std::tmpfile();
    auto start = Clock::now();
    {
      qxtex::ProgressBar bar("bench", true);
      qxtex::PngWriter png(out, kSide, kSide, "bench");
      qxtex::renderTexture(
          texture.get(), {kSide, kSide, 1, 0}, qxtex::drawingHooks(bar),
          [&](const unsigned char *row) {
            auto before = Clock::now();
            png.writeRow(row);
            writing += Clock::now() - before;
          },
          "bench");
      auto before = Clock::now();
      png.finish();
      writing += Clock::now() - before;
    }
    total += Clock::now() - start;
    std::fclose(out);
  }
  state.counters["tool_share"] =
      std::chrono::duration<double>(writing) / std::chrono::duration<double>(total);
}
BENCHMARK(BM_ToolRender)->Iterations(2)->Unit(benchmark::kSecond);

void BM_PngOfDrawnPicture(benchmark::State &state) {
  qxtex::TexturePtr texture = fourLayers();
  qxtex::PixMapPtr map(QX_AllocPixMap(kSide, kSide));
  QX_RenderPrepare(texture.get(), map.get());
  QX_DrawTexture(texture.get(), map.get(), 1, kSide, nullptr);
  QX_RenderCleanup(texture.get());
  for (auto _ : state) {
    FILE *out = std::tmpfile();
    qxtex::PngWriter png(out, kSide, kSide, "bench");
    qxtex::forEachRow(map.get(), kSide, [&](const unsigned char *row) { png.writeRow(row); });
    png.finish();
    std::fclose(out);
  }
}
BENCHMARK(BM_PngOfDrawnPicture)->Unit(benchmark::kMillisecond);

// One report of the drawing: what each of the 2048 rows costs the tool.
void BM_ProgressUpdate(benchmark::State &state) {
  qxtex::ProgressBar bar("bench", true);
  long row = 0;
  for (auto _ : state) bar.update(++row % kSide, kSide);
}
BENCHMARK(BM_ProgressUpdate);

// One run of the tool's render command, as the command line gives it.
void qxtexRender(const std::string &output, const std::string &depth = "") {
  CLI::App app;
  qxtex::addRenderCommand(app);
  std::vector<std::string> args = {output,          "-o",    "-q", "4096x4096", "--size",
                                   "preset:marble", "render"}; // CLI11 takes them last first
  if (!depth.empty()) args.insert(args.begin(), {depth, "--depth"});
  app.parse(args);
}

// The peak resident memory in KiB of one render in a child process; 0 when
// it failed.
long peakKiB(const std::string &output, const std::string &depth) {
  pid_t child = fork();
  if (child == 0) {
    try {
      qxtexRender(output, depth);
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  struct rusage usage {};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || status != 0) return 0;
  return usage.ru_maxrss;
}

void BM_RenderDepthMemory(benchmark::State &state) {
  static const int16_t ready = QX_InitLibrary();
  (void)ready;
  char dir[] = "/tmp/qx-bench-memory.XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("cannot make a scratch folder");
    return;
  }
  const std::string png = std::string(dir) + "/m.png", exr = std::string(dir) + "/m.exr";
  long rss8 = 0, rss16 = 0, rssExr = 0;
  for (auto _ : state) {
    rss8 = peakKiB(png, "8");
    rss16 = peakKiB(png, "16");
    rssExr = peakKiB(exr, "16");
  }
  std::remove(png.c_str());
  std::remove(exr.c_str());
  rmdir(dir);
  if (!rss8 || !rss16 || !rssExr) {
    state.SkipWithError("a render failed");
    return;
  }
  state.counters["rss8_mib"] = rss8 / 1024.0;
  state.counters["rss16_mib"] = rss16 / 1024.0;
  state.counters["rss16_ratio"] = static_cast<double>(rss16) / rss8;
  state.counters["exr_ratio"] = static_cast<double>(rssExr) / rss8;
}
BENCHMARK(BM_RenderDepthMemory)->Iterations(1)->Unit(benchmark::kSecond);

double secondsOf(const std::string &output) {
  auto start = std::chrono::steady_clock::now();
  qxtexRender(output);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RenderPngShare(benchmark::State &state) {
  static const int16_t ready = QX_InitLibrary();
  (void)ready;
  char dir[] = "/tmp/qx-bench-render.XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("cannot make a scratch folder");
    return;
  }
  const std::string png = std::string(dir) + "/m.png", bmp = std::string(dir) + "/m.bmp";
  double pngSeconds = 0, bmpSeconds = 0;
  for (auto _ : state) {
    // In turn, so that a passing load falls on both alike.
    pngSeconds += secondsOf(png);
    bmpSeconds += secondsOf(bmp);
  }
  std::remove(png.c_str());
  std::remove(bmp.c_str());
  rmdir(dir);
  const double runs = static_cast<double>(state.iterations());
  state.counters["png_s"] = pngSeconds / runs;
  state.counters["bmp_s"] = bmpSeconds / runs;
  state.counters["png_share"] = (pngSeconds - bmpSeconds) / pngSeconds;
}
BENCHMARK(BM_RenderPngShare)->Iterations(3)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
