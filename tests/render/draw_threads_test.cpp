// The drawing on many threads and the floating-point drawing: pictures that
// do not depend on the thread count, progress and stop on the calling thread,
// layer caches and the light preview as a complete continued drawing leaves
// them, floating-point values, and failures that leave nothing behind.
// (That textures without random draws give QX_DrawTexture's bytes is shown
// on the golden textures.)

#include "colormap/colormap.h"
#include "library_setup.h"
#include "memory_balance.h"
#include "render/caches.h"
#include "render/draw_threads.h"
#include "render/evaluate.h"
#include "render/pixmap.h"
#include "render/prepare.h"
#include "support/rand.h"

#include "calling_context.h"
#include "qx32100.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace qx {
namespace {

constexpr int32_t kThreadCounts[] = {1, 2, 3, 8, 0};

void setMap(ColorLayer *layer, const Rgba &from, const Rgba &to) {
  colorMapModifyPin(&layer->colorMap, 0, nullptr, &from, &from);
  colorMapModifyPin(&layer->colorMap, 1, nullptr, &to, &to);
}

// The map's pixel bytes and alpha plane.
std::vector<uint8_t> contents(const PixMap *map) {
  const size_t pixels = static_cast<size_t>(map->rowBytes) * map->height;
  std::vector<uint8_t> out(map->bits, map->bits + pixels);
  out.insert(out.end(), map->alphaPlane, map->alphaPlane + map->width * map->height);
  return out;
}

int threadsRunning() {
  int n = 0;
  for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

// A joined thread can stay listed in /proc/self/task for a moment after the
// join returns: the count of threads once it has dropped to at most `expected`
// (or after two seconds, whatever it is then).
int threadsRunningSettled(int expected) {
  int n = threadsRunning();
  for (int i = 0; i < 200 && n > expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    n = threadsRunning();
  }
  return n;
}

// A texture built by `build`, prepared for a map of width x height (with
// caches for every layer when asked), the map painted with a marker first so
// that drawn pixels show.
class Threads : public MemoryBalance {
protected:
  void TearDown() override {
    for (auto &[texture, map] : made_) {
      QX_RenderCleanup(texture);
      QX_FreeTexture(texture);
      QX_FreePixMap(map);
    }
    threadFailAfter(0);
    MemoryBalance::TearDown();
  }
  std::pair<Texture *, PixMap *> make(const std::function<void(Texture *)> &build, int16_t width,
                                      int16_t height, bool caches = false) {
    Texture *t = QX_AllocTexture();
    PixMap *map = QX_AllocPixMap(width, height);
    EXPECT_NE(t, nullptr);
    EXPECT_NE(map, nullptr);
    build(t);
    if (caches) {
      EXPECT_EQ(QX_AllocCaches(map, t->layerCount), 1);
    }
    QX_RenderPrepare(t, map);
    paint(map);
    made_.emplace_back(t, map);
    return {t, map};
  }
  static void paint(PixMap *map) {
    for (int y = 0; y < map->height; ++y)
      for (int x = 0; x < map->width; ++x) setPixel(map, x, y, 0.2, 0.6, 0.4);
  }
  std::vector<std::pair<Texture *, PixMap *>> made_;
};

void marbleUnlit(Texture *t) {
  GetLayer(t, 0)->kind = kColorMarble;
  for (Light &l : t->lights) l.state = kLightOff;
}

// Grain over cellular and marble, half transparent so that the map's pixels
// show through, lit by all three lights with Randomness on light 3: every
// sample draws from the generator, and the grain's draws follow the cellular
// layer's reseeding. The cells are so large that a row's cells are still in
// the cell cache from the row above, if the thread drew that one.
void randomDraws(Texture *t) {
  AddLayer(t);
  AddLayer(t);
  GetLayer(t, 0)->kind = kColorRandomGrain;
  GetLayer(t, 0)->transferMode = kTransferBlend50;
  GetLayer(t, 1)->kind = kColorCellular;
  GetLayer(t, 1)->transferMode = kTransferMultiply;
  GetLayer(t, 1)->magnification = 4.0; // a few large cells over the picture
  GetLayer(t, 2)->kind = kColorMarble;
  setMap(GetLayer(t, 2), {0.1, 0.1, 0.3, 0.5}, {0.9, 0.8, 0.7, 0.5});
  for (Light &l : t->lights) l.state = kLightOn;
  t->lights[2].randomness = 0.3;
}

// Clouds through a see-through map over marble, one light: the kind of
// texture whose layers a host caches.
void cachedLayers(Texture *t) {
  AddLayer(t);
  GetLayer(t, 0)->kind = kColorClouds;
  GetLayer(t, 0)->transferMode = kTransferBlend50;
  setMap(GetLayer(t, 0), {0, 0, 0.5, 0.2}, {1, 1, 1, 0.8});
  GetLayer(t, 1)->kind = kColorMarble;
  GetLayer(t, 1)->variation = kMarbleCloudyStreaks;
}

TEST_F(Threads, RandomDrawsGiveOnePictureWhateverTheThreadCount) {
  std::vector<uint8_t> first;
  for (int32_t threads : kThreadCounts) {
    auto [t, map] = make(randomDraws, 37, 29);
    ASSERT_EQ(QXE_DrawTextureThreads(t, map, 1, 0, threads, nullptr, nullptr), 0);
    if (first.empty()) {
      first = contents(map);
      continue;
    }
    EXPECT_EQ(contents(map), first) << threads << " threads";
  }
  // The grain does vary from pixel to pixel.
  std::set<uint8_t> reds;
  for (size_t i = 2; i < 37 * 3; i += 3) reds.insert(first[i]);
  EXPECT_GT(reds.size(), 10u);
}

// Hundreds of layers of several kinds, each blending over the ones below, so
// that every layer shows: `order` gives the kinds top first. Built in the
// order given, or with each layer inserted on top and the list then reversed
// by moves, which leaves the same list behind.
void manyLayers(Texture *t, bool edited) {
  static constexpr int16_t kKinds[] = {kColorClouds,       kColorMarble, kColorWood,
                                       kColorCheckers,     kColorSpots,  kColorGranite,
                                       kColorGradientWash, kColorSolid};
  static constexpr int16_t kModes[] = {kTransferBlend25, kTransferAdd, kTransferMultiply,
                                       kTransferBlend50};
  constexpr int16_t kLayers = 600;
  const auto describe = [](ColorLayer *layer, int16_t i) {
    layer->kind = kKinds[i % 8];
    layer->transferMode = kModes[i % 4];
    layer->magnification = 1.0 + 0.01 * i;
    layer->foreColor = {0.001 * i, 0.3, 0.5, 1.0};
  };
  if (!edited) {
    while (t->layerCount < kLayers) AddLayer(t);
    for (int16_t i = 0; i < kLayers; ++i) describe(GetLayer(t, i), i);
  } else {
    describe(GetLayer(t, 0), kLayers - 1);
    for (int16_t i = kLayers - 2; i >= 0; --i) describe(InsertLayer(t, 0), i);
    // Reversed twice: the bottom layer moved on top, then the next, ...
    for (int16_t i = 0; i < kLayers; ++i) MoveLayer(t, kLayers - 1, i);
    for (int16_t i = 0; i < kLayers; ++i) MoveLayer(t, kLayers - 1, i);
  }
  for (Light &l : t->lights) l.state = kLightOff;
  t->lights[0].state = kLightOn;
}

TEST_F(Threads, ManyLayersGiveOnePictureWhateverTheThreadCountAndEdits) {
  auto [serial, serialMap] = make([](Texture *t) { manyLayers(t, false); }, 23, 17);
  ASSERT_EQ(QX_DrawTexture(serial, serialMap, 1, 0, nullptr), 0);
  const std::vector<uint8_t> first = contents(serialMap);
  for (bool edited : {false, true})
    for (int32_t threads : kThreadCounts) {
      auto [t, map] = make([&](Texture *texture) { manyLayers(texture, edited); }, 23, 17);
      ASSERT_TRUE(LayerTableInStep(t));
      ASSERT_EQ(QXE_DrawTextureThreads(t, map, 1, 0, threads, nullptr, nullptr), 0);
      EXPECT_EQ(contents(map), first) << threads << " threads" << (edited ? ", edited" : "");
    }
}

TEST_F(Threads, RowsAreSeededFromTheirNumber) {
  // The same texture drawn twice on one thread gives the same picture, even
  // when the generator has moved on in between.
  auto [t, map] = make(randomDraws, 16, 16);
  ASSERT_EQ(QXE_DrawTextureThreads(t, map, 2, 0, 1, nullptr, nullptr), 0);
  const std::vector<uint8_t> once = contents(map);
  paint(map);
  qx::srand(qxtest::threadRandom(), 4321);
  ASSERT_EQ(QXE_DrawTextureThreads(t, map, 2, 0, 1, nullptr, nullptr), 0);
  EXPECT_EQ(contents(map), once);
  EXPECT_NE(rowSeed(0), rowSeed(1));
}

TEST_F(Threads, TheCallingThreadsRandomStateAndCellCachesAreLeftAsTheyWere) {
  auto [t, map] = make(randomDraws, 24, 20);
  // Other cells: the rows of its threaded drawing fill the cell caches with
  // lists that the first texture never asks for.
  auto [other, otherMap] = make(
      [](Texture *u) {
        randomDraws(u);
        GetLayer(u, 1)->translate = {5.5, 7.25, 0.0};
      },
      24, 20);
  // A serial drawing of grain over cells draws from the thread's generator
  // and from what its cell caches hold: drawn twice on a fresh thread, with a
  // threaded drawing in between or not, the second drawing is the same.
  auto secondDrawing = [&, t = t, map = map, other = other, otherMap = otherMap](int32_t threads) {
    std::vector<uint8_t> out;
    std::thread([&] {
      QX_DrawTexture(t, map, 1, 0, nullptr);
      if (threads >= 0) {
        EXPECT_EQ(QXE_DrawTextureThreads(other, otherMap, 1, 0, threads, nullptr, nullptr), 0);
      }
      paint(map);
      QX_DrawTexture(t, map, 1, 0, nullptr);
      out = contents(map);
    }).join();
    paint(map);
    return out;
  };
  const std::vector<uint8_t> alone = secondDrawing(-1);
  for (int32_t threads : {1, 3}) EXPECT_EQ(secondDrawing(threads), alone) << threads << " threads";

  qx::srand(qxtest::threadRandom(), 99);
  const int32_t next = qx::rand(qxtest::threadRandom());
  qx::srand(qxtest::threadRandom(), 99);
  ASSERT_EQ(QXE_DrawTextureThreads(t, map, 1, 0, 2, nullptr, nullptr), 0);
  EXPECT_EQ(qx::rand(qxtest::threadRandom()), next) << "the generator goes on from where it was";
}

struct Call {
  int16_t height, rows;
  std::thread::id thread;
  bool operator==(const Call &o) const {
    return height == o.height && rows == o.rows && thread == o.thread;
  }
};

struct Calls {
  std::vector<Call> list;
  int16_t stopAt = -1; // rows done at which to answer "stop"
};

int16_t record(int16_t height, int16_t rows, QX_PixMap *, void *context) {
  auto *calls = static_cast<Calls *>(context);
  calls->list.push_back({height, rows, std::this_thread::get_id()});
  return rows == calls->stopAt ? 1 : 0;
}

TEST_F(Threads, ProgressComesOnTheCallingThreadAsTheSerialDrawingGivesIt) {
  for (int16_t step : {1, 3}) {
    const int16_t interval = step == 1 ? 10 : 6;
    auto [serialTexture, serialMap] = make(marbleUnlit, 9, 25);
    Calls serial;
    ASSERT_EQ(QXE_DrawTextureEx(serialTexture, serialMap, step, interval, record, &serial), 0);
    ASSERT_FALSE(serial.list.empty());
    for (int32_t threads : {1, 3, 8}) {
      auto [t, map] = make(marbleUnlit, 9, 25);
      Calls calls;
      ASSERT_EQ(QXE_DrawTextureThreads(t, map, step, interval, threads, record, &calls), 0);
      EXPECT_EQ(calls.list, serial.list) << "step " << step << ", " << threads << " threads";
      EXPECT_EQ(contents(map), contents(serialMap));
    }
  }
}

TEST_F(Threads, StopFromTheCallbackEndsTheDrawingAndLeavesTheCachesDirty) {
  {
    // On one thread nothing after the stop is drawn.
    auto [t, map] = make(marbleUnlit, 9, 25);
    const std::vector<uint8_t> before = contents(map);
    Calls calls;
    calls.stopAt = 10;
    ASSERT_EQ(QXE_DrawTextureThreads(t, map, 1, 10, 1, record, &calls), 0);
    ASSERT_EQ(calls.list.size(), 1u);
    const std::vector<uint8_t> after = contents(map);
    const size_t rowBytes = static_cast<size_t>(map->rowBytes);
    // DIB rows are stored bottom-up: picture rows 10..24 are the first 15.
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 15 * rowBytes, before.begin()));
    EXPECT_FALSE(std::equal(after.begin() + 15 * rowBytes, after.begin() + 25 * rowBytes,
                            before.begin() + 15 * rowBytes));
  }
  for (int32_t threads : {3, 8}) {
    auto [t, map] = make(cachedLayers, 9, 40, true);
    Calls calls;
    calls.stopAt = 5;
    ASSERT_EQ(QXE_DrawTextureThreads(t, map, 1, 5, threads, record, &calls), 0);
    EXPECT_EQ(calls.list.size(), 1u) << threads << " threads";
    EXPECT_EQ(map->dirty[0], 1);
    EXPECT_EQ(map->dirty[1], 1);
    EXPECT_EQ(map->lightDirty, 1);
  }
}

// A host that cleans the texture up from its callback: the drawing stops,
// its threads finish their rows in the work area that is still there, and
// the texture is unprepared when the drawing returns.
struct CleanupFromCallback {
  Texture *texture;
  int calls = 0;
};

int16_t cleanUp(int16_t, int16_t, QX_PixMap *, void *context) {
  auto *c = static_cast<CleanupFromCallback *>(context);
  if (++c->calls == 1) QX_RenderCleanup(c->texture);
  EXPECT_EQ(QX_IsRenderPrepared(c->texture), 1) << "cleaned up while threads draw";
  return 0;
}

TEST_F(Threads, CleanupFromTheCallbackWaitsForTheThreads) {
  for (int32_t threads : {1, 3, 8}) {
    auto [t, map] = make(cachedLayers, 9, 40, true);
    CleanupFromCallback c{t};
    ASSERT_EQ(QXE_DrawTextureThreads(t, map, 1, 5, threads, cleanUp, &c), 0);
    EXPECT_EQ(c.calls, 1) << threads << " threads";
    EXPECT_EQ(QX_IsRenderPrepared(t), 0) << threads << " threads";
    EXPECT_EQ(map->lockCount, 0) << threads << " threads";
    EXPECT_EQ(map->dirty[0], 1) << threads << " threads";
    // The texture can be prepared and drawn again.
    QX_RenderPrepare(t, map);
    EXPECT_EQ(QXE_DrawTextureThreads(t, map, 1, 0, threads, nullptr, nullptr), 0);
  }
}

// Every layer slot and the light slot of a holder, and their dirty flags.
std::vector<uint8_t> cacheContents(const PixMap *holder) {
  std::vector<uint8_t> out;
  for (int i = 0; i < holder->cacheCount; ++i) {
    const std::vector<uint8_t> slot = contents(holder->caches[i]);
    out.insert(out.end(), slot.begin(), slot.end());
    out.push_back(static_cast<uint8_t>(holder->dirty[i]));
  }
  const std::vector<uint8_t> light = contents(holder->lightCache);
  out.insert(out.end(), light.begin(), light.end());
  out.push_back(static_cast<uint8_t>(holder->lightDirty));
  return out;
}

void drawContinued(Texture *t, PixMap *map, int16_t step) {
  int16_t last = 0;
  while (QX_DrawTextureContinue(t, map, step, 4, &last)) {
  }
}

TEST_F(Threads, CachesAndLightPreviewAsACompleteContinuedDrawingLeavesThem) {
  for (int32_t threads : {1, 3, 0}) {
    auto [ct, cmap] = make(cachedLayers, 23, 19, true);
    auto [t, map] = make(cachedLayers, 23, 19, true);
    ASSERT_NE(t->sample.renderState->lightCache, nullptr); // the preview is drawn

    // At step 2 nothing becomes clean.
    drawContinued(ct, cmap, 2);
    ASSERT_EQ(QXE_DrawTextureThreads(t, map, 2, 0, threads, nullptr, nullptr), 0);
    EXPECT_EQ(contents(map), contents(cmap));
    EXPECT_EQ(cacheContents(map), cacheContents(cmap));
    EXPECT_EQ(map->dirty[0], 1);

    // At step 1 every slot is written and becomes clean.
    drawContinued(ct, cmap, 1);
    ASSERT_EQ(QXE_DrawTextureThreads(t, map, 1, 0, threads, nullptr, nullptr), 0);
    EXPECT_EQ(contents(map), contents(cmap)) << threads << " threads";
    EXPECT_EQ(cacheContents(map), cacheContents(cmap)) << threads << " threads";
    EXPECT_EQ(map->dirty[0], 0);
    EXPECT_EQ(map->dirty[1], 0);
    EXPECT_EQ(map->lightDirty, 0);

    // A redraw reads the clean slots and shades the one marked dirty.
    GetLayer(ct, 0)->kind = GetLayer(t, 0)->kind = kColorSpots;
    QX_SetCacheDirty(cmap, 0, 1);
    QX_SetCacheDirty(map, 0, 1);
    paint(cmap);
    paint(map);
    drawContinued(ct, cmap, 1);
    ASSERT_EQ(QXE_DrawTextureThreads(t, map, 1, 0, threads, nullptr, nullptr), 0);
    EXPECT_EQ(contents(map), contents(cmap)) << threads << " threads";
    EXPECT_EQ(cacheContents(map), cacheContents(cmap)) << threads << " threads";
  }
}

// "Right" wash from black to white, unlit: red is column / width exactly.
void rightWash(Texture *t) {
  ColorLayer *layer = GetLayer(t, 0);
  layer->kind = kColorGradientWash;
  layer->washType = kWashRight;
  for (Light &l : t->lights) l.state = kLightOff;
}

TEST_F(Threads, FloatDrawingKeepsWhatBytesCannotAndCutsToTheMapsBytes) {
  constexpr int16_t kWidth = 600, kHeight = 5;
  for (int32_t threads : {1, 3}) {
    auto [t, map] = make(rightWash, kWidth, kHeight);
    std::vector<QX_Rgba> doubles(kWidth * kHeight);
    ASSERT_EQ(QXE_DrawTextureFloat(t, map, 1, 0, threads, doubles.data(), QXE_PIXELS_DOUBLE,
                                   nullptr, nullptr),
              0);
    std::set<double> reds;
    std::set<int> bytes;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const QX_Rgba &v = doubles[y * kWidth + x];
        ASSERT_EQ(v.r, static_cast<double>(x) / kWidth);
        ASSERT_EQ(v.a, 1.0);
        const unsigned char *p = pixelAddress(map, x, y);
        ASSERT_EQ(channelToByte(v.r), p[2]);
        ASSERT_EQ(channelToByte(v.g), p[1]);
        ASSERT_EQ(channelToByte(v.b), p[0]);
        reds.insert(v.r);
        bytes.insert(p[2]);
      }
    // 600 values where the map holds the 255 bytes 0..254.
    EXPECT_EQ(reds.size(), static_cast<size_t>(kWidth));
    EXPECT_EQ(bytes.size(), 255u);

    // The float format holds the same values, rounded to float.
    std::vector<float> floats(kWidth * kHeight * 4);
    paint(map);
    ASSERT_EQ(QXE_DrawTextureFloat(t, map, 1, 0, threads, floats.data(), QXE_PIXELS_FLOAT, nullptr,
                                   nullptr),
              0);
    for (size_t i = 0; i < doubles.size(); ++i) {
      ASSERT_EQ(floats[4 * i], static_cast<float>(doubles[i].r));
      ASSERT_EQ(floats[4 * i + 3], static_cast<float>(doubles[i].a));
    }
  }
}

TEST_F(Threads, FloatDrawingFillsBlocksAndKeepsTheLitAlpha) {
  auto [t, map] = make(
      [](Texture *t) {
        GetLayer(t, 0)->kind = kColorMarble; // lit by the default light
      },
      7, 5);
  std::vector<QX_Rgba> values(7 * 5, QX_Rgba{-1, -1, -1, -1});
  ASSERT_EQ(
      QXE_DrawTextureFloat(t, map, 3, 0, 2, values.data(), QXE_PIXELS_DOUBLE, nullptr, nullptr), 0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      const QX_Rgba &v = values[y * 7 + x], &corner = values[(y - y % 3) * 7 + (x - x % 3)];
      EXPECT_EQ(std::memcmp(&v, &corner, sizeof v), 0) << "pixel (" << x << ", " << y << ")";
      EXPECT_EQ(v.a, 0.0);
      EXPECT_GE(v.r, 0.0);
    }
}

TEST_F(Threads, ArgumentsThatDrawNothing) {
  auto [t, map] = make(marbleUnlit, 8, 8);
  Texture *unprepared = QX_AllocTexture();
  const std::vector<uint8_t> before = contents(map);
  std::vector<float> pixels(8 * 8 * 4);
  EXPECT_EQ(QXE_DrawTextureThreads(nullptr, map, 1, 0, 2, nullptr, nullptr), QX_ERR_NO_TEXTURE);
  EXPECT_EQ(QXE_DrawTextureThreads(t, nullptr, 1, 0, 2, nullptr, nullptr), QX_ERR_NO_TEXTURE);
  EXPECT_EQ(QXE_DrawTextureThreads(unprepared, map, 1, 0, 2, nullptr, nullptr), QX_ERR_NO_TEXTURE);
  EXPECT_EQ(QXE_DrawTextureThreads(t, map, 0, 0, 2, nullptr, nullptr), QX_ERR_BAD_RANGE);
  EXPECT_EQ(QXE_DrawTextureThreads(t, map, 1, 0, -1, nullptr, nullptr), QX_ERR_BAD_RANGE);
  EXPECT_EQ(QXE_DrawTextureFloat(t, map, 1, 0, 2, nullptr, QXE_PIXELS_FLOAT, nullptr, nullptr),
            QX_ERR_BAD_RANGE);
  EXPECT_EQ(QXE_DrawTextureFloat(t, map, 1, 0, 2, pixels.data(), 0, nullptr, nullptr),
            QX_ERR_BAD_RANGE);
  EXPECT_EQ(QXE_DrawTextureFloat(nullptr, map, 1, 0, 2, pixels.data(), 1, nullptr, nullptr),
            QX_ERR_NO_TEXTURE);
  EXPECT_EQ(contents(map), before);
  QX_FreeTexture(unprepared);
  // More threads than sample rows are not started; the drawing is the same.
  ASSERT_EQ(QXE_DrawTextureThreads(t, map, 1, 0, 100000, nullptr, nullptr), 0);
  EXPECT_NE(contents(map), before);
}

TEST_F(Threads, OutOfMemoryAnswersEightAndLeavesNothing) {
  auto [t, map] = make(marbleUnlit, 16, 16);
  const std::vector<uint8_t> before = contents(map);
  const int32_t pointers = memoryStats().pointerCount;
  int16_t result = QX_ERR_NO_MEMORY;
  int32_t n = 1;
  for (; result == QX_ERR_NO_MEMORY && n < 20; ++n) {
    memFailAfter(n);
    result = QXE_DrawTextureThreads(t, map, 1, 0, 4, nullptr, nullptr);
    memFailAfter(0);
    if (result != QX_ERR_NO_MEMORY) break;
    EXPECT_EQ(contents(map), before) << "request " << n;
    EXPECT_EQ(memoryStats().pointerCount, pointers) << "request " << n;
  }
  EXPECT_GT(n, 1);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(memoryStats().pointerCount, pointers);
}

TEST_F(Threads, AThreadThatCannotStartAnswersAnErrorAndLeavesNothing) {
  auto [t, map] = make(marbleUnlit, 16, 16);
  const std::vector<uint8_t> before = contents(map);
  const int32_t pointers = memoryStats().pointerCount;
  // ThreadSanitizer's runtime starts a thread of its own with the first
  // thread the program starts: counted from after that.
  std::thread([] {}).join();
  int running = threadsRunning();
  for (int i = 0; i < 5; ++i) { // the joined thread leaves the list
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    running = std::min(running, threadsRunning());
  }
  for (int32_t failing : {1, 2, 3}) {
    threadFailAfter(failing);
    EXPECT_EQ(QXE_DrawTextureThreads(t, map, 1, 0, 4, nullptr, nullptr), QXE_ERR_NO_THREADS)
        << "thread " << failing;
    EXPECT_EQ(contents(map), before);
    EXPECT_EQ(memoryStats().pointerCount, pointers);
    EXPECT_EQ(threadsRunningSettled(running), running);
  }
  // The fourth would be the calling thread, which is not started.
  threadFailAfter(4);
  EXPECT_EQ(QXE_DrawTextureThreads(t, map, 1, 0, 4, nullptr, nullptr), 0);
  EXPECT_NE(contents(map), before);
}

} // namespace
} // namespace qx
