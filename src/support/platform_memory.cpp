// Memory taken straight from the platform, and the failure hook through which
// tests make any allocation request fail.

#include "support/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace qx {
namespace {

// The hook belongs to the thread that sets it: it counts that thread's
// requests only, so that what fails does not depend on other threads.
thread_local int32_t gFailCountdown; // requests until the failing one; 0 = hook off
thread_local bool gFailPersistent;
thread_local bool gFailing; // a persistent hook has fired
thread_local int32_t gFailures;
std::atomic<int32_t> gPlatformBlocks{0}; // allocated minus released

} // namespace

void memFailAfter(int32_t n, bool persistent) {
  gFailCountdown = n > 0 ? n : 0;
  gFailPersistent = persistent;
  gFailing = false;
  gFailures = 0;
}

int32_t memFailures() {
  return gFailures;
}

bool memShouldFail() {
  if (gFailing) {
    ++gFailures;
    return true;
  }
  if (gFailCountdown == 0) return false;
  if (--gFailCountdown != 0) return false;
  gFailing = gFailPersistent;
  ++gFailures;
  return true;
}

void *PlatformAlloc(size_t size, bool clear) {
  if (memShouldFail()) return nullptr;
  if (size == 0) size = 1;
  void *block = clear ? std::calloc(1, size) : std::malloc(size);
  if (block) gPlatformBlocks.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void PlatformFree(void *block) {
  if (block) gPlatformBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(block);
}

int32_t platformBlockCount() {
  return gPlatformBlocks.load(std::memory_order_relaxed);
}

bool PlatformPrefault(void *begin, size_t size) {
#ifdef MADV_POPULATE_WRITE
  static const uintptr_t page = [] {
    const long bytes = sysconf(_SC_PAGESIZE);
    return static_cast<uintptr_t>(bytes > 0 ? bytes : 4096);
  }();
  const uintptr_t from = (reinterpret_cast<uintptr_t>(begin) + page - 1) / page * page;
  const uintptr_t to = (reinterpret_cast<uintptr_t>(begin) + size) / page * page;
  if (from >= to) return true;
  // Kernels before 5.14 refuse the advice (EINVAL); nothing has changed then.
  return madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE) == 0;
#else
  (void)begin;
  (void)size;
  return false;
#endif
}

} // namespace qx
