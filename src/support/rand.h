// The library's own pseudo-random generator, so that feature points, grain and
// automatic colour maps come out the same on every platform. Each thread has
// its own state.
#pragma once

#include <cstdint>

namespace qx {

// Restarts the calling thread's sequence. A thread that never seeded its
// generator starts as if seeded with 0.
void srand(uint32_t seed);

// Next value of the calling thread's sequence, 0..32767:
// next = next * 1103515245 + 12345; value = (next / 65536) % 32768.
int32_t rand();

// The calling thread's state: srand(randState()) later continues the sequence
// from where it is now.
uint32_t randState();

} // namespace qx
