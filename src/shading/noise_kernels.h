// The vector kernels of the batch noise primitives, one set per SIMD target.
// Each answers, for every point, exactly what the one-point function of
// noise.h answers: the same operations in the same order, lane by lane.
#pragma once

#include "shading/noise_batch.h"
#include "shading/noise_lanes.h"
#include "support/simd_target.h"

namespace qx {

// Each kernel takes a batch of any size (0 and beyond kNoiseBatch included).
// A point whose shifted coordinates leave the 32-bit range or are not
// finite is answered by the one-point function, which reads gNoiseTables:
// tables must be what latticeTables answers.
struct NoiseKernels {
  void (*noise)(const LatticeTables &tables, const PointBatch &p, double *out);
  void (*turbulence)(const LatticeTables &tables, const PointBatch &p, double *out);
  void (*vectorNoise)(const LatticeTables &tables, const PointBatch &p, double *ox, double *oy,
                      double *oz);
  void (*vectorTurbulence)(const LatticeTables &tables, const PointBatch &p, double *ox, double *oy,
                           double *oz);
  void (*foldedNoise)(const LatticeTables &tables, const PointBatch &p, double *out);
  void (*graniteNoise)(const LatticeTables &tables, const PointBatch &p, double *out);
};

// The kernels of target; null for kScalar and for a target the build has no
// code for. The caller makes sure that the CPU runs it (simdTargetAvailable).
const NoiseKernels *noiseKernels(SimdTarget target);

} // namespace qx
