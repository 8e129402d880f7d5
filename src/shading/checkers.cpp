// Checkers: unit cells of alternating parity, two colours at full contrast,
// otherwise one noise value per cell pulled toward the parity's end.
#include <cmath>

#include "shading/batch_shaders.h"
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

// The value of a cell of parity `odd` whose noise is n, at contrast K.
inline double checkerValue(bool odd, double n, double K) {
  return odd ? n * (1.0 - K) : 1.0 - n * (1.0 - K);
}

inline bool oddCell(double cx, double cy, double cz) {
  return (parity(cx) ^ parity(cy) ^ parity(cz)) != 0;
}

// The cell numbers of a periodic tile: floored, one numbering on both sides
// of 0, so that a period of even sum keeps every cell's parity; the noise of
// the cell is taken over the period lattice.
inline double tileCellIndex(double v, const LatticeBasis *period) {
  return period ? std::floor(v) : cellIndex(v);
}

} // namespace

void checkersValues(const ColorLayer &layer, const PointBatch &points, double *t,
                    ShadingContext &context) {
  const LatticeBasis *P = periodXYZ(context);
  const PointBatch p{points.x, points.y, points.z, points.n, P};
  const int n = p.n;
  const double T = layer.turbulence, V = layer.variance, K = layer.contrast;
  double x[kNoiseBatch], y[kNoiseBatch], z[kNoiseBatch];
  for (int i = 0; i < n; ++i) x[i] = p.x[i], y[i] = p.y[i], z[i] = p.z[i];
  if (T != 0.0) {
    double amount[kNoiseBatch], dx[kNoiseBatch], dy[kNoiseBatch], dz[kNoiseBatch];
    if (V > 0.0) {
      noiseBatch({p.y, p.x, p.z, n, periodYXZ(context)}, amount);
      for (int i = 0; i < n; ++i) amount[i] = T * (1.0 - V * amount[i]);
    } else {
      for (int i = 0; i < n; ++i) amount[i] = T;
    }
    vectorTurbulenceBatch(p, dx, dy, dz);
    for (int i = 0; i < n; ++i) {
      x[i] = x[i] + amount[i] * dx[i];
      y[i] = y[i] + amount[i] * dy[i];
      z[i] = z[i] + amount[i] * dz[i];
    }
  }
  for (int i = 0; i < n; ++i)
    x[i] = tileCellIndex(x[i], P), y[i] = tileCellIndex(y[i], P), z[i] = tileCellIndex(z[i], P);
  if (K >= 1.0) {
    for (int i = 0; i < n; ++i) t[i] = oddCell(x[i], y[i], z[i]) ? 0.0 : 1.0;
    return;
  }
  double cell[kNoiseBatch];
  noiseBatch({x, y, z, n, P}, cell);
  for (int i = 0; i < n; ++i) t[i] = checkerValue(oddCell(x[i], y[i], z[i]), cell[i], K);
}

void shadeCheckers(SampleState &sample, ShadingContext &context, const ColorLayer &layer) {
  Point3 &p = sample.texturePoint;
  const double T = layer.turbulence, V = layer.variance, K = layer.contrast;
  const LatticeBasis *P = periodXYZ(context);
  if (T != 0.0)
    displace(p, V > 0.0 ? T * (1.0 - V * noise(p.y, p.x, p.z, periodYXZ(context))) : T, P);
  const double cx = tileCellIndex(p.x, P), cy = tileCellIndex(p.y, P), cz = tileCellIndex(p.z, P);
  // The parity of cx + cy + cz.
  const bool odd = oddCell(cx, cy, cz);
  const double t = K >= 1.0 ? (odd ? 0.0 : 1.0) : checkerValue(odd, noise(cx, cy, cz, P), K);
  finishShade(sample, context, layer, t);
}

} // namespace qx
