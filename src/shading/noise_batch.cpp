// The batch noise primitives, one point at a time.
#include "shading/noise_batch.h"

#include "shading/noise.h"

namespace qx {

void noiseBatch(const PointBatch &p, double *out) {
  for (int i = 0; i < p.n; ++i) out[i] = noise(p.x[i], p.y[i], p.z[i]);
}

void turbulenceBatch(const PointBatch &p, double *out) {
  for (int i = 0; i < p.n; ++i) out[i] = turbulence(p.x[i], p.y[i], p.z[i]);
}

void vectorNoiseBatch(const PointBatch &p, double *ox, double *oy, double *oz) {
  for (int i = 0; i < p.n; ++i) {
    const Point3 v = vectorNoise(p.x[i], p.y[i], p.z[i]);
    ox[i] = v.x, oy[i] = v.y, oz[i] = v.z;
  }
}

void vectorTurbulenceBatch(const PointBatch &p, double *ox, double *oy, double *oz) {
  for (int i = 0; i < p.n; ++i) {
    const Point3 v = vectorTurbulence(p.x[i], p.y[i], p.z[i]);
    ox[i] = v.x, oy[i] = v.y, oz[i] = v.z;
  }
}

} // namespace qx
