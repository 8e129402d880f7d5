// The preserve slot: a byte image of one colour map's block, kept for the
// life of the process so that a host can take back an edit. There is one slot
// for the whole process; a mutex makes every preserve and restore whole, and
// the last preserve wins.

#include "colormap/colormap.h"

#include "support/memory.h"

#include <cstring>
#include <mutex>

namespace qx {
namespace {

void *gPreserved = nullptr; // block holding the image, null when empty
int32_t gPreservedSize = 0; // bytes in the image
std::mutex gPreserveMutex;  // guards the two above and the image

} // namespace

void colorMapPreserve(const ColorMap *map) {
  if (!map) return;
  int32_t n = PtrSize(map);
  std::lock_guard<std::mutex> hold(gPreserveMutex);
  if (!gPreserved || gPreservedSize != n) {
    // The new block is taken before the old one goes, so that a failed
    // allocation leaves the slot as it was.
    void *block = QX_ALLOC_PTR_CLEAR(n);
    if (!block) return;
    if (gPreserved) FreePtr(gPreserved);
    gPreserved = block;
    gPreservedSize = n;
  }
  std::memcpy(gPreserved, map, static_cast<size_t>(n));
}

int32_t colorMapRestore(ColorMap *map) {
  if (!map) return 0;
  int32_t m = PtrSize(map);
  std::lock_guard<std::mutex> hold(gPreserveMutex);
  if (!gPreserved) return 0;
  if (m == gPreservedSize) std::memcpy(map, gPreserved, static_cast<size_t>(m));
  return m;
}

int32_t colorMapPreservedSize() {
  std::lock_guard<std::mutex> hold(gPreserveMutex);
  return gPreserved ? gPreservedSize : 0;
}

void colorMapDiscardPreserved() {
  std::lock_guard<std::mutex> hold(gPreserveMutex);
  if (gPreserved) FreePtr(gPreserved);
  gPreserved = nullptr;
  gPreservedSize = 0;
}

} // namespace qx
