// RAM files and the registry of live RAM files through which their names are
// resolved.
//
// A name carries a registry id, never an address: names come from hosts and
// from stored files, so a name whose number denotes no live RAM file is just
// a file name. Ids are issued in increasing order and skip ids still in use
// when the counter wraps, so a name of a released RAM file does not denote a
// newer one until the counter has gone round.
//
// The registry is shared by every thread and guarded by one mutex, which is
// never held while memory is taken or given back.

#include "persist/ramfile.h"

#include "support/diag.h"

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <type_traits>

namespace qx {
namespace {

// The record handed out is the first field of a registry entry, so the
// registry needs no memory of its own.
struct RamFileEntry {
  RamFile file;
  int32_t id;
  RamFileEntry *next;
};
static_assert(std::is_standard_layout_v<RamFileEntry>);
static_assert(offsetof(RamFileEntry, file) == 0);

constexpr int kPrefixLength = sizeof kRamFilePrefix - 1;
static_assert(kPrefixLength == 10);

RamFileEntry *gLiveRamFiles; // most recent first
int32_t gNextRamFileId = 1;  // 0 is never issued
std::mutex gRegistryMutex;   // guards the two above

RamFileEntry *findById(int64_t id) {
  for (RamFileEntry *e = gLiveRamFiles; e; e = e->next)
    if (e->id == id) return e;
  return nullptr;
}

RamFileEntry *findByFile(const RamFile *file) {
  for (RamFileEntry *e = gLiveRamFiles; e; e = e->next)
    if (&e->file == file) return e;
  return nullptr;
}

int32_t takeId() {
  for (;;) {
    int32_t id = gNextRamFileId;
    gNextRamFileId = id == INT32_MAX ? 1 : id + 1;
    if (!findById(id)) return id;
  }
}

// Resizes the data block to newCapacity bytes and locks it again. On failure
// the old block stays under its handle and is locked again at its address.
bool growBlock(RamFile *file, int32_t newCapacity) {
  int64_t offset = file->position - file->data;
  Handle kept = file->handle;
  Handle resized = kept;
  UnlockHandle(kept);
  bool grown = ReAllocHandle(&resized, newCapacity) != 0;
  if (grown) file->handle = resized;
  file->data = static_cast<unsigned char *>(LockHandle(file->handle));
  file->position = file->data + offset;
  return grown;
}

} // namespace

RamFile *ramFileNew(int32_t hint) {
  if (hint < 0) return nullptr;
  int64_t capacity = hint == 0
                         ? kRamFileDefaultCapacity
                         : ((int64_t{hint} + kRamFileStep - 1) / kRamFileStep + 1) * kRamFileStep;
  if (capacity > INT32_MAX) return nullptr;
  auto *entry = static_cast<RamFileEntry *>(QX_ALLOC_PTR_CLEAR(sizeof(RamFileEntry)));
  if (!entry) return nullptr;
  Handle handle = QX_ALLOC_HANDLE(static_cast<int32_t>(capacity));
  if (!handle) {
    FreePtr(entry);
    return nullptr;
  }
  RamFile &file = entry->file;
  file.capacity = static_cast<int32_t>(capacity);
  file.length = 0;
  file.handle = handle;
  file.data = static_cast<unsigned char *>(LockHandle(handle));
  file.position = file.data;
  std::lock_guard<std::mutex> hold(gRegistryMutex);
  entry->id = takeId();
  entry->next = gLiveRamFiles;
  gLiveRamFiles = entry;
  return &file;
}

void ramFileFree(RamFile *file) {
  if (!file) return;
  RamFileEntry *entry;
  {
    std::lock_guard<std::mutex> hold(gRegistryMutex);
    RamFileEntry **link = &gLiveRamFiles;
    while (*link && &(*link)->file != file) link = &(*link)->next;
    entry = *link;
    if (entry) *link = entry->next;
  }
  if (!entry) {
    dprintf("ramFileFree: %p is not a live RAM file\n", static_cast<void *>(file));
    return;
  }
  if (HandleLockCount(file->handle) > 0) UnlockHandle(file->handle);
  QX_FREE_HANDLE(file->handle);
  FreePtr(entry);
}

bool ramFileIsLive(const RamFile *file) {
  if (!file) return false;
  std::lock_guard<std::mutex> hold(gRegistryMutex);
  return findByFile(file) != nullptr;
}

const char *ramFileName(const RamFile *file) {
  thread_local char name[32];
  int32_t id = 0;
  if (file) {
    std::lock_guard<std::mutex> hold(gRegistryMutex);
    if (const RamFileEntry *entry = findByFile(file)) id = entry->id;
  }
  std::snprintf(name, sizeof name, "%s%ld", kRamFilePrefix, static_cast<long>(id));
  return name;
}

RamFile *ramFileFromName(const char *name) {
  if (!name || std::strncmp(name, kRamFilePrefix, kPrefixLength) != 0) return nullptr;
  const char *digits = name + kPrefixLength;
  if (*digits == '\0') return nullptr;
  int64_t id = 0;
  for (const char *p = digits; *p; ++p) {
    if (*p < '0' || *p > '9') return nullptr;
    id = id * 10 + (*p - '0');
    if (id > INT32_MAX) return nullptr;
  }
  std::lock_guard<std::mutex> hold(gRegistryMutex);
  RamFileEntry *entry = findById(id);
  return entry ? &entry->file : nullptr;
}

unsigned char *ramFileData(RamFile *file) {
  return file->data;
}

int32_t ramFileSeek(RamFile *file, int32_t offset, int16_t origin) {
  int64_t base;
  switch (origin) {
  case 0:
    base = 0;
    break;
  case 1:
    base = file->position - file->data;
    break;
  case 2:
    base = file->length;
    break;
  default:
    return -1;
  }
  int64_t target = base + offset;
  if (target < 0 || target > int64_t{file->capacity} + 1) return -1;
  file->position = file->data + target;
  return static_cast<int32_t>(target);
}

int32_t ramFileReadByte(RamFile *file) {
  if (file->position >= file->data + file->length) return -1;
  return *file->position++;
}

int16_t ramFileWrite(RamFile *file, const void *bytes, int32_t n) {
  if (n < 0) return -1;
  // The position lies between the start and one byte beyond the capacity.
  int64_t at = file->position - file->data;
  int64_t end = at + n;
  if (end > INT32_MAX) return -1;
  if (end > file->capacity) {
    // step > n and at <= capacity + 1, so the grown block holds end bytes.
    int64_t step = (int64_t{n} / kRamFileStep + 1) * kRamFileStep;
    int64_t grown = file->capacity + step;
    if (grown > INT32_MAX || !growBlock(file, static_cast<int32_t>(grown))) return -1;
    file->capacity = static_cast<int32_t>(grown);
  }
  // Bytes skipped by a seek beyond the data read back as zero, never as what
  // the block held before.
  if (at > file->length)
    std::memset(file->data + file->length, 0, static_cast<size_t>(at - file->length));
  if (n > 0) std::memcpy(file->data + at, bytes, static_cast<size_t>(n));
  file->position = file->data + end;
  if (end > file->length) file->length = static_cast<int32_t>(end);
  return 0;
}

} // namespace qx
