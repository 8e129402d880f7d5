// Drawing a prepared texture on many threads, into the pixel map and
// optionally into a floating-point picture.
//
// The calling thread sets the drawing up (picture window, pictures, Solid
// Color conversion) before any worker runs; then every thread, the caller
// among them, takes the next sample row until none is left, evaluating it in
// a sample state (a copy of the texture's) and a shading context of its own.
// A row writes only its own pixels, cache pixels and preview pixels. Rows are
// seeded with their row number and start with empty cell caches, so what a
// row draws does not depend on the rows its thread drew before; the calling
// thread's own context takes no part.

#include "render/draw_threads.h"

#include "frame/host_settings.h"
#include "render/caches.h"
#include "render/draw_engine.h"
#include "render/prepare.h"
#include "render/relief.h"
#include "shading/bump_shaders.h"
#include "support/memory.h"
#include "support/rand.h"

#include "qx32100.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <sched.h>
#include <system_error>
#include <thread>

namespace qx {
namespace {

// More threads than this are never started, whatever the host asks.
constexpr int32_t kMaxThreads = 1024;

// The test hook of threadFailAfter: worker threads still to start up to the
// one that fails; 0 when off.
std::atomic<int32_t> threadFailCountdown{0};

// The blocks that a drawing writes, cut into pieces of the 2 MiB that one
// page-table page maps, for the threads to give their memory before drawing
// (PlatformPrefault): the first drawing into a new map would otherwise fault
// every page in on many threads at once, side by side in the same 2 MiB,
// contending for its lock, each page twice (a pixel is read before it is
// written) with a flush of every thread's TLB at the second fault. Pieces
// lie apart, so the threads that take them do not contend.
struct WrittenBlocks {
  static constexpr uintptr_t kPiece = uintptr_t{1} << 21;
  // The map, the values, the preview, the slots and their alpha planes.
  static constexpr int kMost = 2 * kCacheSlots + 3;

  struct Block {
    uintptr_t begin, end;
    int32_t firstPiece; // pieces of the blocks before
  };
  Block blocks[kMost];
  int32_t count = 0;
  int32_t pieces = 0;

  void add(void *begin, int64_t bytes) {
    if (!begin || bytes <= 0 || count == kMost) return;
    const auto from = reinterpret_cast<uintptr_t>(begin);
    const uintptr_t to = from + static_cast<uintptr_t>(bytes);
    blocks[count++] = {from, to, pieces};
    pieces += static_cast<int32_t>((to - 1) / kPiece - from / kPiece + 1);
  }

  // The pixel rows of a map, and with `alpha` its alpha plane.
  void addMap(const PixMap *map, bool alpha) {
    if (!map) return;
    add(map->bits, int64_t{map->rowBytes} * map->height);
    if (alpha) add(map->alphaPlane, int64_t{map->width} * map->height);
  }

  // Gives piece i its memory.
  void prefault(int32_t i) const {
    int32_t b = count - 1;
    while (blocks[b].firstPiece > i) --b;
    const Block &block = blocks[b];
    const uintptr_t start =
        (block.begin / kPiece + static_cast<uintptr_t>(i - block.firstPiece)) * kPiece;
    const uintptr_t from = std::max(start, block.begin), to = std::min(start + kPiece, block.end);
    PlatformPrefault(reinterpret_cast<void *>(from), to - from);
  }
};

// What the threads of one drawing share. Only the atomics and the fields
// under `mutex` change once the threads run.
struct Drawing {
  const Texture *texture;
  PixMap *map;
  int32_t step, width, height;
  int32_t rows;      // sample rows
  double *rowY;      // world y of each sample row, summed as the serial drawing sums it
  uint8_t *finished; // 1 once the sample row is drawn (read and written atomically)
  bool signal;       // workers wake the caller after each row (it reports progress)
  WrittenBlocks written;

  // The maps: the host's request, the bands of sample rows and the two sets
  // of band buffers that rows are drawn into while the band before is handed
  // over (the host's own buffers when the picture is one band).
  const MapRequest *maps = nullptr;
  int32_t bandRows = 0; // picture rows of a band, a multiple of step
  int32_t bands = 0;
  MapTarget sets[2];
  std::atomic<int32_t> delivered{0}; // bands handed over
  // The height map's relief of a procedural bump: kept for the whole picture
  // and integrated once it is drawn (one band), or drawn before the bands by
  // a drawing of the relief alone; its heights then replace the height
  // map's as each band is handed over.
  ReliefField ownRelief;
  ReliefField *relief = nullptr;
  bool reliefIntegrated = false;
  int32_t threads = 1; // of the drawing, for the integration

  std::atomic<int32_t> nextPiece{0}; // of `written`
  std::atomic<int32_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable wake;
  bool go = false; // under mutex: the drawing is set up, or abandoned (stop)
};

// One thread's working state: its copies of the texture's and the preview's
// sample states, its shading context, and where its rows go (the preview
// worked out in its own copy).
struct Worker {
  SampleState sample;
  SampleState light;
  ShadingContext context;
  ShadingContext mapsContext; // the maps' bump of a surface that is not lit
  MapTarget maps;             // the buffers of the band being drawn
  RowTarget target;
  std::thread thread;
};

// The band of sample row k.
int32_t bandOf(const Drawing &d, int32_t k) {
  return d.maps ? k * d.step / d.bandRows : 0;
}

void drawRow(Drawing &d, Worker &w, int32_t k) {
  const int32_t row = k * d.step;
  restartContext(w.context, rowSeed(row));
  if (d.maps) {
    const int32_t band = bandOf(d, k);
    w.maps = d.sets[band % 2];
    w.maps.top = band * d.bandRows;
    w.target.maps = &w.maps;
  }
  drawSampleRow(d.texture, w.sample, w.context, {row, d.rowY[k], 0, d.width, d.step}, w.target);
}

bool isFinished(Drawing &d, int32_t k) {
  return std::atomic_ref<uint8_t>(d.finished[k]).load(std::memory_order_acquire) != 0;
}

// Takes pieces of the written blocks and gives them their memory until none
// is left or the drawing stops.
void prefaultPieces(Drawing &d) {
  while (!d.stop.load(std::memory_order_relaxed)) {
    const int32_t i = d.nextPiece.fetch_add(1, std::memory_order_relaxed);
    if (i >= d.written.pieces) return;
    d.written.prefault(i);
  }
}

// Whether sample row k may be drawn: its band's buffers are free once the
// band two before it has been handed over.
bool bandFree(const Drawing &d, int32_t k) {
  return bandOf(d, k) < d.delivered.load(std::memory_order_acquire) + 2;
}

// Takes and draws rows until none is left or the drawing stops.
void drawRows(Drawing &d, Worker &w) noexcept {
  prefaultPieces(d);
  for (;;) {
    if (d.stop.load(std::memory_order_relaxed)) return;
    const int32_t k = d.next.fetch_add(1, std::memory_order_relaxed);
    if (k >= d.rows) return;
    if (!bandFree(d, k)) {
      std::unique_lock<std::mutex> hold(d.mutex);
      d.wake.wait(hold, [&] { return bandFree(d, k) || d.stop.load(); });
      if (d.stop.load()) return;
    }
    drawRow(d, w, k);
    std::atomic_ref<uint8_t>(d.finished[k]).store(1, std::memory_order_release);
    if (d.signal) {
      { std::lock_guard<std::mutex> hold(d.mutex); }
      // Workers waiting for a band's buffers share the condition.
      d.wake.notify_all();
    }
  }
}

void workerMain(Drawing *d, Worker *w) noexcept {
  {
    std::unique_lock<std::mutex> hold(d->mutex);
    d->wake.wait(hold, [d] { return d->go; });
  }
  drawRows(*d, *w);
}

// The progress reports of the calling thread, in the order and with the
// arguments of the serial drawing: after sample row k (k rows counted from
// 1) when k x step is a multiple of interval, once rows 0..k-1 are drawn.
struct Reporter {
  QXE_ProgressProcEx progress;
  void *context;
  int16_t interval;
  const RenderState *state; // a cleanup asked for from the callback stops too
  int32_t reported = 0;     // sample rows accounted for

  bool active() const { return progress && interval != 0; }

  // Reports every row now complete from the top; false once the host asks
  // to stop.
  bool advance(Drawing &d) {
    while (reported < d.rows && isFinished(d, reported)) {
      ++reported;
      const int32_t row = reported * d.step;
      if (row % interval == 0 && (progress(static_cast<int16_t>(d.height),
                                           static_cast<int16_t>(row), d.map, context) != 0 ||
                                  state->drawing == kDrawingThreadsCleanup))
        return false;
    }
    return true;
  }
};

// Whether every sample row of band b is drawn.
bool bandComplete(Drawing &d, int32_t b) {
  const int32_t first = b * d.bandRows, end = std::min(first + d.bandRows, d.height);
  for (int32_t k = first / d.step; k * d.step < end; ++k)
    if (!isFinished(d, k)) return false;
  return true;
}

// The hand-over of the maps' bands on the calling thread, top band first.
struct BandCourier {
  // Hands over every band now complete; false once the host asks to stop.
  bool advance(Drawing &d) {
    if (!d.maps) return true;
    for (;;) {
      const int32_t b = d.delivered.load(std::memory_order_relaxed);
      if (b >= d.bands) return true;
      if (!bandComplete(d, b)) return true;
      const int32_t first = b * d.bandRows, end = std::min(first + d.bandRows, d.height);
      if (!handOver(d, b, first, end - first)) return false;
      {
        std::lock_guard<std::mutex> hold(d.mutex);
        d.delivered.store(b + 1, std::memory_order_release);
      }
      d.wake.notify_all();
    }
  }

  // Copies band b's rows into the host's buffers (unless they were drawn
  // there) and calls the host.
  static bool handOver(Drawing &d, int32_t b, int32_t first, int32_t rows) {
    const MapTarget &set = d.sets[b % 2];
    if (d.relief) {
      // The first band handed over comes once every slope is in (one band),
      // or after the drawing of the relief alone.
      if (!d.reliefIntegrated) integrateRelief(*d.relief, d.threads);
      d.reliefIntegrated = true;
      MapTarget rows_ = set;
      rows_.top = first;
      rows_.rows = rows;
      writeReliefHeights(rows_, *d.relief);
    }
    for (int m = 0; m < kMapCount; ++m) {
      const MapPlane &to = d.maps->planes[m], &from = set.planes[m];
      if (!to.pixels || from.pixels == to.pixels) continue;
      const int64_t bytes = int64_t{d.width} * kMapChannels[m] * sampleBytes(to.samples);
      for (int32_t j = 0; j < rows; ++j)
        std::memcpy(static_cast<unsigned char *>(to.pixels) + j * to.rowBytes,
                    static_cast<const unsigned char *>(from.pixels) + j * from.rowBytes,
                    static_cast<size_t>(bytes));
    }
    return !d.maps->band || d.maps->band(d.maps->bandContext, first, rows) == 0;
  }
};

void spawn(Worker &w, Drawing &d) {
  int32_t left = threadFailCountdown.load();
  while (left > 0 && !threadFailCountdown.compare_exchange_weak(left, left - 1)) {
  }
  if (left == 1)
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  w.thread = std::thread(workerMain, &d, &w);
}

// Owns the blocks and threads of one drawing: whatever way the drawing ends,
// every started thread is released and joined and every block freed.
struct Resources {
  Drawing *drawing = nullptr;
  Worker *workers = nullptr;
  int32_t made = 0; // workers constructed
  double *rowY = nullptr;
  uint8_t *finished = nullptr;
  void *bands[2][kMapCount] = {}; // the maps' band buffers

  ~Resources() {
    if (drawing) {
      {
        std::lock_guard<std::mutex> hold(drawing->mutex);
        drawing->stop.store(true); // threads still waiting draw nothing
        drawing->go = true;
      }
      drawing->wake.notify_all();
    }
    for (int32_t i = 0; i < made; ++i) {
      if (workers[i].thread.joinable()) workers[i].thread.join();
      workers[i].~Worker();
    }
    if (drawing) drawing->~Drawing();
    if (workers) FreePtr(workers);
    if (drawing) FreePtr(drawing);
    if (rowY) FreePtr(rowY);
    if (finished) FreePtr(finished);
    for (auto &set : bands)
      for (void *block : set)
        if (block) FreePtr(block);
  }
};

// Sets the maps of the drawing up: one band, drawn straight into the host's
// buffers, or two sets of band buffers of the library's. False when out of
// memory.
// Whether a drawing of the request gives its height map the bump's relief:
// the height map is asked for, the bump is procedural and the picture is no
// larger than QXE_RELIEF_MAX_PIXELS.
bool reliefDrawn(const Texture *texture, const MapRequest &request, int32_t width, int32_t height) {
  return request.planes[kMapHeight].pixels && bumpShader(texture->bump.kind) != nullptr &&
         int64_t{width} * height <= QXE_RELIEF_MAX_PIXELS;
}

bool setUpMaps(Drawing &d, Resources &res, const MapRequest &request, const Texture *texture,
               ReliefField *prepared) {
  d.maps = &request;
  const int32_t step = d.step;
  int32_t band = request.bandRows > 0 && request.bandRows < d.height ? request.bandRows : d.height;
  band = (band + step - 1) / step * step;
  d.bandRows = band;
  d.bands = (d.height + band - 1) / band;
  const NormalStyle style{NormalMapStrength(texture),
                          NormalMapConvention(texture) == QXE_NORMALS_DIRECTX};
  // The relief needs every row's slopes before any height is written: one
  // band keeps them as it draws; bands take them from a drawing before.
  bool keep = false;
  if (request.reliefOnly) {
    d.relief = request.reliefOnly;
    keep = true;
  } else if (prepared) {
    d.relief = prepared;
    d.reliefIntegrated = true;
  } else if (d.bands == 1 && reliefDrawn(texture, request, d.width, d.height)) {
    d.relief = &d.ownRelief;
    keep = true;
  }
  if (keep &&
      !setUpRelief(*d.relief, d.width, d.height, texture->bump.tiling == 1.0, style.strength))
    return false;
  for (int i = 0; i < 2; ++i) {
    MapTarget &set = d.sets[i];
    set.width = d.width;
    set.rows = band;
    set.style = style;
    if (keep) set.relief = d.relief;
    for (int m = 0; m < kMapCount; ++m) {
      const MapPlane &host = request.planes[m];
      if (!host.pixels) continue;
      if (d.bands == 1) {
        set.planes[m] = host;
        continue;
      }
      const int64_t rowBytes = int64_t{d.width} * kMapChannels[m] * sampleBytes(host.samples);
      const int64_t bytes = rowBytes * band;
      if (bytes > INT32_MAX) return false;
      res.bands[i][m] = QX_ALLOC_PTR(static_cast<int32_t>(bytes));
      if (!res.bands[i][m]) return false;
      set.planes[m] = {res.bands[i][m], host.samples, rowBytes};
    }
  }
  return true;
}

int16_t drawThreaded(Texture *texture, PixMap *map, int16_t step, int16_t interval, int32_t threads,
                     const FloatPicture &out, QXE_ProgressProcEx progress, void *context,
                     const MapRequest *maps, ReliefField *prepared = nullptr);

// What the drawing of the relief alone reports to the host: no rows done
// (the drawing proper reports those), so that the host can stop it.
struct PrepassReport {
  QXE_ProgressProcEx progress;
  void *context;
  PixMap *map; // the host's
};

int16_t onPrepassRow(int16_t height, int16_t, QX_PixMap *, void *context) {
  const auto *report = static_cast<const PrepassReport *>(context);
  return report->progress(height, 0, report->map, report->context);
}

// The drawing in bands of a height map with the relief: the relief is drawn
// first, alone (into a picture of its own, its caches left as they were),
// then the drawing proper takes its heights.
int16_t drawBandsWithRelief(Texture *texture, PixMap *map, int16_t step, int16_t interval,
                            int32_t threads, const FloatPicture &out, QXE_ProgressProcEx progress,
                            void *context, const MapRequest &maps) {
  ReliefField field;
  MapRequest alone;
  alone.reliefOnly = &field;
  PixMap *scratch = pixmapNew(map->width, map->height);
  if (!scratch) return QX_ERR_NO_MEMORY;
  PrepassReport report{progress, context, map};
  int16_t result = QX_OK;
  try {
    result = drawThreaded(texture, scratch, step, progress ? interval : 0, threads, FloatPicture{},
                          progress ? onPrepassRow : nullptr, &report, &alone);
  } catch (...) {
    pixmapFree(scratch);
    throw;
  }
  pixmapFree(scratch);
  if (result != QX_OK) return result;
  // Stopped by the host, or cleaned up from its callback: nothing more is drawn.
  if (field.inside.empty() || !texture->sample.renderState) return QX_OK;
  return drawThreaded(texture, map, step, interval, threads, out, progress, context, &maps, &field);
}

int16_t drawThreaded(Texture *texture, PixMap *map, int16_t step, int16_t interval, int32_t threads,
                     const FloatPicture &out, QXE_ProgressProcEx progress, void *context,
                     const MapRequest *maps, ReliefField *prepared) {
  if (!texture || !map || !texture->sample.renderState) return QX_ERR_NO_TEXTURE;
  if (step < 1 || threads < 0) return QX_ERR_BAD_RANGE;
  RenderState *state = texture->sample.renderState;
  const int32_t width = map->width, height = map->height;
  const int32_t rows = (height + step - 1) / step;
  if (threads == 0) threads = availableCores();
  threads = std::min({threads, rows, kMaxThreads});

  Resources res;
  res.rowY = static_cast<double *>(QX_ALLOC_PTR(static_cast<int32_t>(rows * sizeof(double))));
  res.finished = static_cast<uint8_t *>(QX_ALLOC_PTR_CLEAR(rows));
  void *drawingBlock = QX_ALLOC_PTR(static_cast<int32_t>(sizeof(Drawing)));
  if (drawingBlock) res.drawing = new (drawingBlock) Drawing;
  res.workers = static_cast<Worker *>(QX_ALLOC_PTR(static_cast<int32_t>(threads * sizeof(Worker))));
  if (!res.rowY || !res.finished || !res.drawing || !res.workers) return QX_ERR_NO_MEMORY;
  for (; res.made < threads; ++res.made) new (&res.workers[res.made]) Worker;

  Drawing &d = *res.drawing;
  d.step = step;
  d.width = width;
  d.height = height;
  d.threads = threads;
  if (maps && !setUpMaps(d, res, *maps, texture, prepared)) return QX_ERR_NO_MEMORY;
  Reporter reporter{progress, context, interval, state};
  BandCourier courier;
  d.signal = (reporter.active() || d.maps) && threads > 1;
  // Worker 0 is the calling thread; the others wait for the set-up.
  for (int32_t i = 1; i < threads; ++i) spawn(res.workers[i], d);

  PixMap *preview = setUpDrawing(texture, wholePicture(map, step, CacheUse::IfAllocated));
  PixMap *holder = state->cacheHolder;

  const SampleState &s = texture->sample;
  double y = s.originY;
  for (int32_t k = 0; k < rows; ++k, y = y + s.stepY) res.rowY[k] = y;
  d.texture = texture;
  d.map = map;
  d.rows = rows;
  d.rowY = res.rowY;
  d.finished = res.finished;
  // One thread faults its pages in without contention. The map's and the
  // values' every pixel is written at any step; the preview and the slots
  // being filled only at step 1, where every pixel is a sample.
  if (threads > 1) {
    d.written.addMap(map, false);
    const int64_t valueBytes = out.format == QXE_PIXELS_FLOAT ? sizeof(float) : sizeof(double);
    if (out.pixels) d.written.add(out.pixels, int64_t{out.width} * out.height * 4 * valueBytes);
    if (step == 1) {
      d.written.addMap(preview, false);
      if (holder && holder->useCaches)
        for (int16_t i = 0; i < evaluatedLayers(texture) && i < holder->cacheCount; ++i)
          if (holder->dirty[i] && layerInView(texture, i))
            d.written.addMap(holder->caches[i], true);
    }
  }
  for (int32_t i = 0; i < threads; ++i) {
    Worker &w = res.workers[i];
    w.sample = texture->sample;
    if (preview) w.light = state->lightTexture->sample;
    w.target = {.map = map,
                .width = width,
                .height = height,
                .values = out,
                .preview = {state->lightTexture, &w.light, preview},
                .mapsContext = &w.mapsContext};
  }
  const int16_t drawingBefore = state->drawing;
  state->drawing = kDrawingThreads;
  {
    std::lock_guard<std::mutex> hold(d.mutex);
    d.go = true;
  }
  d.wake.notify_all();

  Worker &own = res.workers[0];
  prefaultPieces(d);
  bool stopped = false;
  const auto halt = [&] {
    stopped = true;
    {
      std::lock_guard<std::mutex> hold(d.mutex);
      d.stop.store(true);
    }
    d.wake.notify_all();
  };
  // What the calling thread waits for once it has no row to draw: the next
  // row to report, or the next band to hand over.
  const auto pending = [&] {
    return (reporter.active() && reporter.reported < rows) || d.delivered.load() < d.bands;
  };
  const auto ready = [&] {
    return (reporter.active() && reporter.reported < rows && isFinished(d, reporter.reported)) ||
           (d.delivered.load() < d.bands && bandComplete(d, d.delivered.load()));
  };
  for (;;) {
    if (stopped) break;
    const int32_t k = d.next.fetch_add(1, std::memory_order_relaxed);
    if (k >= rows) break;
    // A row whose band buffers are still being handed over waits for the
    // bands before it, which only this thread hands over.
    while (!stopped && !bandFree(d, k)) {
      {
        std::unique_lock<std::mutex> hold(d.mutex);
        d.wake.wait(hold, [&] { return bandComplete(d, d.delivered.load()); });
      }
      if (!courier.advance(d)) halt();
    }
    if (stopped) break;
    drawRow(d, own, k);
    std::atomic_ref<uint8_t>(d.finished[k]).store(1, std::memory_order_release);
    if (reporter.active() && !reporter.advance(d)) halt();
    if (!stopped && !courier.advance(d)) halt();
  }
  // The other threads finish their rows; the reports and bands follow them.
  while (!stopped && pending()) {
    {
      std::unique_lock<std::mutex> hold(d.mutex);
      d.wake.wait(hold, ready);
    }
    if (reporter.active() && !reporter.advance(d)) halt();
    if (!stopped && !courier.advance(d)) halt();
  }
  for (int32_t i = 1; i < threads; ++i) res.workers[i].thread.join();

  const bool cleanup = state->drawing == kDrawingThreadsCleanup;
  state->drawing = drawingBefore;
  // The drawing of the relief alone leaves the caches to the drawing proper.
  const bool alone = maps && maps->reliefOnly;
  if (!stopped && !alone && holder->useCaches && step == 1)
    markCachesClean(texture, holder, preview);
  if (alone && (stopped || d.delivered.load() < d.bands)) maps->reliefOnly->inside.clear();
  pixmapUnlock(map);
  if (cleanup) renderCleanup(texture);
  return QX_OK;
}

} // namespace

int32_t availableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int32_t>(n) : 1;
}

// A mix of the row number, so that neighbouring rows get unrelated sequences.
uint32_t rowSeed(int32_t row) {
  uint32_t h = static_cast<uint32_t>(row) + 0x9E3779B9u;
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

void threadFailAfter(int32_t n) {
  threadFailCountdown.store(n > 0 ? n : 0);
}

int16_t drawThreads(Texture *texture, PixMap *map, int16_t step, int16_t interval, int32_t threads,
                    const FloatPicture &out, QXE_ProgressProcEx progress, void *context,
                    const MapRequest *maps) {
  try {
    if (maps && maps->bandRows > 0 && maps->bandRows < map->height &&
        reliefDrawn(texture, *maps, map->width, map->height) && texture->sample.renderState)
      return drawBandsWithRelief(texture, map, step, interval, threads, out, progress, context,
                                 *maps);
    return drawThreaded(texture, map, step, interval, threads, out, progress, context, maps);
  } catch (const std::bad_alloc &) {
    return QX_ERR_NO_MEMORY;
  } catch (...) {
    return QXE_ERR_NO_THREADS;
  }
}

} // namespace qx
