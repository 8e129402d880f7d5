// The search of a cell list in vector code, one version per SIMD target: the
// squared distances from a point to every feature point, worked out as
// cellNoise works them out, and the two nearest chosen as its scan chooses
// them (the nearest is the first point at the least distance, the second the
// first of the others at the least distance among them).
#pragma once

#include "support/simd_target.h"
#include "support/types.h"

#include <cstdint>

namespace qx {

// Finds, among count >= 2 points, the nearest (*first) and second-nearest
// (*second) to (x, y, z). False when a distance is not a number: the scan of
// cellNoise, whose comparisons such a distance fails, must then answer.
// The points by coordinate.
struct CellPoints {
  const double *x, *y, *z;
};
using NearestTwoFn = bool (*)(const CellPoints &points, int32_t count, double x, double y, double z,
                              int32_t *first, int32_t *second);

// The search of target; null for kScalar and for a target the build has no
// code for. The caller makes sure that the CPU runs it.
NearestTwoFn nearestTwoKernel(SimdTarget target);

} // namespace qx
