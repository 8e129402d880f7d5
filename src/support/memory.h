// Memory blocks: pointer blocks carved from the library's own pool, and
// movable handle blocks reached through small integer handles. Every function
// here may be called from any number of threads at once; the counters count
// the whole process.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx {

// ---- handle blocks ------------------------------------------------------

// A handle is a small non-zero integer issued by the library's handle table,
// so that it fits a 16-bit field. 0 is "no handle".
using Handle = uint32_t;

// Trailer at the very end of every handle block.
struct HandleDebugInfo {
  int32_t lStamp; // serial number of the block
  int32_t lSize;  // size the caller asked for
};
static_assert(sizeof(HandleDebugInfo) == 8);

Handle AllocHandle(int32_t size, const char *file, int line);
Handle AllocHandleClear(int32_t size, const char *file, int line);
Handle ReAllocHandle(Handle *handle, int32_t newSize);
Handle ReAllocHandleClear(Handle *handle, int32_t newSize);
void *LockHandle(Handle handle);
void UnlockHandle(Handle handle);
// Answers 0 when released.
Handle FreeHandle(Handle handle, const char *file, int line);
int32_t HandleSize(Handle handle);

// ---- pointer blocks -----------------------------------------------------

void *AllocPtr(int32_t size, const char *file, int line);
void *AllocPtrClear(int32_t size, const char *file, int line);
// Answers the pointer count after the release.
int32_t FreePtr(void *address);
// Usable size of the block: (units - 1) * 16 - 4 bytes.
int32_t PtrSize(const void *address);

// ---- counters and state -------------------------------------------------

struct MemoryStats {
  int32_t handleStamp;   // gHdlStamp: serial for the next handle block
  int32_t handleCount;   // handle blocks allocated minus released
  int32_t pointerSerial; // serial for the next pointer block
  int32_t pointerCount;  // pointer blocks allocated minus released
  int32_t poolTotal;     // bytes obtained for the pool so far
  int16_t chunkCount;    // chunks obtained for the pool
};
MemoryStats memoryStats();

// Size in 16-byte units of the run holding a pointer block (header included).
int32_t PtrUnits(const void *address);
// Actual size of a handle block's platform block.
int32_t HandleActualSize(Handle handle);
// Lock count of a handle block.
int32_t HandleLockCount(Handle handle);

// ---- platform memory ----------------------------------------------------

// Blocks taken straight from the platform (pixel-map DIB blocks, pictures):
// they count as allocations for the failure hook below.
void *PlatformAlloc(size_t size, bool clear);
void PlatformFree(void *block);
// Platform blocks allocated minus released, for leak checks.
int32_t platformBlockCount();
// Gives the pages wholly inside [begin, begin + size) memory of their own now,
// as if each had been written, leaving every byte as it is. Memory that many
// threads are about to write for the first time is faulted in page by page
// otherwise, each fault contending for the page-table lock of its 2 MiB and a
// read before the first write costing a second fault and a flush of every
// thread's TLB. Answers false where the platform cannot (the pages then
// fault in as before).
bool PlatformPrefault(void *begin, size_t size);

// ---- failure hook (tests) -----------------------------------------------

// The hook is the calling thread's: it counts and fails that thread's
// requests only, and other threads allocate as if it were off.
// Makes the nth allocation request from now fail (1 = the next one); with
// persistent set, every request after it fails too. 0 turns the hook off.
// Every pointer-block, handle-block and platform allocation counts as one
// request; so does each chunk the pool takes from the platform and each growth
// of its chunk list, so that those paths fail on their own number too.
void memFailAfter(int32_t n, bool persistent = false);
// Requests that failed through the hook since it was last set.
int32_t memFailures();
// True when the hook decides that this request fails.
bool memShouldFail();

// Granule to which the platform rounds handle blocks (default 16 bytes);
// tests use it to give blocks a filler.
void memSetHandleGranule(int32_t bytes);

} // namespace qx

#define QX_ALLOC_PTR(n) ::qx::AllocPtr((n), __FILE__, __LINE__)
#define QX_ALLOC_PTR_CLEAR(n) ::qx::AllocPtrClear((n), __FILE__, __LINE__)
#define QX_ALLOC_HANDLE(n) ::qx::AllocHandle((n), __FILE__, __LINE__)
#define QX_ALLOC_HANDLE_CLEAR(n) ::qx::AllocHandleClear((n), __FILE__, __LINE__)
#define QX_FREE_HANDLE(h) ::qx::FreeHandle((h), __FILE__, __LINE__)
