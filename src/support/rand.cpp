#include "support/rand.h"

namespace qx {

namespace {
// Only the low 31 bits of the state reach a result, so 32-bit arithmetic gives
// the same sequence as any wider one.
thread_local uint32_t next = 0;
} // namespace

void srand(uint32_t seed) {
  next = seed;
}

uint32_t randState() {
  return next;
}

int32_t rand() {
  next = next * 1103515245u + 12345u;
  return static_cast<int32_t>((next / 65536u) % 32768u);
}

} // namespace qx
