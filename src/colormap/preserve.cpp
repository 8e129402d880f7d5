// The preserve slot: a byte image of one colour map's block, kept for the
// life of the process so that a host can take back an edit.

#include "colormap/colormap.h"

#include "support/memory.h"

#include <cstring>

namespace qx {
namespace {

void *gPreserved = nullptr; // block holding the image, null when empty
int32_t gPreservedSize = 0; // bytes in the image

} // namespace

void colorMapPreserve(const ColorMap *map) {
  if (!map) return;
  int32_t n = PtrSize(map);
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
  if (!gPreserved || !map) return 0;
  int32_t m = PtrSize(map);
  if (m == gPreservedSize) std::memcpy(map, gPreserved, static_cast<size_t>(m));
  return m;
}

int32_t colorMapPreservedSize() {
  return gPreserved ? gPreservedSize : 0;
}

void colorMapDiscardPreserved() {
  if (gPreserved) FreePtr(gPreserved);
  gPreserved = nullptr;
  gPreservedSize = 0;
}

} // namespace qx
