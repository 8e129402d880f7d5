// The process-wide choice of the noise kernels' SIMD path.

#include "support/simd_target.h"

#include "qx32100.h"

extern "C" {

int16_t QXE_SetSimdTarget(const char *name) {
  return qx::setSimdTarget(name);
}

const char *QXE_SimdTarget(void) {
  return qx::simdTargetName(qx::simdTarget());
}

} // extern "C"
