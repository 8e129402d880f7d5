// Whole drawings of 1024 x 1024 pixels on one thread, in time per pixel: the
// counterparts of the peer scenes (a flat surface filling the picture, black
// to white colour maps, the default light), and the drawing on many threads
// at 4096 x 4096 beside as many one-thread drawings in separate processes.

#include "qx32100.h"
#include "render/draw_threads.h"

#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int16_t kSide = 1024;

void setShort(QX_Texture *t, int16_t scope, int16_t id, int16_t value) {
  QX_SetAttr(t, scope, 0, id, &value);
}
void setDouble(QX_Texture *t, int16_t scope, int16_t sub, int16_t id, double value) {
  QX_SetAttr(t, scope, sub, id, &value);
}
// Light states are 16-bit: the attribute answers them as doubles but takes
// them as they are stored.
void setLight(QX_Texture *t, int16_t light, int16_t state) {
  QX_SetAttr(t, QX_SCOPE_LIGHTS, light, QX_ATTR_LIGHT_STATE, &state);
}
void setPins(QX_Texture *t, int16_t layer, const QX_Rgba &from, const QX_Rgba &to) {
  QX_ModifyPin(t, layer, 0, nullptr, &from, &from);
  QX_ModifyPin(t, layer, 1, nullptr, &to, &to);
}

QX_Texture *newTexture() {
  static const int16_t ready = QX_InitLibrary();
  (void)ready;
  return QX_AllocTexture();
}

void perPixel(benchmark::State &state, double pixels) {
  state.counters["per_pixel"] = benchmark::Counter(
      state.iterations() * pixels, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void drawScene(benchmark::State &state, QX_Texture *texture) {
  QX_PixMap *map = QX_AllocPixMap(kSide, kSide);
  QX_RenderPrepare(texture, map);
  for (auto _ : state) {
    QX_DrawTexture(texture, map, 1, kSide, nullptr);
    benchmark::ClobberMemory();
  }
  perPixel(state, double{kSide} * kSide);
  QX_RenderCleanup(texture);
  QX_FreePixMap(map);
  QX_FreeTexture(texture);
}

// One colour layer of `kind` under the default light (light 1).
QX_Texture *oneLayer(int16_t kind) {
  QX_Texture *t = newTexture();
  setShort(t, 0, QX_ATTR_COLOR_KIND, kind);
  return t;
}

// A plain grey surface (a Solid Color layer) under a bump layer of `kind`.
QX_Texture *plainBump(int16_t kind) {
  QX_Texture *t = newTexture();
  const QX_Rgba grey{0.7, 0.7, 0.7, 1.0};
  QX_SetAttr(t, 0, 0, QX_ATTR_FOREGROUND, const_cast<QX_Rgba *>(&grey));
  setShort(t, QX_SCOPE_BUMP, QX_ATTR_BUMP_KIND, kind);
  return t;
}

// Marble at the bottom, then granite, spots at twice the frequency and
// cellular over it, each of the upper three partly transparent.
QX_Texture *fourLayers() {
  QX_Texture *t = newTexture();
  for (int i = 0; i < 3; ++i) QX_AddColorLayer(t);
  const int16_t kinds[4] = {QX_COLOR_KIND_CELLULAR, QX_COLOR_KIND_SPOTS, QX_COLOR_KIND_GRANITE,
                            QX_COLOR_KIND_MARBLE};
  for (int16_t i = 0; i < 4; ++i) setShort(t, i, QX_ATTR_COLOR_KIND, kinds[i]);
  setPins(t, 0, {0, 0, 0, 0.7}, {1, 1, 1, 0});
  const QX_Rgba clear{1, 1, 1, 0};
  QX_InsertPin(t, 0, 0.1, &clear, &clear);
  setPins(t, 1, {0, 0, 1, 0.4}, {1, 1, 1, 0});
  setDouble(t, 1, 0, QX_ATTR_MAGNIFICATION, 2.0);
  setPins(t, 2, {1, 0, 0, 0}, {0.2, 0, 0, 0.6});
  return t;
}

void BM_Plain(benchmark::State &state) {
  drawScene(state, oneLayer(QX_COLOR_KIND_SOLID));
}
void BM_Spots(benchmark::State &state) {
  drawScene(state, oneLayer(QX_COLOR_KIND_SPOTS));
}
void BM_Marble(benchmark::State &state) {
  drawScene(state, oneLayer(QX_COLOR_KIND_MARBLE));
}
void BM_Granite(benchmark::State &state) {
  drawScene(state, oneLayer(QX_COLOR_KIND_GRANITE));
}
void BM_Agate(benchmark::State &state) {
  drawScene(state, oneLayer(QX_COLOR_KIND_AGATE));
}
void BM_Wood(benchmark::State &state) {
  drawScene(state, oneLayer(QX_COLOR_KIND_WOOD));
}
void BM_Checkers(benchmark::State &state) {
  drawScene(state, oneLayer(QX_COLOR_KIND_CHECKERS));
}
void BM_Clouds(benchmark::State &state) {
  drawScene(state, oneLayer(QX_COLOR_KIND_CLOUDS));
}
void BM_Cellular(benchmark::State &state) {
  drawScene(state, oneLayer(QX_COLOR_KIND_CELLULAR));
}
void BM_Bump(benchmark::State &state) {
  drawScene(state, plainBump(static_cast<int16_t>(state.range(0))));
}
void BM_MarbleThreeLights(benchmark::State &state) {
  QX_Texture *t = oneLayer(QX_COLOR_KIND_MARBLE);
  for (int16_t light = 1; light <= 3; ++light) setLight(t, light, QX_LIGHT_ON);
  drawScene(state, t);
}
void BM_FourLayers(benchmark::State &state) {
  drawScene(state, fourLayers());
}
// The same under Wrinkles and lights 1 and 2.
void BM_FourLayersBumpTwoLights(benchmark::State &state) {
  QX_Texture *t = fourLayers();
  setShort(t, QX_SCOPE_BUMP, QX_ATTR_BUMP_KIND, QX_BUMP_KIND_WRINKLES);
  setLight(t, 2, QX_LIGHT_ON);
  drawScene(state, t);
}

BENCHMARK(BM_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spots)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Marble)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Granite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Agate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wood)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Checkers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clouds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cellular)->Unit(benchmark::kMillisecond);
// Waves, Ripples, Wrinkles, Bumps, Dents, cellular relief, cosine lobes.
BENCHMARK(BM_Bump)->DenseRange(1, 5)->Arg(8)->Arg(9)->ArgName("kind")->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_MarbleThreeLights)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourLayers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourLayersBumpTwoLights)->Unit(benchmark::kMillisecond);

// ---- many threads, and as many processes ----------------------------------

constexpr int16_t kLargeSide = 4096;
constexpr size_t kLargeBytes = 40 + static_cast<size_t>((kLargeSide * 3 + 3) / 4 * 4) * kLargeSide;

// A 4096 x 4096 map and the Marble texture prepared for it; freed on leaving.
struct LargeMarble {
  QX_Texture *texture = oneLayer(QX_COLOR_KIND_MARBLE);
  QX_PixMap *map = QX_AllocPixMap(kLargeSide, kLargeSide);
  LargeMarble() { QX_RenderPrepare(texture, map); }
  ~LargeMarble() {
    QX_RenderCleanup(texture);
    QX_FreePixMap(map);
    QX_FreeTexture(texture);
  }
  LargeMarble(const LargeMarble &) = delete;
  LargeMarble &operator=(const LargeMarble &) = delete;

  int16_t draw(int32_t threads) {
    return QXE_DrawTextureThreads(texture, map, 1, 0, threads, nullptr, nullptr);
  }
  const unsigned char *bytes() const {
    void *dib = nullptr;
    QX_GetPlatformBuffer(map, &dib);
    return static_cast<const unsigned char *>(dib);
  }
};

// The bytes of the one-thread drawing, drawn on first use.
const std::vector<unsigned char> &singleThreadBytes() {
  static const std::vector<unsigned char> single = [] {
    LargeMarble m;
    m.draw(1);
    return std::vector<unsigned char>(m.bytes(), m.bytes() + kLargeBytes);
  }();
  return single;
}

// CPU time of every thread of the process so far, in seconds.
double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The CPU time per pixel beside the time per pixel: time that a drawing's
// threads or processes lose to one another shows in both, a passing load on
// the machine mostly in the time alone.
void cpuPerPixel(benchmark::State &state, double cpuSeconds, double pixels) {
  state.counters["cpu_per_pixel"] = cpuSeconds / (static_cast<double>(state.iterations()) * pixels);
}

// The count that 0 stands for in the arguments below.
int32_t countOrCores(int64_t n) {
  return n > 0 ? static_cast<int32_t>(n) : qx::availableCores();
}

// Marble under the default light at 4096 x 4096 on range(0) threads (0: one
// per core), checked against the one-thread picture.
void BM_MarbleThreads(benchmark::State &state) {
  const std::vector<unsigned char> &single = singleThreadBytes();
  LargeMarble m;
  const auto threads = static_cast<int32_t>(state.range(0));
  double cpu = 0.0;
  for (auto _ : state) {
    const double before = processCpuSeconds();
    m.draw(threads);
    cpu += processCpuSeconds() - before;
    benchmark::ClobberMemory();
  }
  if (std::memcmp(m.bytes(), single.data(), kLargeBytes) != 0)
    state.SkipWithError("differs from the one-thread drawing");
  perPixel(state, double{kLargeSide} * kLargeSide);
  cpuPerPixel(state, cpu, double{kLargeSide} * kLargeSide);
}

// The reference for the threaded drawing: range(0) processes (0: one per
// core) each drawing BM_MarbleThreads' texture at its size on one thread,
// all at once. The children are forked and set up before the timing; each
// iteration releases them together through a pipe and lasts until the last
// one is done. The time per pixel counts every child's pixels, so the ratio
// of its figure at 1 and at N is what N processes gain over one, as the ratio
// of BM_MarbleThreads' figures is what N threads gain.
struct Children {
  int ready[2] = {-1, -1};   // children -> parent: a byte once set up, a drawing's CPU seconds
  int go[2] = {-1, -1};      // parent -> children: one byte per drawing; end of file: stop
  int verdict[2] = {-1, -1}; // children -> parent: 'y' or 'n', the last picture checked
  std::vector<pid_t> pids;

  bool open() { return pipe(ready) == 0 && pipe(go) == 0 && pipe(verdict) == 0; }
  ~Children() {
    for (int fd : {ready[0], ready[1], go[0], go[1], verdict[0], verdict[1]})
      if (fd >= 0) close(fd);
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
  }
};

// Reads n bytes; false at the end of the pipe or when none come for
// `timeoutMs` (-1: no limit), so that a child that died cannot hang its parent.
bool readBytes(int fd, char *to, size_t n, int timeoutMs = -1) {
  while (n > 0) {
    pollfd wait{fd, POLLIN, 0};
    const int ready = poll(&wait, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t got = read(fd, to, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    to += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

bool writeBytes(int fd, const char *from, size_t n) {
  while (n > 0) {
    const ssize_t put = write(fd, from, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    from += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

[[noreturn]] void childMain(const Children &c, const std::vector<unsigned char> &single) {
  close(c.ready[0]);
  close(c.go[1]);
  close(c.verdict[0]);
  char verdict = 'n';
  {
    LargeMarble m;
    char byte = 'r';
    writeBytes(c.ready[1], &byte, 1);
    while (readBytes(c.go[0], &byte, 1)) {
      const double before = processCpuSeconds();
      m.draw(1);
      // One write of less than a pipe's atomic size: the children's figures
      // never interleave.
      const double cpu = processCpuSeconds() - before;
      writeBytes(c.ready[1], reinterpret_cast<const char *>(&cpu), sizeof cpu);
    }
    if (std::memcmp(m.bytes(), single.data(), kLargeBytes) == 0) verdict = 'y';
  }
  writeBytes(c.verdict[1], &verdict, 1);
  _exit(0);
}

// Far longer than a drawing takes on a loaded machine.
constexpr int kChildTimeoutMs = 600 * 1000;

void BM_MarbleProcesses(benchmark::State &state) {
  const std::vector<unsigned char> &single = singleThreadBytes();
  const int32_t processes = countOrCores(state.range(0));
  Children c;
  if (!c.open()) {
    state.SkipWithError("no pipes");
    return;
  }
  for (int32_t i = 0; i < processes; ++i) {
    const pid_t pid = fork();
    if (pid == 0) childMain(c, single);
    if (pid < 0) {
      state.SkipWithError("fork failed");
      return;
    }
    c.pids.push_back(pid);
  }
  close(c.ready[1]);
  close(c.go[0]);
  close(c.verdict[1]);
  c.ready[1] = c.go[0] = c.verdict[1] = -1;
  const std::string go(static_cast<size_t>(processes), 'g');
  std::string back(static_cast<size_t>(processes), ' ');
  if (!readBytes(c.ready[0], back.data(), back.size(), kChildTimeoutMs)) {
    state.SkipWithError("a child did not start");
    return;
  }
  std::vector<double> cpus(static_cast<size_t>(processes));
  double cpu = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!writeBytes(c.go[1], go.data(), go.size()) ||
        !readBytes(c.ready[0], reinterpret_cast<char *>(cpus.data()), cpus.size() * sizeof cpu,
                   kChildTimeoutMs)) {
      state.SkipWithError("a child stopped");
      return;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    for (double each : cpus) cpu += each;
  }
  close(c.go[1]);
  c.go[1] = -1;
  std::string verdicts(static_cast<size_t>(processes), ' ');
  if (!readBytes(c.verdict[0], verdicts.data(), verdicts.size(), kChildTimeoutMs) ||
      verdicts.find_first_not_of('y') != std::string::npos)
    state.SkipWithError("a child's picture differs from the one-thread drawing");
  perPixel(state, double{kLargeSide} * kLargeSide * processes);
  cpuPerPixel(state, cpu, double{kLargeSide} * kLargeSide * processes);
}

#define QX_MARBLE_COUNTS(b) b->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(0)->Iterations(2)
QX_MARBLE_COUNTS(BENCHMARK(BM_MarbleThreads))
    ->ArgName("threads")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
QX_MARBLE_COUNTS(BENCHMARK(BM_MarbleProcesses))
    ->ArgName("processes")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
