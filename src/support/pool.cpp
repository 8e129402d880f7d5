// Pointer blocks: runs of 16-byte units carved from the library's pool, a
// circular free list in address order searched from a rover (next fit), with
// neighbouring free runs merged on release.
//
// The pool lives in one reserved range of address space. Chunks are committed
// from it one after another, so a 32-bit unit index names any run: the link
// field of a run header holds the index of the next free run, and the sizes of
// the headers stay as they are on a 32-bit machine. Unit 0 is the pool base,
// the fixed start of the free list with size 0. The range starts 12 bytes past
// a 16-byte boundary, so the data of every block (byte 20 of its run) is
// 16-byte aligned.
//
// One mutex guards the pool: the free list, the chunk list, the counters and,
// under AddressSanitizer, the poisoning of run headers, whose shadow bytes a
// run shares with its neighbours. Nothing else is locked while it is held,
// except the diagnostic output of the pointer trace.

#include "support/memory.h"
#include "support/memory_internal.h"

#include "support/diag.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QX_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_POOL_ASAN 1
#endif
#endif
#ifdef QX_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

// Present when the process runs with LeakSanitizer (a host built with
// -fsanitize=address or =leak), whether or not the library was built so; the
// weak reference is null otherwise.
extern "C" void __lsan_register_root_region(const void *p, size_t size) __attribute__((weak));

namespace qx {
namespace {

struct RunHeader {
  char marker[8]; // "I'm okay", written and never checked
  uint32_t link;  // unit index of the next free run (while free)
  uint32_t units; // size of the run in 16-byte units, header included
};
static_assert(sizeof(RunHeader) == 16);

constexpr char kMarker[8] = {'I', '\'', 'm', ' ', 'o', 'k', 'a', 'y'};
constexpr size_t kUnit = 16;
constexpr uint32_t kMinChunkUnits = 4096;
// Address space reserved for the pool; the pool total stays a 32-bit count.
constexpr size_t kRegionBytes = size_t{1} << 31;
constexpr size_t kOriginOffset = 12;

unsigned char *gRegion; // reserved range
unsigned char *gOrigin; // address of unit 0 (the pool base)
size_t gCommitted;      // bytes committed from gOrigin on
uint32_t gTopUnit;      // first unit index not yet in a chunk
uint32_t gRover;        // where the next search starts
bool gPoolStarted;      // the base has been made its own successor
int32_t gPoolTotal;     // bytes obtained for the pool
uint32_t *gChunks;      // unit index of every chunk, in order
int16_t gChunkCount;
int16_t gChunkFree;

int32_t gPointerSerial;
int32_t gPointerCount;

std::mutex gPoolMutex;

// Under AddressSanitizer the pool tells which of its bytes may be touched:
// the headers of free runs (the free list lives in them) and the usable bytes
// of allocated blocks (serial number and data, PtrSize bytes); not the headers
// of allocated runs nor the bodies of free ones. An overrun or a use after
// release inside a chunk is then caught like one on the heap.
void poison(const void *p, size_t n) {
#ifdef QX_POOL_ASAN
  ASAN_POISON_MEMORY_REGION(p, n);
#else
  (void)p, (void)n;
#endif
}

void unpoison(const void *p, size_t n) {
#ifdef QX_POOL_ASAN
  ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
  (void)p, (void)n;
#endif
}

RunHeader *run(uint32_t unit) {
  return reinterpret_cast<RunHeader *>(gOrigin + unit * kUnit);
}

uint32_t unitOf(const void *header) {
  return static_cast<uint32_t>((static_cast<const unsigned char *>(header) - gOrigin) / kUnit);
}

void writeHeader(uint32_t unit, uint32_t units) {
  unpoison(run(unit), sizeof(RunHeader));
  std::memcpy(run(unit)->marker, kMarker, sizeof kMarker);
  run(unit)->units = units;
}

// Commits address space up to `bytes` past the origin.
bool commit(size_t bytes) {
  if (bytes + kOriginOffset > kRegionBytes) return false;
  if (bytes <= gCommitted) return true;
  size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  size_t from = (gCommitted + kOriginOffset) / page * page;
  size_t to = (bytes + kOriginOffset + page - 1) / page * page;
  if (::mprotect(gRegion + from, to - from, PROT_READ | PROT_WRITE) != 0) return false;
  gCommitted = to - kOriginOffset;
  return true;
}

bool reserve() {
  if (gRegion) return true;
  void *p =
      ::mmap(nullptr, kRegionBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return false;
  gRegion = static_cast<unsigned char *>(p);
  gOrigin = gRegion + kOriginOffset;
  // Blocks of the pool hold the only references to other blocks (a pixel
  // map's pixels and alpha plane): the leak checker must scan the range. Only
  // its committed pages are readable, and only those are scanned. The range
  // is never returned, so it is never unregistered.
  if (__lsan_register_root_region) __lsan_register_root_region(gRegion, kRegionBytes);
  if (!commit(kUnit)) return false;
  gTopUnit = 1;
  return true;
}

void poolFreeUnit(uint32_t bp) {
  uint32_t p = gRover;
  // Find the free run p after which bp belongs in address order.
  while (!(bp > p && bp < run(p)->link)) {
    if (p >= run(p)->link && (bp > p || bp < run(p)->link)) break;
    p = run(p)->link;
  }
  RunHeader *b = run(bp);
  poison(b + 1, (b->units - 1) * kUnit);
  uint32_t next = run(p)->link;
  if (bp + b->units == next) {
    b->units += run(next)->units;
    b->link = run(next)->link;
  } else {
    b->link = next;
  }
  if (p + run(p)->units == bp) {
    run(p)->units += b->units;
    run(p)->link = b->link;
  } else {
    run(p)->link = bp;
  }
  gRover = p;
}

// Adds a chunk of at least `units` units to the pool; answers false when the
// platform has no memory.
bool poolGrow(uint32_t units) {
  uint32_t n = units < kMinChunkUnits ? kMinChunkUnits : units;
  if (memShouldFail()) return false;
  size_t end = (size_t{gTopUnit} + n) * kUnit;
  if (end > kRegionBytes - kOriginOffset || !commit(end)) return false;
  if (gChunkFree == 0) {
    if (gChunkCount > INT16_MAX - 16 || memShouldFail()) return false;
    size_t bytes = static_cast<size_t>(gChunkCount) * 4 + 64;
    void *grown = std::realloc(gChunks, bytes);
    if (!grown) return false;
    gChunks = static_cast<uint32_t *>(grown);
    std::memset(gChunks + gChunkCount, 0, 64);
    gChunkFree = 16;
  }
  // The committed range is only ever added to: a chunk is never returned.
  uint32_t chunk = gTopUnit;
  gTopUnit += n;
  gPoolTotal += static_cast<int32_t>(n * kUnit);
  gChunks[gChunkCount++] = chunk;
  --gChunkFree;
  writeHeader(chunk, n);
  poolFreeUnit(chunk);
  return true;
}

// Answers the address 16 bytes past the header of a run of enough units for
// `bytes`, or null.
unsigned char *poolAlloc(size_t bytes) {
  size_t want = (bytes + 15) / 16 + 1;
  if (want > kRegionBytes / kUnit) return nullptr;
  uint32_t units = static_cast<uint32_t>(want);
  if (!gPoolStarted) {
    if (!reserve()) return nullptr;
    writeHeader(0, 0);
    run(0)->link = 0;
    gRover = 0;
    gPoolStarted = true;
  }
  uint32_t prev = gRover;
  uint32_t r = run(prev)->link;
  for (;;) {
    if (run(r)->units >= units) {
      if (run(r)->units == units) {
        run(prev)->link = run(r)->link;
      } else {
        run(r)->units -= units;
        r += run(r)->units;
        writeHeader(r, units);
      }
      gRover = prev;
      unpoison(run(r), size_t{units} * kUnit);
      return reinterpret_cast<unsigned char *>(run(r)) + kUnit;
    }
    if (r == gRover) {
      if (!poolGrow(units)) return nullptr;
      r = gRover;
    }
    prev = r;
    r = run(r)->link;
  }
}

void tracePointer(const char *what, const void *block, const char *file, int line) {
  if (!QX_TRACE_POINTERS) return;
  auto address = reinterpret_cast<uintptr_t>(block);
  dprintf("%04x:%04x.%06ld %s %s.%d\n", static_cast<unsigned>((address >> 16) & 0xFFFF),
          static_cast<unsigned>(address & 0xFFFF), static_cast<long>(gPointerSerial), what, file,
          line);
}

unsigned char *allocBlock(size_t bytes, bool clear, const char *what, const char *file, int line) {
  if (memShouldFail()) return nullptr;
  unsigned char *block;
  int32_t serial;
  {
    std::lock_guard<std::mutex> hold(gPoolMutex);
    block = poolAlloc(bytes);
    if (!block) return nullptr;
    poison(block - kUnit, kUnit); // the header of an allocated run
    ++gPointerCount;
    tracePointer(what, block, file, line);
    serial = gPointerSerial++;
  }
  // The block is the caller's alone from here on.
  if (clear) std::memset(block, 0, bytes);
  std::memcpy(block, &serial, sizeof serial);
  return block + 4;
}

const RunHeader *headerOf(const void *address) {
  return reinterpret_cast<const RunHeader *>(static_cast<const unsigned char *>(address) - 20);
}

// Size field of an allocated run, whose header is poisoned under the sanitizer.
uint32_t unitsOf(const void *address) {
  std::lock_guard<std::mutex> hold(gPoolMutex);
  const RunHeader *header = headerOf(address);
  unpoison(header, kUnit);
  uint32_t units = header->units;
  poison(header, kUnit);
  return units;
}

} // namespace

void *AllocPtr(int32_t size, const char *file, int line) {
  if (size < 0) return nullptr;
  return allocBlock(static_cast<size_t>(size) + 4, false, "AllocPtr", file, line);
}

void *AllocPtrClear(int32_t size, const char *file, int line) {
  if (size < 0) return nullptr;
  size_t n = (static_cast<size_t>(size) + 4 + 3) / 4 * 4;
  return allocBlock(n, true, "AllocPtrClear", file, line);
}

int32_t FreePtr(void *address) {
  QX_ASSERT(address != nullptr, "p");
  std::lock_guard<std::mutex> hold(gPoolMutex);
  unpoison(headerOf(address), kUnit); // it becomes the header of a free run
  poolFreeUnit(unitOf(headerOf(address)));
  return --gPointerCount;
}

int32_t PtrSize(const void *address) {
  QX_ASSERT(address != nullptr, "p");
  return static_cast<int32_t>((unitsOf(address) - 1) * kUnit - 4);
}

int32_t PtrUnits(const void *address) {
  QX_ASSERT(address != nullptr, "p");
  return static_cast<int32_t>(unitsOf(address));
}

PoolStats poolStats() {
  std::lock_guard<std::mutex> hold(gPoolMutex);
  return {gPointerSerial, gPointerCount, gPoolTotal, gChunkCount};
}

} // namespace qx
