// Handle blocks: movable blocks named by small integer handles from a table
// of the library's own. Every block ends with an 8-byte trailer (serial number
// and the size asked for) after a filler of 0xEF bytes up to the size the
// platform gave; both are verified on resize and release, and lock counts are
// checked around every lock and unlock.
//
// One mutex guards the table, the stamps and the counts; the platform's
// allocation, resizing and release of a block run outside it, since the block
// is its handle's owner's alone. The table moves when it grows, so a slot is
// only ever reached under the mutex.

#include "support/memory.h"
#include "support/memory_internal.h"

#include "support/diag.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace qx {
namespace {

struct Slot {
  unsigned char *block; // null while the slot is free
  int32_t actual;       // bytes the platform gave
  int32_t lockCount;
};

// Handles are 1..kMaxHandles so that one fits a signed 16-bit field.
constexpr uint32_t kMaxHandles = 32767;
constexpr unsigned char kFiller = 0xEF;

Slot *gSlots;
uint32_t gSlotCapacity;
uint32_t gFirstFree; // no free slot below this index
int32_t gHdlStamp;
int32_t gHandleCount;
std::atomic<int32_t> gHandleGranule{16};

std::mutex gHandleMutex;

Slot &slotOf(Handle handle) {
  QX_ASSERT(handle != 0 && handle <= gSlotCapacity && gSlots[handle - 1].block != nullptr,
            "handle");
  return gSlots[handle - 1];
}

HandleDebugInfo *trailer(const Slot &slot) {
  return reinterpret_cast<HandleDebugInfo *>(slot.block + slot.actual -
                                             static_cast<int32_t>(sizeof(HandleDebugInfo)));
}

int64_t platformSize(int64_t size) {
  int64_t granule = gHandleGranule.load(std::memory_order_relaxed);
  return (size + static_cast<int64_t>(sizeof(HandleDebugInfo)) + granule - 1) / granule * granule;
}

// Answers a free slot index, growing the table when it is full; -1 when none.
int64_t takeSlot() {
  for (uint32_t i = gFirstFree; i < gSlotCapacity; ++i) {
    if (!gSlots[i].block) return gFirstFree = i, i;
  }
  if (gSlotCapacity >= kMaxHandles) return -1;
  uint32_t grown = gSlotCapacity ? gSlotCapacity * 2 : 64;
  if (grown > kMaxHandles) grown = kMaxHandles;
  void *table = std::realloc(gSlots, grown * sizeof(Slot));
  if (!table) return -1;
  gSlots = static_cast<Slot *>(table);
  std::memset(gSlots + gSlotCapacity, 0, (grown - gSlotCapacity) * sizeof(Slot));
  uint32_t index = gSlotCapacity;
  gSlotCapacity = grown;
  gFirstFree = index;
  return index;
}

void writeTrailer(Slot &slot, int32_t size, int32_t stamp) {
  if (size < slot.actual - 8)
    std::memset(slot.block + size, kFiller, static_cast<size_t>(slot.actual - 8 - size));
  HandleDebugInfo info{stamp, size};
  std::memcpy(trailer(slot), &info, sizeof info);
}

enum class TrailerCheck { Resize, Release, ResizeClear };

void checkTrailer(Slot &slot, TrailerCheck kind) {
  HandleDebugInfo *info = trailer(slot);
  int32_t n = slot.actual;
  QX_ASSERT(info->lSize >= 0, "pDebug->lSize >= 0");
  if (kind == TrailerCheck::Release)
    QX_ASSERT(info->lSize + 8 <= n, "pDebug->lSize + sizeof(HandleDebugInfo) <= (INT32)dwSize");
  else
    QX_ASSERT(info->lSize + 8 <= n, "pDebug->lSize + sizeof(HandleDebugInfo) <= (INT32) dwSize");
  QX_ASSERT(info->lStamp < gHdlStamp, "pDebug->lStamp < gHdlStamp");
  for (int32_t i = info->lSize; i < n - 8; ++i) {
    if (kind == TrailerCheck::ResizeClear) {
      QX_ASSERT(slot.block[i] == kFiller, "*pFiller == FILLER");
      slot.block[i] = 0;
    } else {
      QX_ASSERT(slot.block[i] == kFiller, "*pFiller++ == FILLER");
    }
  }
}

// A block must be unlocked at each of these points; an unusual count is
// reported and the operation goes on.
void checkLockCount(Handle handle, const char *operation, int line) {
  QX_ASSERT(handle != 0, "handle");
  int32_t count = slotOf(handle).lockCount;
  if (count == 0) return;
  char text[160];
  std::snprintf(text, sizeof text, "%s.%d: unusual lockCount -- \tcount=%d expected=%d\n",
                operation, line, static_cast<int>(count), 0);
  dprintf("%s", text);
  ReportMessage("_CheckHandleLockCount", text);
}

void traceHandle(const char *what, Handle handle, int32_t stamp, const char *file, int line,
                 int32_t size, int32_t actual) {
  if (!QX_TRACE_HANDLES) return;
  dprintf("%04x.%06ld %s %s.%d size=%ld actual=%ld\n", static_cast<unsigned>(handle),
          static_cast<long>(stamp), what, file, line, static_cast<long>(size),
          static_cast<long>(actual));
}

Handle allocHandle(int32_t size, bool clear, const char *what, const char *file, int line) {
  if (size < 0 || memShouldFail()) return 0;
  int64_t actual = platformSize(size);
  if (actual > INT32_MAX) return 0;
  void *block = clear ? std::calloc(1, static_cast<size_t>(actual))
                      : std::malloc(static_cast<size_t>(actual));
  if (!block) return 0;
  std::unique_lock<std::mutex> hold(gHandleMutex);
  int64_t index = takeSlot();
  if (index < 0) {
    hold.unlock();
    std::free(block);
    return 0;
  }
  Slot &slot = gSlots[index];
  slot = {static_cast<unsigned char *>(block), static_cast<int32_t>(actual), 0};
  auto handle = static_cast<Handle>(index + 1);
  // Counted once the block exists, so that failed requests leave the count
  // where it was.
  ++gHandleCount;
  traceHandle(what, handle, gHdlStamp, file, line, size, slot.actual);
  writeTrailer(slot, size, gHdlStamp++);
  return handle;
}

Handle reallocHandle(Handle *variable, int32_t newSize, bool clear) {
  const char *operation = clear ? "ReAllocHandleClear" : "ReAllocHandle";
  QX_ASSERT(*variable != 0, "*handle != 0");
  const Handle handle = *variable;
  std::unique_lock<std::mutex> hold(gHandleMutex);
  checkLockCount(handle, operation, __LINE__);
  Slot *slot = &slotOf(handle);
  int32_t stamp = trailer(*slot)->lStamp;
  int32_t oldSize = trailer(*slot)->lSize;
  checkTrailer(*slot, clear ? TrailerCheck::ResizeClear : TrailerCheck::Resize);
  int32_t oldActual = slot->actual;
  if (clear) std::memset(trailer(*slot), 0, sizeof(HandleDebugInfo));
  unsigned char *old = slot->block;
  hold.unlock();

  int64_t actual = newSize < 0 ? -1 : platformSize(newSize);
  void *block = nullptr;
  if (actual >= 0 && actual <= INT32_MAX && !memShouldFail())
    block = std::realloc(old, static_cast<size_t>(actual));

  hold.lock();
  slot = &slotOf(handle); // the table may have moved meanwhile
  if (!block) {
    // The old block stays allocated and releasable under its handle, which
    // only the caller still knows.
    if (clear) writeTrailer(*slot, oldSize, stamp);
    *variable = 0;
    return 0;
  }
  slot->block = static_cast<unsigned char *>(block);
  slot->actual = static_cast<int32_t>(actual);
  if (clear && slot->actual > oldActual)
    std::memset(slot->block + oldActual, 0, static_cast<size_t>(slot->actual - oldActual));
  writeTrailer(*slot, newSize, stamp);
  return *variable;
}

} // namespace

Handle AllocHandle(int32_t size, const char *file, int line) {
  return allocHandle(size, false, "AllocHandle", file, line);
}

Handle AllocHandleClear(int32_t size, const char *file, int line) {
  return allocHandle(size, true, "AllocHandleClear", file, line);
}

Handle ReAllocHandle(Handle *handle, int32_t newSize) {
  return reallocHandle(handle, newSize, false);
}

Handle ReAllocHandleClear(Handle *handle, int32_t newSize) {
  return reallocHandle(handle, newSize, true);
}

void *LockHandle(Handle handle) {
  QX_ASSERT(handle != 0, "handle");
  std::lock_guard<std::mutex> hold(gHandleMutex);
  checkLockCount(handle, "LockHandle", __LINE__);
  Slot &slot = slotOf(handle);
  ++slot.lockCount;
  return slot.block;
}

void UnlockHandle(Handle handle) {
  QX_ASSERT(handle != 0, "handle");
  std::lock_guard<std::mutex> hold(gHandleMutex);
  Slot &slot = slotOf(handle);
  if (slot.lockCount > 0) --slot.lockCount;
  checkLockCount(handle, "UnlockHandle", __LINE__);
}

Handle FreeHandle(Handle handle, const char *file, int line) {
  QX_ASSERT(handle != 0, "handle");
  unsigned char *block;
  {
    std::lock_guard<std::mutex> hold(gHandleMutex);
    Slot &slot = slotOf(handle);
    checkTrailer(slot, TrailerCheck::Release);
    if (QX_TRACE_HANDLES)
      dprintf("%04x.%06ld FreeHandle %s.%d\n", static_cast<unsigned>(handle),
              static_cast<long>(trailer(slot)->lStamp), file, line);
    checkLockCount(handle, "FreeHandle", __LINE__);
    block = slot.block;
    slot = {};
    if (handle - 1 < gFirstFree) gFirstFree = handle - 1;
    --gHandleCount;
  }
  std::free(block);
  return 0;
}

int32_t HandleSize(Handle handle) {
  QX_ASSERT(handle != 0, "handle");
  std::lock_guard<std::mutex> hold(gHandleMutex);
  return trailer(slotOf(handle))->lSize;
}

int32_t HandleActualSize(Handle handle) {
  std::lock_guard<std::mutex> hold(gHandleMutex);
  return slotOf(handle).actual;
}

int32_t HandleLockCount(Handle handle) {
  std::lock_guard<std::mutex> hold(gHandleMutex);
  return slotOf(handle).lockCount;
}

void memSetHandleGranule(int32_t bytes) {
  gHandleGranule.store(bytes > 0 ? bytes : 16, std::memory_order_relaxed);
}

MemoryStats memoryStats() {
  int32_t stamp, count;
  {
    std::lock_guard<std::mutex> hold(gHandleMutex);
    stamp = gHdlStamp;
    count = gHandleCount;
  }
  PoolStats pool = poolStats();
  return {stamp, count, pool.pointerSerial, pool.pointerCount, pool.poolTotal, pool.chunkCount};
}

} // namespace qx
