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

struct CellList;

// Finds, among the 81 points of `list`, the nearest (*first) and
// second-nearest (*second) to (x, y, z), by their places in list.points.
// On entry *first and *second may hold a guess (the answer for an earlier
// sample, or -1): a guess is checked, never trusted, so the answer is the
// same whatever it is.
// False when the sample lies beyond 2^49 on an axis or is not finite (or the
// list is not whole): the scan of cellNoise must then answer.
using NearestTwoFn = bool (*)(const CellList &list, double x, double y, double z, int32_t *first,
                              int32_t *second);

// The search of target; null for kScalar and for a target the build has no
// code for. The caller makes sure that the CPU runs it.
NearestTwoFn nearestTwoKernel(SimdTarget target);

} // namespace qx
