// Linked into every test program: QX_SIMD (scalar, sse4, avx2, avx512)
// chooses the SIMD path of the library before any test runs, so that one
// build's tests can be run on each path; without it the library takes the
// best path this CPU has. A path this CPU or build lacks ends the program
// with status 77 (skipped) and a line that says so; an unknown name with
// status 2.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "qx32100.h"

namespace {

class SimdEnvironment : public testing::Environment {
public:
  void SetUp() override {
    const char *name = std::getenv("QX_SIMD");
    if (!name || !*name) return;
    const int16_t result = QXE_SetSimdTarget(name);
    if (result == QX_OK) return;
    if (result == QXE_ERR_NO_SIMD_TARGET) {
      std::fprintf(stderr, "QX_SIMD=%s: this CPU or this build lacks that path; nothing tested\n",
                   name);
      std::exit(77);
    }
    std::fprintf(stderr, "QX_SIMD=%s: not one of scalar, sse4, avx2, avx512\n", name);
    std::exit(2);
  }
};

testing::Environment *const gSimdEnvironment =
    testing::AddGlobalTestEnvironment(new SimdEnvironment);

} // namespace
