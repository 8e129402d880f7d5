/*
 * Advances a caller-held state, relying on unsigned wraparound.
 */
#include "support/rand.h"

namespace qx {

void srand(RandomState &random, uint32_t seed) {
  random.next = seed;
}

int32_t rand(RandomState &random) {
  random.next = random.next * 1103515245u + 12345u;
  // Seed 1 makes next 1103527590, so the first draw is 16838.
  return static_cast<int32_t>((random.next / 65536u) % 32768u);
}

} // namespace qx
