// Lattice value-gradient noise over the hash table and RTable, and its
// five-octave sums.
#include <cmath>

#include "shading/noise.h"

#include "shading/lattice_period.h"

namespace qx {

namespace {

// Points are shifted by this much before their lattice cell is taken.
constexpr double kShift = 10000.0;

// Integer part (its low 12 bits) and fraction of one shifted coordinate. The
// integer part is taken toward zero, so below zero the fraction is negative.
struct Axis {
  int32_t i;
  double f;
};

// Beyond the 32-bit range: the low 12 bits of the exact integer part. A
// coordinate that is not finite counts as 0.
[[gnu::noinline]] Axis wideAxis(double v) {
  if (!std::isfinite(v)) return {0, 0.0};
  double t = std::trunc(v);
  return {static_cast<int32_t>(std::fmod(t, 4096.0)) & 4095, v - t};
}

inline Axis splitAxis(double v) {
  if (std::fabs(v) < 2147483648.0) {
    int32_t i = static_cast<int32_t>(v);
    return {i & 4095, v - i};
  }
  return wideAxis(v);
}

// The eight corners of a point's cell; corner k has cx = k >> 2,
// cy = (k >> 1) & 1, cz = k & 1 (0 the lower corner on that axis, 1 the upper).
struct Cell {
  const double *r[8];         // RTable at the corner's hash (low 8 bits)
  double w[8];                // corner weights
  double dx[2], dy[2], dz[2]; // offsets of the point from the corners, per axis
};

// The hash of a corner is H[H[H[x] ^ y] ^ z]; the inner lookups are shared by
// the corners that have them in common.
// Smooth weights s = f^2 (3 - 2f) toward the upper corner, 1 - s toward the
// lower; a corner's weight is (wx * wy) * wz.
[[gnu::always_inline]] inline void cellWeights(const Axis &ax, const Axis &ay, const Axis &az,
                                               Cell &c) {
  double sx = ax.f * ax.f * (3.0 - 2.0 * ax.f), tx = 1.0 - sx;
  double sy = ay.f * ay.f * (3.0 - 2.0 * ay.f), ty = 1.0 - sy;
  double sz = az.f * az.f * (3.0 - 2.0 * az.f), tz = 1.0 - sz;
  double w00 = tx * ty, w01 = tx * sy, w10 = sx * ty, w11 = sx * sy;
  c.w[0] = w00 * tz, c.w[1] = w00 * sz, c.w[2] = w01 * tz, c.w[3] = w01 * sz;
  c.w[4] = w10 * tz, c.w[5] = w10 * sz, c.w[6] = w11 * tz, c.w[7] = w11 * sz;

  // X - (ix + 1) is exactly the fraction minus 1.
  c.dx[0] = ax.f, c.dx[1] = ax.f - 1.0;
  c.dy[0] = ay.f, c.dy[1] = ay.f - 1.0;
  c.dz[0] = az.f, c.dz[1] = az.f - 1.0;
}

[[gnu::always_inline]] inline void findCell(const int16_t *hash, const double *rtable, double x,
                                            double y, double z, Cell &c) {
  Axis ax = splitAxis(x + kShift), ay = splitAxis(y + kShift), az = splitAxis(z + kShift);
  int32_t x1 = (ax.i + 1) & 4095, y1 = (ay.i + 1) & 4095, z1 = (az.i + 1) & 4095;
  int32_t h0 = hash[ax.i], h1 = hash[x1];
  int32_t h00 = hash[h0 ^ ay.i], h01 = hash[h0 ^ y1], h10 = hash[h1 ^ ay.i], h11 = hash[h1 ^ y1];
  c.r[0] = rtable + (hash[h00 ^ az.i] & 255);
  c.r[1] = rtable + (hash[h00 ^ z1] & 255);
  c.r[2] = rtable + (hash[h01 ^ az.i] & 255);
  c.r[3] = rtable + (hash[h01 ^ z1] & 255);
  c.r[4] = rtable + (hash[h10 ^ az.i] & 255);
  c.r[5] = rtable + (hash[h10 ^ z1] & 255);
  c.r[6] = rtable + (hash[h11 ^ az.i] & 255);
  c.r[7] = rtable + (hash[h11 ^ z1] & 255);
  cellWeights(ax, ay, az, c);
}

// findCell over a periodic lattice: the corners are reduced modulo the
// lattice before they are hashed, the weights and offsets are the plain
// ones. A coordinate beyond the 32-bit range leaves the lattice unwrapped.
[[gnu::always_inline]] inline void findCell(const int16_t *hash, const double *rtable,
                                            const LatticeBasis *period, double x, double y,
                                            double z, Cell &c) {
  const double sx = x + kShift, sy = y + kShift, sz = z + kShift;
  if (!period || !(std::fabs(sx) < 2147483648.0 && std::fabs(sy) < 2147483648.0 &&
                   std::fabs(sz) < 2147483648.0))
    return findCell(hash, rtable, x, y, z, c);
  const int32_t ix = static_cast<int32_t>(sx), iy = static_cast<int32_t>(sy),
                iz = static_cast<int32_t>(sz);
  int32_t r[8];
  periodicCornerHashes(hash, *period, ix, iy, iz, r);
  for (int k = 0; k < 8; ++k) c.r[k] = rtable + r[k];
  cellWeights({ix, sx - ix}, {iy, sy - iy}, {iz, sz - iz}, c);
}

// 0.5 r[0] + dx r[1] + dy r[2] + dz r[3] for corner k.
[[gnu::always_inline]] inline double cornerValue(const Cell &c, int k, const double *r) {
  return 0.5 * r[0] + c.dx[k >> 2] * r[1] + c.dy[(k >> 1) & 1] * r[2] + c.dz[k & 1] * r[3];
}

// The weighted corner sum, corners in order 0..7.
[[gnu::always_inline]] inline double noiseSum(const int16_t *hash, const double *rtable,
                                              const LatticeBasis *period, double x, double y,
                                              double z) {
  Cell c;
  findCell(hash, rtable, period, x, y, z, c);
  double sum = 0.0;
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) sum += c.w[k] * cornerValue(c, k, c.r[k]);
  return sum;
}

[[gnu::always_inline]] inline double clampedNoise(const int16_t *hash, const double *rtable,
                                                  const LatticeBasis *period, double x, double y,
                                                  double z) {
  double v = noiseSum(hash, rtable, period, x, y, z) + 0.5;
  return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

[[gnu::always_inline]] inline Point3 vectorSum(const int16_t *hash, const double *rtable,
                                               const LatticeBasis *period, double x, double y,
                                               double z) {
  Cell c;
  findCell(hash, rtable, period, x, y, z, c);
  Point3 sum{0.0, 0.0, 0.0};
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) {
    sum.x += c.w[k] * cornerValue(c, k, c.r[k]);
    sum.y += c.w[k] * cornerValue(c, k, c.r[k] + 4);
    sum.z += c.w[k] * cornerValue(c, k, c.r[k] + 8);
  }
  return sum;
}

constexpr int kOctaves = 5; // s = 1, 1/2, ... while s > 0.06

} // namespace

int32_t latticeHash(int32_t ix, int32_t iy, int32_t iz) {
  const int16_t *hash = gNoiseTables.HashTable;
  if (!hash) return 0;
  return hash[hash[hash[ix & 4095] ^ (iy & 4095)] ^ (iz & 4095)];
}

double noise(double x, double y, double z, const LatticeBasis *period) {
  const int16_t *hash = gNoiseTables.HashTable;
  const double *rtable = gNoiseTables.RTable;
  if (!hash || !rtable) return 0.5;
  return clampedNoise(hash, rtable, period, x, y, z);
}

Point3 vectorNoise(double x, double y, double z, const LatticeBasis *period) {
  const int16_t *hash = gNoiseTables.HashTable;
  const double *rtable = gNoiseTables.RTable;
  if (!hash || !rtable) return {0.0, 0.0, 0.0};
  return vectorSum(hash, rtable, period, x, y, z);
}

// Octave k samples the point divided by s = 2^-k; multiplying by 2^k gives
// exactly the same coordinates. The period lattice holds 2^k times its
// vectors, so every octave repeats with it.
double turbulence(double x, double y, double z, const LatticeBasis *period) {
  const int16_t *hash = gNoiseTables.HashTable;
  const double *rtable = gNoiseTables.RTable;
  if (!hash || !rtable) return 0.96875; // 0.5 at every octave
  double sum = 0.0, s = 1.0, m = 1.0;
#pragma GCC unroll 5
  for (int k = 0; k < kOctaves; ++k, s *= 0.5, m *= 2.0)
    sum += s * clampedNoise(hash, rtable, period, x * m, y * m, z * m);
  return sum;
}

Point3 vectorTurbulence(double x, double y, double z, const LatticeBasis *period) {
  const int16_t *hash = gNoiseTables.HashTable;
  const double *rtable = gNoiseTables.RTable;
  Point3 sum{0.0, 0.0, 0.0};
  if (!hash || !rtable) return sum;
  double s = 1.0, m = 1.0;
#pragma GCC unroll 5
  for (int k = 0; k < kOctaves; ++k, s *= 0.5, m *= 2.0) {
    Point3 v = vectorSum(hash, rtable, period, x * m, y * m, z * m);
    sum.x += s * v.x;
    sum.y += s * v.y;
    sum.z += s * v.z;
  }
  return sum;
}

} // namespace qx
