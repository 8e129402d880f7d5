// Choosing the code of one SIMD target among a kernel's per-target copies. A
// kernel file is compiled once per target (Highway's foreach_target), each
// copy defining the same object in the target's namespace (N_SSE4, N_AVX2,
// N_AVX3), a pointer of type Type; QX_SIMD_KERNEL(Type, target, object)
// answers the copy of the target, or null for the scalar path and for a
// target the build has no code for.
// Include it after <hwy/highway.h>, in the file's HWY_ONCE part.
#pragma once

#include "support/simd_target.h"

#if HWY_TARGETS & HWY_SSE4
#define QX_SIMD_SSE4(object) N_SSE4::object
#else
#define QX_SIMD_SSE4(object) nullptr
#endif
#if HWY_TARGETS & HWY_AVX2
#define QX_SIMD_AVX2(object) N_AVX2::object
#else
#define QX_SIMD_AVX2(object) nullptr
#endif
#if HWY_TARGETS & HWY_AVX3
#define QX_SIMD_AVX512(object) N_AVX3::object
#else
#define QX_SIMD_AVX512(object) nullptr
#endif

namespace qx {

template <typename T> T simdKernel(SimdTarget target, T sse4, T avx2, T avx512) {
  switch (target) {
  case SimdTarget::kSse4:
    return sse4;
  case SimdTarget::kAvx2:
    return avx2;
  case SimdTarget::kAvx512:
    return avx512;
  default:
    return nullptr;
  }
}

} // namespace qx

#define QX_SIMD_KERNEL(Type, target, object)                                                       \
  ::qx::simdKernel<Type>(target, QX_SIMD_SSE4(object), QX_SIMD_AVX2(object), QX_SIMD_AVX512(object))
