// The SIMD path that the batch kernels take, one choice for the whole process:
// the plain scalar code or one of the vector instruction sets. Hosts set it
// through QXE_SetSimdTarget; until they do, the best path this CPU and this
// build have is taken. The choice is an atomic, so that setting it while
// other threads draw is no data race (those drawings may take either path).
#pragma once

#include <cstdint>

namespace qx {

// Lowest first; kScalar is always there.
enum class SimdTarget : int { kScalar = 0, kSse4 = 1, kAvx2 = 2, kAvx512 = 3 };
inline constexpr int kSimdTargetCount = 4;

// "scalar", "sse4", "avx2", "avx512".
const char *simdTargetName(SimdTarget target);

// The target of a name (compared exactly); false for any other text or null.
bool simdTargetFromName(const char *name, SimdTarget *target);

// The build compiled the target's kernels and this CPU runs them.
bool simdTargetAvailable(SimdTarget target);

// The highest available target.
SimdTarget bestSimdTarget();

// The path in use.
SimdTarget simdTarget();

// Chooses a path: a name above, or null for the best one. 0, kErrBadRange for
// an unknown name, kErrNoSimdTarget for a target that is not available; on
// an error the choice stays as it was.
int16_t setSimdTarget(const char *name);

} // namespace qx
