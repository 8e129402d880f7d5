// Memory taken straight from the platform, and the failure hook through which
// tests make any allocation request fail.

#include "support/memory.h"

#include <cstdlib>

namespace qx {
namespace {

int32_t gFailCountdown; // requests until the failing one; 0 = hook off
bool gFailPersistent;
bool gFailing; // a persistent hook has fired
int32_t gFailures;
int32_t gPlatformBlocks; // allocated minus released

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
  if (block) ++gPlatformBlocks;
  return block;
}

void PlatformFree(void *block) {
  if (block) --gPlatformBlocks;
  std::free(block);
}

int32_t platformBlockCount() {
  return gPlatformBlocks;
}

} // namespace qx
