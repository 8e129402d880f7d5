// Checkers: unit cells of alternating parity, two colours at full contrast,
// otherwise one noise value per cell pulled toward the parity's end.
#include <cmath>

#include "shading/shader_kit.h"

namespace qx {

namespace {

// The cell number of a coordinate: trunc(v) from 0 up, 1 - trunc(-v) below
// (so -0.5 is in cell 1, -1 and -1.5 in cell 0).
inline double cellIndex(double v) {
  return v >= 0.0 ? std::trunc(v) : 1.0 - std::trunc(-v);
}

// 1 for an odd cell number. Numbers beyond the 32-bit range take their parity
// from fmod; a number that is not finite counts as even.
[[gnu::noinline]] int wideParity(double c) {
  if (!std::isfinite(c)) return 0;
  return std::fmod(c, 2.0) != 0.0;
}

inline int parity(double c) {
  if (c > -2147483648.0 && c < 2147483648.0) return static_cast<int32_t>(c) & 1;
  return wideParity(c);
}

} // namespace

void shadeCheckers(SampleState &sample, ShadingContext &context, const ColorLayer &layer) {
  Point3 &p = sample.texturePoint;
  const double T = layer.turbulence, V = layer.variance, K = layer.contrast;
  if (T != 0.0) displace(p, V > 0.0 ? T * (1.0 - V * noise(p.y, p.x, p.z)) : T);
  const double cx = cellIndex(p.x), cy = cellIndex(p.y), cz = cellIndex(p.z);
  // The parity of cx + cy + cz.
  const bool odd = (parity(cx) ^ parity(cy) ^ parity(cz)) != 0;
  double t;
  if (K >= 1.0) {
    t = odd ? 0.0 : 1.0;
  } else {
    const double n = noise(cx, cy, cz);
    t = odd ? n * (1.0 - K) : 1.0 - n * (1.0 - K);
  }
  finishShade(sample, context, layer, t);
}

} // namespace qx
