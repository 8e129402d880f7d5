// Periodic waves for the shaders: the table sine (the triangle wave is
// inline in noise.h).
#include <cmath>

#include "shading/noise.h"

namespace qx {

namespace {

// Entry of the sine table for a fraction 0 <= f < 1; anything else (from a
// coordinate that is not finite) reads entry 0.
inline int sineIndex(double f) {
  if (!(f >= 0.0 && f < 1.0)) return 0;
  int i = static_cast<int>(kSineTableSize * f);
  return i < kSineTableSize ? i : kSineTableSize - 1;
}

} // namespace

double sineWave(double t) {
  const double *table = gNoiseTables.SineTable;
  if (!table) return 0.0;
  if (t >= 0.0) return table[sineIndex(t - std::trunc(t))];
  return -table[sineIndex(std::trunc(t) - t)];
}

} // namespace qx
