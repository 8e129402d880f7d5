// The drawing on many threads: what it exposes besides its exports.
#pragma once

#include <cstdint>

namespace qx {

// Cores the process may run on (at least 1): the thread count that 0 asks for.
int32_t availableCores();

// The seed of the generator at the start of sample row `row` of a threaded
// drawing.
uint32_t rowSeed(int32_t row);

// Makes the nth worker thread started from now fail to start (1 = the next
// one) by the calling thread; 0 turns the hook off. For tests.
void threadFailAfter(int32_t n);

} // namespace qx
