// The process-wide SIMD choice, and which targets this build and this CPU
// have. The build's targets are those the vector code is compiled for (the
// same Highway target set as the kernels, fixed by the build's definitions);
// the CPU's come from Highway's run-time detection.
#include "support/simd_target.h"

#include <atomic>
#include <cstring>

#include <hwy/highway.h>
#include <hwy/targets.h>

#include "support/results.h"

namespace qx {

namespace {

constexpr const char *kNames[kSimdTargetCount] = {"scalar", "sse4", "avx2", "avx512"};

// The Highway target of each vector path; 0 for the scalar code.
constexpr int64_t kHighwayTarget[kSimdTargetCount] = {0, HWY_SSE4, HWY_AVX2, HWY_AVX3};

// -1 until a host chooses: then the best target is in use.
std::atomic<int> gChoice{-1};

} // namespace

const char *simdTargetName(SimdTarget target) {
  const int i = static_cast<int>(target);
  return i >= 0 && i < kSimdTargetCount ? kNames[i] : kNames[0];
}

bool simdTargetFromName(const char *name, SimdTarget *target) {
  if (!name) return false;
  for (int i = 0; i < kSimdTargetCount; ++i)
    if (std::strcmp(name, kNames[i]) == 0) {
      *target = static_cast<SimdTarget>(i);
      return true;
    }
  return false;
}

bool simdTargetAvailable(SimdTarget target) {
  const int i = static_cast<int>(target);
  if (i == 0) return true;
  if (i < 0 || i >= kSimdTargetCount) return false;
  const int64_t bit = kHighwayTarget[i];
  return (HWY_TARGETS & bit) != 0 && (hwy::SupportedTargets() & bit) != 0;
}

SimdTarget bestSimdTarget() {
  static const SimdTarget best = [] {
    for (int i = kSimdTargetCount - 1; i > 0; --i)
      if (simdTargetAvailable(static_cast<SimdTarget>(i))) return static_cast<SimdTarget>(i);
    return SimdTarget::kScalar;
  }();
  return best;
}

SimdTarget simdTarget() {
  const int choice = gChoice.load(std::memory_order_relaxed);
  return choice < 0 ? bestSimdTarget() : static_cast<SimdTarget>(choice);
}

int16_t setSimdTarget(const char *name) {
  SimdTarget target = SimdTarget::kScalar;
  if (!name) {
    target = bestSimdTarget();
  } else {
    if (!simdTargetFromName(name, &target)) return kErrBadRange;
    if (!simdTargetAvailable(target)) return kErrNoSimdTarget;
  }
  gChoice.store(static_cast<int>(target), std::memory_order_relaxed);
  return kResultOk;
}

} // namespace qx
