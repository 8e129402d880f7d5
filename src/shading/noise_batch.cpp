// The batch noise primitives: the vector kernels of the SIMD target in use,
// or the one-point functions looped (the scalar target, and a noise space
// without tables, where they answer their constants).
#include "shading/noise_batch.h"

#include "shading/noise.h"
#include "shading/noise_kernels.h"
#include "support/simd_target.h"

namespace qx {

namespace {

// The kernels to run and the tables they read; null: loop the one-point
// functions.
const NoiseKernels *kernels(LatticeTables *tables, const PointBatch &p) {
  const SimdTarget target = simdTarget();
  if (target == SimdTarget::kScalar || !latticeTables(tables)) return nullptr;
  tables->period = p.period;
  return noiseKernels(target);
}

} // namespace

void noiseBatch(const PointBatch &p, double *out) {
  LatticeTables t;
  if (const NoiseKernels *k = kernels(&t, p)) return k->noise(t, p, out);
  for (int i = 0; i < p.n; ++i) out[i] = noise(p.x[i], p.y[i], p.z[i], p.period);
}

void turbulenceBatch(const PointBatch &p, double *out) {
  LatticeTables t;
  if (const NoiseKernels *k = kernels(&t, p)) return k->turbulence(t, p, out);
  for (int i = 0; i < p.n; ++i) out[i] = turbulence(p.x[i], p.y[i], p.z[i], p.period);
}

void vectorNoiseBatch(const PointBatch &p, double *ox, double *oy, double *oz) {
  LatticeTables t;
  if (const NoiseKernels *k = kernels(&t, p)) return k->vectorNoise(t, p, ox, oy, oz);
  for (int i = 0; i < p.n; ++i) {
    const Point3 v = vectorNoise(p.x[i], p.y[i], p.z[i], p.period);
    ox[i] = v.x, oy[i] = v.y, oz[i] = v.z;
  }
}

void vectorTurbulenceBatch(const PointBatch &p, double *ox, double *oy, double *oz) {
  LatticeTables t;
  if (const NoiseKernels *k = kernels(&t, p)) return k->vectorTurbulence(t, p, ox, oy, oz);
  for (int i = 0; i < p.n; ++i) {
    const Point3 v = vectorTurbulence(p.x[i], p.y[i], p.z[i], p.period);
    ox[i] = v.x, oy[i] = v.y, oz[i] = v.z;
  }
}

void foldedNoiseBatch(const PointBatch &p, double *out) {
  LatticeTables t;
  if (const NoiseKernels *k = kernels(&t, p)) return k->foldedNoise(t, p, out);
  for (int i = 0; i < p.n; ++i) out[i] = foldedNoise(p.x[i], p.y[i], p.z[i], p.period);
}

void graniteNoiseBatch(const PointBatch &p, double *out) {
  LatticeTables t;
  if (const NoiseKernels *k = kernels(&t, p)) return k->graniteNoise(t, p, out);
  for (int i = 0; i < p.n; ++i) out[i] = graniteNoise(p.x[i], p.y[i], p.z[i], p.period);
}

} // namespace qx
