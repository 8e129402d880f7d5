// The library's own pseudo-random generator, so that feature points, grain and
// automatic colour maps come out the same on every platform. Its state is a
// plain value kept by whoever draws: a shading context holds one.
#pragma once

#include <cstdint>

namespace qx {

// A generator's state. Only the low 31 bits reach a result, so 32-bit
// arithmetic gives the same sequence as any wider one. A state never seeded
// starts as if seeded with 0; seeding with `next` later continues the
// sequence from where it is now.
struct RandomState {
  uint32_t next = 0;
};

// Restarts the sequence.
inline void srand(RandomState &random, uint32_t seed) {
  random.next = seed;
}

// Next value of the sequence, 0..32767:
// next = next * 1103515245 + 12345; value = (next / 65536) % 32768.
// Inline: a cell list draws 243 values as it is built.
inline int32_t rand(RandomState &random) {
  random.next = random.next * 1103515245u + 12345u;
  return static_cast<int32_t>((random.next / 65536u) % 32768u);
}

} // namespace qx
