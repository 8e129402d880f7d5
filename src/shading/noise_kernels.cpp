// The batch noise primitives in vector code, compiled once for each SIMD
// target (Highway's per-target attributes; the build's flags stay those of
// the baseline CPU). A vector holds one coordinate of several points, a lane
// per point, and every lane goes through the one-point function's
// operations in its order: the toward-zero split into lattice index and
// fraction, the hash lookups, the corner values and weights, the sum over
// corners 0..7 and the clamp. No fused multiply-add anywhere (the build pins
// -ffp-contract=off, which holds inside these functions as well).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "shading/noise_kernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "shading/lattice_period.h"
#include "shading/noise.h"
#include "shading/noise_kernels.h"

HWY_BEFORE_NAMESPACE();
namespace qx {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<double>;
using DI = hn::Rebind<int32_t, D>; // lattice indices and hashes, 32-bit lanes
using DL = hn::RebindToSigned<D>;  // RTable indices, the width of a double
using VD = hn::Vec<D>;
using VI = hn::Vec<DI>;
using VL = hn::Vec<DL>;

constexpr size_t kLanes = HWY_LANES(double);

// The Ops' vector functions go inline into their batch loop, where the
// compiler can keep the tables and the memo in registers. Under a sanitizer
// that makes the file several times slower to build, for no use: the choice
// is the compiler's there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QX_LANES_INLINE inline
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QX_LANES_INLINE inline
#endif
#endif
#ifndef QX_LANES_INLINE
#define QX_LANES_INLINE HWY_INLINE
#endif

constexpr double kShift = 10000.0;

// One axis of a cell, all lanes: the low 12 bits of the integer part, taken
// toward zero, and the fraction (negative below zero).
struct AxisV {
  VI i;
  VD f;
  VI full; // the whole integer part, for a periodic lattice
};

// False when a lane lies outside the 32-bit range or is not finite: the
// one-point function treats such a coordinate on a path of its own.
HWY_INLINE bool splitAxis(VD v, AxisV &a) {
  const D d;
  const DI di;
  if (!hn::AllTrue(d, hn::Lt(hn::Abs(v), hn::Set(d, 2147483648.0)))) return false;
  const VI i = hn::DemoteTo(di, v);
  a.f = hn::Sub(v, hn::PromoteTo(d, i));
  a.i = hn::And(i, hn::Set(di, 4095));
  a.full = i;
  return true;
}

// The corners of each lane's cell, numbered as the one-point code numbers
// them: corner k has cx = k >> 2, cy = (k >> 1) & 1, cz = k & 1. Points
// handed over together mostly lie in one or two cells, so each distinct cell
// among the lanes is hashed once, and its RTable entries are broadcast to
// its lanes (cheaper than a gather per lane).
struct CellV {
  int count;                 // distinct cells among the lanes, 1..kLanes
  int32_t h[kLanes][8];      // per distinct cell: RTable index of each corner
  hn::Mask<D> lanes[kLanes]; // per distinct cell but the first: its lanes
  VD w[8];                   // corner weights
  VD dx[2], dy[2], dz[2];    // offsets of the points from the corners, per axis
};

// The corner hashes of the cell lane 0 lay in last, at one octave: the
// vectors of a batch go along a row, so the next one mostly starts in it.
struct LastCell {
  int32_t x = -1, y = -1, z = -1;
  int32_t h[8];
};

// The hash of a corner is H[H[H[x] ^ y] ^ z], the inner lookups shared by
// the corners that have them in common; r[k] its low 8 bits.
HWY_INLINE void hashCell(const int32_t *hash, int32_t ix, int32_t iy, int32_t iz, int32_t r[8]) {
  const int32_t x1 = (ix + 1) & 4095, y1 = (iy + 1) & 4095, z1 = (iz + 1) & 4095;
  const int32_t h0 = hash[ix], h1 = hash[x1];
  const int32_t h00 = hash[h0 ^ iy], h01 = hash[h0 ^ y1], h10 = hash[h1 ^ iy], h11 = hash[h1 ^ y1];
  r[0] = hash[h00 ^ iz] & 255, r[1] = hash[h00 ^ z1] & 255;
  r[2] = hash[h01 ^ iz] & 255, r[3] = hash[h01 ^ z1] & 255;
  r[4] = hash[h10 ^ iz] & 255, r[5] = hash[h10 ^ z1] & 255;
  r[6] = hash[h11 ^ iz] & 255, r[7] = hash[h11 ^ z1] & 255;
}

// The cells of the lanes beyond lane 0's, each hashed once, with the lanes
// that lie in it; a lane's cell as one number, its three 12-bit indices side
// by side.
HWY_NOINLINE void otherCells(const LatticeTables &t, VI ix, VI iy, VI iz, CellV &c) {
  const D d;
  const DL dl;
  const VL key = hn::Or(hn::Or(hn::PromoteTo(dl, ix), hn::ShiftLeft<12>(hn::PromoteTo(dl, iy))),
                        hn::ShiftLeft<24>(hn::PromoteTo(dl, iz)));
  alignas(64) int64_t keys[kLanes];
  hn::Store(key, dl, keys);
  int64_t cells[kLanes];
  cells[0] = keys[0];
  for (size_t j = 1; j < kLanes; ++j) {
    int found = 0;
    while (found < c.count && cells[found] != keys[j]) ++found;
    if (found < c.count) continue;
    const int64_t cell = keys[j];
    cells[c.count] = cell;
    hashCell(t.hash, static_cast<int32_t>(cell & 4095), static_cast<int32_t>((cell >> 12) & 4095),
             static_cast<int32_t>(cell >> 24), c.h[c.count]);
    c.lanes[c.count] = hn::RebindMask(d, hn::Eq(key, hn::Set(dl, cell)));
    ++c.count;
  }
}

// The corner hashes of a cell of a periodic lattice, through the batch's memo.
HWY_INLINE void periodicCell(const LatticeTables &t, int32_t ix, int32_t iy, int32_t iz,
                             int32_t r[8]) {
  CornerMemos *memo = t.period->memo;
  if (!memo) return periodicCornerHashes(t.hash, *t.period, ix, iy, iz, r);
  const uint32_t key = static_cast<uint32_t>(ix) * 7u + static_cast<uint32_t>(iy) * 13u +
                       static_cast<uint32_t>(iz) * 29u;
  CornerMemos::Slot &slot = memo->slot[(key ^ (key >> 6)) & 63u];
  if (!(slot.used && slot.x == ix && slot.y == iy && slot.z == iz)) {
    periodicCornerHashes(t.hash, *t.period, ix, iy, iz, slot.r);
    slot.x = ix, slot.y = iy, slot.z = iz, slot.used = 1;
  }
  for (int k = 0; k < 8; ++k) r[k] = slot.r[k];
}

// otherCells over a periodic lattice: cells told apart by their whole
// integer corners, each hashed with its corners reduced modulo the lattice.
HWY_NOINLINE void otherPeriodicCells(const LatticeTables &t, VI ix, VI iy, VI iz, CellV &c) {
  const D d;
  const DL dl;
  alignas(64) int32_t xs[kLanes], ys[kLanes], zs[kLanes];
  const DI di;
  hn::Store(ix, di, xs);
  hn::Store(iy, di, ys);
  hn::Store(iz, di, zs);
  const VL lx = hn::PromoteTo(dl, ix), ly = hn::PromoteTo(dl, iy), lz = hn::PromoteTo(dl, iz);
  size_t first[kLanes];
  first[0] = 0;
  for (size_t j = 1; j < kLanes; ++j) {
    int found = 0;
    while (found < c.count &&
           !(xs[first[found]] == xs[j] && ys[first[found]] == ys[j] && zs[first[found]] == zs[j]))
      ++found;
    if (found < c.count) continue;
    first[c.count] = j;
    periodicCell(t, xs[j], ys[j], zs[j], c.h[c.count]);
    const auto lanes =
        hn::And(hn::And(hn::Eq(lx, hn::Set(dl, xs[j])), hn::Eq(ly, hn::Set(dl, ys[j]))),
                hn::Eq(lz, hn::Set(dl, zs[j])));
    c.lanes[c.count] = hn::RebindMask(d, lanes);
    ++c.count;
  }
}

HWY_INLINE bool findCell(const LatticeTables &t, VD x, VD y, VD z, CellV &c, LastCell &last) {
  const D d;
  AxisV ax, ay, az;
  const VD shift = hn::Set(d, kShift);
  if (!splitAxis(hn::Add(x, shift), ax) || !splitAxis(hn::Add(y, shift), ay) ||
      !splitAxis(hn::Add(z, shift), az))
    return false;

  // Lane 0's cell is hashed at once, from the indices taken straight out of
  // the vectors (this is the path every vector takes); the other cells, when
  // the lanes span more than one, by their own keys.
  const DI di;
  c.count = 1;
  if (t.period) {
    const int32_t ix = hn::GetLane(ax.full), iy = hn::GetLane(ay.full), iz = hn::GetLane(az.full);
    periodicCell(t, ix, iy, iz, c.h[0]);
    const auto same =
        hn::And(hn::And(hn::Eq(ax.full, hn::Set(di, ix)), hn::Eq(ay.full, hn::Set(di, iy))),
                hn::Eq(az.full, hn::Set(di, iz)));
    if constexpr (kLanes > 1)
      if (!hn::AllTrue(di, same)) otherPeriodicCells(t, ax.full, ay.full, az.full, c);
  } else {
    const int32_t ix = hn::GetLane(ax.i), iy = hn::GetLane(ay.i), iz = hn::GetLane(az.i);
    if (ix != last.x || iy != last.y || iz != last.z) {
      hashCell(t.hash, ix, iy, iz, last.h);
      last.x = ix, last.y = iy, last.z = iz;
    }
    for (int k = 0; k < 8; ++k) c.h[0][k] = last.h[k];
    const auto same = hn::And(hn::And(hn::Eq(ax.i, hn::Set(di, ix)), hn::Eq(ay.i, hn::Set(di, iy))),
                              hn::Eq(az.i, hn::Set(di, iz)));
    if constexpr (kLanes > 1)
      if (!hn::AllTrue(di, same)) otherCells(t, ax.i, ay.i, az.i, c);
  }

  // s = f^2 (3 - 2f) toward the upper corner, 1 - s toward the lower; a
  // corner's weight is (wx * wy) * wz.
  const VD one = hn::Set(d, 1.0), two = hn::Set(d, 2.0), three = hn::Set(d, 3.0);
  const VD sx = hn::Mul(hn::Mul(ax.f, ax.f), hn::Sub(three, hn::Mul(two, ax.f)));
  const VD sy = hn::Mul(hn::Mul(ay.f, ay.f), hn::Sub(three, hn::Mul(two, ay.f)));
  const VD sz = hn::Mul(hn::Mul(az.f, az.f), hn::Sub(three, hn::Mul(two, az.f)));
  const VD tx = hn::Sub(one, sx), ty = hn::Sub(one, sy), tz = hn::Sub(one, sz);
  const VD w00 = hn::Mul(tx, ty), w01 = hn::Mul(tx, sy), w10 = hn::Mul(sx, ty),
           w11 = hn::Mul(sx, sy);
  c.w[0] = hn::Mul(w00, tz), c.w[1] = hn::Mul(w00, sz);
  c.w[2] = hn::Mul(w01, tz), c.w[3] = hn::Mul(w01, sz);
  c.w[4] = hn::Mul(w10, tz), c.w[5] = hn::Mul(w10, sz);
  c.w[6] = hn::Mul(w11, tz), c.w[7] = hn::Mul(w11, sz);

  // X - (ix + 1) is exactly the fraction minus 1.
  c.dx[0] = ax.f, c.dx[1] = hn::Sub(ax.f, one);
  c.dy[0] = ay.f, c.dy[1] = hn::Sub(ay.f, one);
  c.dz[0] = az.f, c.dz[1] = hn::Sub(az.f, one);
  return true;
}

// Each lane's RTable entry at its corner k's index + j.
HWY_INLINE VD entry(const CellV &c, int k, const double *rtable, int j) {
  const D d;
  VD v = hn::Set(d, rtable[c.h[0][k] + j]);
  if constexpr (kLanes > 1)
    for (int cell = 1; cell < c.count; ++cell)
      v = hn::IfThenElse(c.lanes[cell], hn::Set(d, rtable[c.h[cell][k] + j]), v);
  return v;
}

// 0.5 r[0] + dx r[1] + dy r[2] + dz r[3] for corner k, the RTable entries
// read from rtable + the corner's index, 0.5 r[0] from the halved table.
HWY_INLINE VD cornerValue(const CellV &c, int k, const double *rtable, const double *half) {
  VD v = entry(c, k, half, 0);
  v = hn::Add(v, hn::Mul(c.dx[k >> 2], entry(c, k, rtable, 1)));
  v = hn::Add(v, hn::Mul(c.dy[(k >> 1) & 1], entry(c, k, rtable, 2)));
  v = hn::Add(v, hn::Mul(c.dz[k & 1], entry(c, k, rtable, 3)));
  return v;
}

HWY_INLINE bool clampedNoise(const LatticeTables &t, VD x, VD y, VD z, VD &out, LastCell &last) {
  const D d;
  CellV c;
  if (!findCell(t, x, y, z, c, last)) return false;
  // The one-point sum starts from 0 + the first term, which differs from
  // the first term only in the sign of a zero; adding 0.5 erases that.
  VD sum = hn::Mul(c.w[0], cornerValue(c, 0, t.rtable, t.half));
  HWY_UNROLL(7)
  for (int k = 1; k < 8; ++k)
    sum = hn::Add(sum, hn::Mul(c.w[k], cornerValue(c, k, t.rtable, t.half)));
  const VD v = hn::Add(sum, hn::Set(d, 0.5));
  const VD zero = hn::Zero(d), one = hn::Set(d, 1.0);
  out = hn::IfThenElse(hn::Lt(v, zero), zero, hn::IfThenElse(hn::Gt(v, one), one, v));
  return true;
}

HWY_INLINE bool vectorSum(const LatticeTables &t, VD x, VD y, VD z, VD s[3], LastCell &last) {
  const D d;
  CellV c;
  if (!findCell(t, x, y, z, c, last)) return false;
  s[0] = s[1] = s[2] = hn::Zero(d);
  HWY_UNROLL(8)
  for (int k = 0; k < 8; ++k) {
    s[0] = hn::Add(s[0], hn::Mul(c.w[k], cornerValue(c, k, t.rtable, t.half)));
    s[1] = hn::Add(s[1], hn::Mul(c.w[k], cornerValue(c, k, t.rtable + 4, t.half + 4)));
    s[2] = hn::Add(s[2], hn::Mul(c.w[k], cornerValue(c, k, t.rtable + 8, t.half + 8)));
  }
  return true;
}

constexpr int kOctaves = 5;

// One vector of points: false when the one-point functions must answer for
// them (a coordinate outside the range of the split).
HWY_INLINE bool noiseLanes(const LatticeTables &t, const double *x, const double *y,
                           const double *z, double *out, LastCell *last) {
  const D d;
  VD v;
  if (!clampedNoise(t, hn::LoadU(d, x), hn::LoadU(d, y), hn::LoadU(d, z), v, last[0])) return false;
  hn::StoreU(v, d, out);
  return true;
}

// Octave k samples the point times 2^k, weighted by 2^-k.
HWY_INLINE bool turbulenceLanes(const LatticeTables &t, const double *x, const double *y,
                                const double *z, double *out, LastCell *last) {
  const D d;
  const VD px = hn::LoadU(d, x), py = hn::LoadU(d, y), pz = hn::LoadU(d, z);
  VD sum = hn::Zero(d);
  double s = 1.0, m = 1.0;
  for (int k = 0; k < kOctaves; ++k, s *= 0.5, m *= 2.0) {
    const VD vm = hn::Set(d, m);
    VD v;
    if (!clampedNoise(t, hn::Mul(px, vm), hn::Mul(py, vm), hn::Mul(pz, vm), v, last[k]))
      return false;
    sum = hn::Add(sum, hn::Mul(hn::Set(d, s), v));
  }
  hn::StoreU(sum, d, out);
  return true;
}

HWY_INLINE bool vectorNoiseLanes(const LatticeTables &t, const double *x, const double *y,
                                 const double *z, double *ox, double *oy, double *oz,
                                 LastCell *last) {
  const D d;
  VD v[3];
  if (!vectorSum(t, hn::LoadU(d, x), hn::LoadU(d, y), hn::LoadU(d, z), v, last[0])) return false;
  hn::StoreU(v[0], d, ox);
  hn::StoreU(v[1], d, oy);
  hn::StoreU(v[2], d, oz);
  return true;
}

HWY_INLINE bool vectorTurbulenceLanes(const LatticeTables &t, const double *x, const double *y,
                                      const double *z, double *ox, double *oy, double *oz,
                                      LastCell *last) {
  const D d;
  const VD px = hn::LoadU(d, x), py = hn::LoadU(d, y), pz = hn::LoadU(d, z);
  VD sum[3] = {hn::Zero(d), hn::Zero(d), hn::Zero(d)};
  double s = 1.0, m = 1.0;
  for (int k = 0; k < kOctaves; ++k, s *= 0.5, m *= 2.0) {
    const VD vm = hn::Set(d, m), vs = hn::Set(d, s);
    VD v[3];
    if (!vectorSum(t, hn::Mul(px, vm), hn::Mul(py, vm), hn::Mul(pz, vm), v, last[k])) return false;
    for (int a = 0; a < 3; ++a) sum[a] = hn::Add(sum[a], hn::Mul(vs, v[a]));
  }
  hn::StoreU(sum[0], d, ox);
  hn::StoreU(sum[1], d, oy);
  hn::StoreU(sum[2], d, oz);
  return true;
}

// triangleWave in each lane, by its operations in its order.
HWY_INLINE VD triangleWaveV(VD t) {
  const D d;
  const VD one = hn::Set(d, 1.0), half = hn::Set(d, 0.5), two = hn::Set(d, 2.0);
  const VD up = hn::Sub(t, hn::Trunc(t));
  const VD down = hn::Add(hn::Add(t, one), hn::Trunc(hn::Neg(t)));
  const VD f = hn::IfThenElse(hn::Ge(t, hn::Zero(d)), up, down);
  return hn::IfThenElse(hn::Lt(f, half), hn::Mul(two, f), hn::Mul(two, hn::Sub(one, f)));
}

HWY_INLINE bool foldedNoiseLanes(const LatticeTables &t, const double *x, const double *y,
                                 const double *z, double *out, LastCell *last) {
  const D d;
  const VD px = hn::LoadU(d, x), py = hn::LoadU(d, y), pz = hn::LoadU(d, z);
  VD h = hn::Zero(d);
  int k = 0;
  for (double f = 1.0; f <= 4.0; f *= 2.0, ++k) {
    const VD vf = hn::Set(d, f);
    VD v;
    if (!clampedNoise(t, hn::Mul(vf, px), hn::Mul(vf, py), hn::Mul(vf, pz), v, last[k]))
      return false;
    // v lies in 0..1, so 0.5 - v is 0 or at least 2^-54 across and a
    // quotient by a power of two is the product by its inverse.
    h = hn::Add(h, triangleWaveV(hn::Mul(hn::Sub(hn::Set(d, 0.5), v), hn::Set(d, 1.0 / f))));
  }
  hn::StoreU(h, d, out);
  return true;
}

HWY_INLINE bool graniteNoiseLanes(const LatticeTables &t, const double *x, const double *y,
                                  const double *z, double *out, LastCell *last) {
  const D d;
  const VD four = hn::Set(d, 4.0), half = hn::Set(d, 0.5);
  const VD px = hn::Mul(four, hn::LoadU(d, x)), py = hn::Mul(four, hn::LoadU(d, y)),
           pz = hn::Mul(four, hn::LoadU(d, z));
  VD sum = hn::Zero(d);
  double f = 1.0;
  for (int k = 0; k < 6; ++k, f *= 2.0) {
    const VD vf = hn::Set(d, f);
    VD v;
    if (!clampedNoise(t, hn::Mul(px, vf), hn::Mul(py, vf), hn::Mul(pz, vf), v, last[k]))
      return false;
    // As in foldedNoiseLanes: the quotient by 2^k is the product by 2^-k.
    sum = hn::Add(sum, hn::Mul(hn::Abs(hn::Sub(half, v)), hn::Set(d, 1.0 / f)));
  }
  hn::StoreU(sum, d, out);
  return true;
}

// The six primitives as Op types for overBatch: lanes answers a vector of
// points (false: the one-point function must), one answers point k. (Types
// rather than lambdas, so that every function carries the target's
// attributes with both compilers.)
struct NoiseOp {
  static constexpr int kCells = 1; // octaves, each with its last cell
  static constexpr int kOuts = 1;
  QX_LANES_INLINE static bool lanes(const LatticeTables &t, const double *x, const double *y,
                                    const double *z, double *const *o, LastCell *last) {
    return noiseLanes(t, x, y, z, o[0], last);
  }
  static void one(const LatticeTables &t, double x, double y, double z, double *const *o,
                  size_t k) {
    o[0][k] = qx::noise(x, y, z, t.period);
  }
};

struct TurbulenceOp {
  static constexpr int kCells = kOctaves; // octaves, each with its last cell
  static constexpr int kOuts = 1;
  QX_LANES_INLINE static bool lanes(const LatticeTables &t, const double *x, const double *y,
                                    const double *z, double *const *o, LastCell *last) {
    return turbulenceLanes(t, x, y, z, o[0], last);
  }
  static void one(const LatticeTables &t, double x, double y, double z, double *const *o,
                  size_t k) {
    o[0][k] = qx::turbulence(x, y, z, t.period);
  }
};

struct VectorNoiseOp {
  static constexpr int kCells = 1; // octaves, each with its last cell
  static constexpr int kOuts = 3;
  QX_LANES_INLINE static bool lanes(const LatticeTables &t, const double *x, const double *y,
                                    const double *z, double *const *o, LastCell *last) {
    return vectorNoiseLanes(t, x, y, z, o[0], o[1], o[2], last);
  }
  static void one(const LatticeTables &t, double x, double y, double z, double *const *o,
                  size_t k) {
    const Point3 v = qx::vectorNoise(x, y, z, t.period);
    o[0][k] = v.x, o[1][k] = v.y, o[2][k] = v.z;
  }
};

struct VectorTurbulenceOp {
  static constexpr int kCells = kOctaves; // octaves, each with its last cell
  static constexpr int kOuts = 3;
  QX_LANES_INLINE static bool lanes(const LatticeTables &t, const double *x, const double *y,
                                    const double *z, double *const *o, LastCell *last) {
    return vectorTurbulenceLanes(t, x, y, z, o[0], o[1], o[2], last);
  }
  static void one(const LatticeTables &t, double x, double y, double z, double *const *o,
                  size_t k) {
    const Point3 v = qx::vectorTurbulence(x, y, z, t.period);
    o[0][k] = v.x, o[1][k] = v.y, o[2][k] = v.z;
  }
};

struct FoldedNoiseOp {
  static constexpr int kCells = 3; // octaves, each with its last cell
  static constexpr int kOuts = 1;
  QX_LANES_INLINE static bool lanes(const LatticeTables &t, const double *x, const double *y,
                                    const double *z, double *const *o, LastCell *last) {
    return foldedNoiseLanes(t, x, y, z, o[0], last);
  }
  static void one(const LatticeTables &t, double x, double y, double z, double *const *o,
                  size_t k) {
    o[0][k] = qx::foldedNoise(x, y, z, t.period);
  }
};

struct GraniteNoiseOp {
  static constexpr int kCells = 6; // octaves, each with its last cell
  static constexpr int kOuts = 1;
  QX_LANES_INLINE static bool lanes(const LatticeTables &t, const double *x, const double *y,
                                    const double *z, double *const *o, LastCell *last) {
    return graniteNoiseLanes(t, x, y, z, o[0], last);
  }
  static void one(const LatticeTables &t, double x, double y, double z, double *const *o,
                  size_t k) {
    o[0][k] = qx::graniteNoise(x, y, z, t.period);
  }
};

// The batch a vector at a time; the last, partial vector is padded with the
// origin and only its own points are written. A vector that Op::lanes
// refuses is answered point by point.
template <typename Op>
void overBatch(const LatticeTables &t, const PointBatch &p, double *const *outs) {
  constexpr int kOuts = Op::kOuts;
  const size_t n = p.n > 0 ? static_cast<size_t>(p.n) : 0;
  LastCell last[Op::kCells];
  size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    double *at[kOuts];
    for (int a = 0; a < kOuts; ++a) at[a] = outs[a] + i;
    if (Op::lanes(t, p.x + i, p.y + i, p.z + i, at, last)) continue;
    for (size_t k = i; k < i + kLanes; ++k) Op::one(t, p.x[k], p.y[k], p.z[k], outs, k);
  }
  if (i == n) return;
  const size_t rest = n - i;
  alignas(64) double x[kLanes] = {}, y[kLanes] = {}, z[kLanes] = {}, o[kOuts][kLanes];
  for (size_t k = 0; k < rest; ++k) x[k] = p.x[i + k], y[k] = p.y[i + k], z[k] = p.z[i + k];
  double *at[kOuts];
  for (int a = 0; a < kOuts; ++a) at[a] = o[a];
  if (Op::lanes(t, x, y, z, at, last)) {
    for (int a = 0; a < kOuts; ++a)
      for (size_t k = 0; k < rest; ++k) outs[a][i + k] = o[a][k];
    return;
  }
  for (size_t k = i; k < n; ++k) Op::one(t, p.x[k], p.y[k], p.z[k], outs, k);
}

void noiseKernel(const LatticeTables &t, const PointBatch &p, double *out) {
  double *const outs[1] = {out};
  overBatch<NoiseOp>(t, p, outs);
}

void turbulenceKernel(const LatticeTables &t, const PointBatch &p, double *out) {
  double *const outs[1] = {out};
  overBatch<TurbulenceOp>(t, p, outs);
}

void vectorNoiseKernel(const LatticeTables &t, const PointBatch &p, double *ox, double *oy,
                       double *oz) {
  double *const outs[3] = {ox, oy, oz};
  overBatch<VectorNoiseOp>(t, p, outs);
}

void vectorTurbulenceKernel(const LatticeTables &t, const PointBatch &p, double *ox, double *oy,
                            double *oz) {
  double *const outs[3] = {ox, oy, oz};
  overBatch<VectorTurbulenceOp>(t, p, outs);
}

void foldedNoiseKernel(const LatticeTables &t, const PointBatch &p, double *out) {
  double *const outs[1] = {out};
  overBatch<FoldedNoiseOp>(t, p, outs);
}

void graniteNoiseKernel(const LatticeTables &t, const PointBatch &p, double *out) {
  double *const outs[1] = {out};
  overBatch<GraniteNoiseOp>(t, p, outs);
}

} // namespace

extern const NoiseKernels kNoiseKernels;
const NoiseKernels kNoiseKernels = {noiseKernel,       turbulenceKernel,
                                    vectorNoiseKernel, vectorTurbulenceKernel,
                                    foldedNoiseKernel, graniteNoiseKernel};
extern const NoiseKernels *const kNoiseKernelsOf;
const NoiseKernels *const kNoiseKernelsOf = &kNoiseKernels;

} // namespace HWY_NAMESPACE
} // namespace qx
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "support/simd_kernels.h"

namespace qx {

const NoiseKernels *noiseKernels(SimdTarget target) {
  return QX_SIMD_KERNEL(const NoiseKernels *, target, kNoiseKernelsOf);
}

} // namespace qx
#endif
