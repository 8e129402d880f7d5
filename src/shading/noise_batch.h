// The noise primitives over batches of points: n points given as three arrays
// of coordinates. Each answer is, bit for bit, what the one-point function of
// noise.h answers for that point, on every SIMD target; a batch only saves
// the work that points share.
#pragma once

#include <cstdint>

namespace qx {

// The most points a caller hands over at once; any n from 0 to kNoiseBatch.
inline constexpr int kNoiseBatch = 64;

struct LatticeBasis;

// Points and answers in separate arrays; out may not overlap the inputs. The
// period, when not null, is the lattice the noise repeats by (noise.h).
struct PointBatch {
  const double *x, *y, *z;
  int n;
  const LatticeBasis *period = nullptr;
};

void noiseBatch(const PointBatch &p, double *out);
void turbulenceBatch(const PointBatch &p, double *out);
void vectorNoiseBatch(const PointBatch &p, double *ox, double *oy, double *oz);
void vectorTurbulenceBatch(const PointBatch &p, double *ox, double *oy, double *oz);
void foldedNoiseBatch(const PointBatch &p, double *out);
void graniteNoiseBatch(const PointBatch &p, double *out);

} // namespace qx
