// Linked into every benchmark: QX_SIMD names the SIMD path the library takes
// (scalar, sse4, avx2, avx512; the best this CPU has without it), chosen
// before the benchmarks start, and the context of the report names the path
// in use. A value the library refuses stops the program.

#include "qx32100.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

const bool gChosen = [] {
  const char *name = std::getenv("QX_SIMD");
  if (name && *name) {
    const int16_t result = QXE_SetSimdTarget(name);
    if (result != QX_OK) {
      std::fprintf(stderr, "QX_SIMD=%s: %s (scalar, sse4, avx2 or avx512)\n", name,
                   QXE_ResultMessage(result));
      std::exit(2);
    }
  }
  benchmark::AddCustomContext("simd", QXE_SimdTarget());
  return true;
}();

} // namespace
