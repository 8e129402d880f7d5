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

constexpr double kShift = 10000.0;

// One axis of a cell, all lanes: the low 12 bits of the integer part, taken
// toward zero, and the fraction (negative below zero).
struct AxisV {
  VI i;
  VD f;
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
  return true;
}

// The corners of each lane's cell, numbered as the one-point code numbers
// them: corner k has cx = k >> 2, cy = (k >> 1) & 1, cz = k & 1.
struct CellV {
  VL r[8]; // RTable index of the corner (its hash's low 8 bits)
  VD w[8]; // corner weights
  VD dx[2], dy[2], dz[2];
};

HWY_INLINE bool findCell(const LatticeTables &t, VD x, VD y, VD z, CellV &c) {
  const D d;
  const DI di;
  const DL dl;
  AxisV ax, ay, az;
  const VD shift = hn::Set(d, kShift);
  if (!splitAxis(hn::Add(x, shift), ax) || !splitAxis(hn::Add(y, shift), ay) ||
      !splitAxis(hn::Add(z, shift), az))
    return false;
  const VI one = hn::Set(di, 1), mask12 = hn::Set(di, 4095), mask8 = hn::Set(di, 255);
  const VI x1 = hn::And(hn::Add(ax.i, one), mask12);
  const VI y1 = hn::And(hn::Add(ay.i, one), mask12);
  const VI z1 = hn::And(hn::Add(az.i, one), mask12);
  const int32_t *hash = t.hash;
  const VI h0 = hn::GatherIndex(di, hash, ax.i), h1 = hn::GatherIndex(di, hash, x1);
  const VI h00 = hn::GatherIndex(di, hash, hn::Xor(h0, ay.i));
  const VI h01 = hn::GatherIndex(di, hash, hn::Xor(h0, y1));
  const VI h10 = hn::GatherIndex(di, hash, hn::Xor(h1, ay.i));
  const VI h11 = hn::GatherIndex(di, hash, hn::Xor(h1, y1));
  const VI hy[4] = {h00, h01, h10, h11};
  for (int k = 0; k < 8; ++k) {
    const VI h = hn::GatherIndex(di, hash, hn::Xor(hy[k >> 1], (k & 1) ? z1 : az.i));
    c.r[k] = hn::PromoteTo(dl, hn::And(h, mask8));
  }

  // s = f^2 (3 - 2f) toward the upper corner, 1 - s toward the lower; a
  // corner's weight is (wx * wy) * wz.
  const VD one_d = hn::Set(d, 1.0), two = hn::Set(d, 2.0), three = hn::Set(d, 3.0);
  const VD sx = hn::Mul(hn::Mul(ax.f, ax.f), hn::Sub(three, hn::Mul(two, ax.f)));
  const VD sy = hn::Mul(hn::Mul(ay.f, ay.f), hn::Sub(three, hn::Mul(two, ay.f)));
  const VD sz = hn::Mul(hn::Mul(az.f, az.f), hn::Sub(three, hn::Mul(two, az.f)));
  const VD tx = hn::Sub(one_d, sx), ty = hn::Sub(one_d, sy), tz = hn::Sub(one_d, sz);
  const VD w00 = hn::Mul(tx, ty), w01 = hn::Mul(tx, sy), w10 = hn::Mul(sx, ty),
           w11 = hn::Mul(sx, sy);
  c.w[0] = hn::Mul(w00, tz), c.w[1] = hn::Mul(w00, sz);
  c.w[2] = hn::Mul(w01, tz), c.w[3] = hn::Mul(w01, sz);
  c.w[4] = hn::Mul(w10, tz), c.w[5] = hn::Mul(w10, sz);
  c.w[6] = hn::Mul(w11, tz), c.w[7] = hn::Mul(w11, sz);

  c.dx[0] = ax.f, c.dx[1] = hn::Sub(ax.f, one_d);
  c.dy[0] = ay.f, c.dy[1] = hn::Sub(ay.f, one_d);
  c.dz[0] = az.f, c.dz[1] = hn::Sub(az.f, one_d);
  return true;
}

// 0.5 r[0] + dx r[1] + dy r[2] + dz r[3] for corner k, the RTable entries
// read from rtable + the corner's index.
HWY_INLINE VD cornerValue(const CellV &c, int k, const double *rtable) {
  const D d;
  const VL i = c.r[k];
  VD v = hn::Mul(hn::Set(d, 0.5), hn::GatherIndex(d, rtable, i));
  v = hn::Add(v, hn::Mul(c.dx[k >> 2], hn::GatherIndex(d, rtable + 1, i)));
  v = hn::Add(v, hn::Mul(c.dy[(k >> 1) & 1], hn::GatherIndex(d, rtable + 2, i)));
  v = hn::Add(v, hn::Mul(c.dz[k & 1], hn::GatherIndex(d, rtable + 3, i)));
  return v;
}

HWY_INLINE bool clampedNoise(const LatticeTables &t, VD x, VD y, VD z, VD &out) {
  const D d;
  CellV c;
  if (!findCell(t, x, y, z, c)) return false;
  VD sum = hn::Zero(d);
  for (int k = 0; k < 8; ++k) sum = hn::Add(sum, hn::Mul(c.w[k], cornerValue(c, k, t.rtable)));
  const VD v = hn::Add(sum, hn::Set(d, 0.5));
  const VD zero = hn::Zero(d), one = hn::Set(d, 1.0);
  out = hn::IfThenElse(hn::Lt(v, zero), zero, hn::IfThenElse(hn::Gt(v, one), one, v));
  return true;
}

HWY_INLINE bool vectorSum(const LatticeTables &t, VD x, VD y, VD z, VD s[3]) {
  const D d;
  CellV c;
  if (!findCell(t, x, y, z, c)) return false;
  s[0] = s[1] = s[2] = hn::Zero(d);
  for (int k = 0; k < 8; ++k) {
    s[0] = hn::Add(s[0], hn::Mul(c.w[k], cornerValue(c, k, t.rtable)));
    s[1] = hn::Add(s[1], hn::Mul(c.w[k], cornerValue(c, k, t.rtable + 4)));
    s[2] = hn::Add(s[2], hn::Mul(c.w[k], cornerValue(c, k, t.rtable + 8)));
  }
  return true;
}

constexpr int kOctaves = 5;

// One vector of points: false when the one-point functions must answer for
// them (a coordinate outside the range of the split).
HWY_INLINE bool noiseLanes(const LatticeTables &t, const double *x, const double *y,
                           const double *z, double *out) {
  const D d;
  VD v;
  if (!clampedNoise(t, hn::LoadU(d, x), hn::LoadU(d, y), hn::LoadU(d, z), v)) return false;
  hn::StoreU(v, d, out);
  return true;
}

// Octave k samples the point times 2^k, weighted by 2^-k.
HWY_INLINE bool turbulenceLanes(const LatticeTables &t, const double *x, const double *y,
                                const double *z, double *out) {
  const D d;
  const VD px = hn::LoadU(d, x), py = hn::LoadU(d, y), pz = hn::LoadU(d, z);
  VD sum = hn::Zero(d);
  double s = 1.0, m = 1.0;
  for (int k = 0; k < kOctaves; ++k, s *= 0.5, m *= 2.0) {
    const VD vm = hn::Set(d, m);
    VD v;
    if (!clampedNoise(t, hn::Mul(px, vm), hn::Mul(py, vm), hn::Mul(pz, vm), v)) return false;
    sum = hn::Add(sum, hn::Mul(hn::Set(d, s), v));
  }
  hn::StoreU(sum, d, out);
  return true;
}

HWY_INLINE bool vectorNoiseLanes(const LatticeTables &t, const double *x, const double *y,
                                 const double *z, double *ox, double *oy, double *oz) {
  const D d;
  VD v[3];
  if (!vectorSum(t, hn::LoadU(d, x), hn::LoadU(d, y), hn::LoadU(d, z), v)) return false;
  hn::StoreU(v[0], d, ox);
  hn::StoreU(v[1], d, oy);
  hn::StoreU(v[2], d, oz);
  return true;
}

HWY_INLINE bool vectorTurbulenceLanes(const LatticeTables &t, const double *x, const double *y,
                                      const double *z, double *ox, double *oy, double *oz) {
  const D d;
  const VD px = hn::LoadU(d, x), py = hn::LoadU(d, y), pz = hn::LoadU(d, z);
  VD sum[3] = {hn::Zero(d), hn::Zero(d), hn::Zero(d)};
  double s = 1.0, m = 1.0;
  for (int k = 0; k < kOctaves; ++k, s *= 0.5, m *= 2.0) {
    const VD vm = hn::Set(d, m), vs = hn::Set(d, s);
    VD v[3];
    if (!vectorSum(t, hn::Mul(px, vm), hn::Mul(py, vm), hn::Mul(pz, vm), v)) return false;
    for (int a = 0; a < 3; ++a) sum[a] = hn::Add(sum[a], hn::Mul(vs, v[a]));
  }
  hn::StoreU(sum[0], d, ox);
  hn::StoreU(sum[1], d, oy);
  hn::StoreU(sum[2], d, oz);
  return true;
}

// The four primitives as Op types for overBatch: lanes answers a vector of
// points (false: the one-point function must), one answers point k. (Types
// rather than lambdas, so that every function carries the target's
// attributes with both compilers.)
struct NoiseOp {
  static constexpr int kOuts = 1;
  static bool lanes(const LatticeTables &t, const double *x, const double *y, const double *z,
                    double *const *o) {
    return noiseLanes(t, x, y, z, o[0]);
  }
  static void one(double x, double y, double z, double *const *o, size_t k) {
    o[0][k] = qx::noise(x, y, z);
  }
};

struct TurbulenceOp {
  static constexpr int kOuts = 1;
  static bool lanes(const LatticeTables &t, const double *x, const double *y, const double *z,
                    double *const *o) {
    return turbulenceLanes(t, x, y, z, o[0]);
  }
  static void one(double x, double y, double z, double *const *o, size_t k) {
    o[0][k] = qx::turbulence(x, y, z);
  }
};

struct VectorNoiseOp {
  static constexpr int kOuts = 3;
  static bool lanes(const LatticeTables &t, const double *x, const double *y, const double *z,
                    double *const *o) {
    return vectorNoiseLanes(t, x, y, z, o[0], o[1], o[2]);
  }
  static void one(double x, double y, double z, double *const *o, size_t k) {
    const Point3 v = qx::vectorNoise(x, y, z);
    o[0][k] = v.x, o[1][k] = v.y, o[2][k] = v.z;
  }
};

struct VectorTurbulenceOp {
  static constexpr int kOuts = 3;
  static bool lanes(const LatticeTables &t, const double *x, const double *y, const double *z,
                    double *const *o) {
    return vectorTurbulenceLanes(t, x, y, z, o[0], o[1], o[2]);
  }
  static void one(double x, double y, double z, double *const *o, size_t k) {
    const Point3 v = qx::vectorTurbulence(x, y, z);
    o[0][k] = v.x, o[1][k] = v.y, o[2][k] = v.z;
  }
};

// The batch a vector at a time; the last, partial vector is padded with the
// origin and only its own points are written. A vector that Op::lanes
// refuses is answered point by point.
template <typename Op>
void overBatch(const LatticeTables &t, const PointBatch &p, double *const *outs) {
  constexpr int kOuts = Op::kOuts;
  const size_t n = p.n > 0 ? static_cast<size_t>(p.n) : 0;
  size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    double *at[kOuts];
    for (int a = 0; a < kOuts; ++a) at[a] = outs[a] + i;
    if (Op::lanes(t, p.x + i, p.y + i, p.z + i, at)) continue;
    for (size_t k = i; k < i + kLanes; ++k) Op::one(p.x[k], p.y[k], p.z[k], outs, k);
  }
  if (i == n) return;
  const size_t rest = n - i;
  alignas(64) double x[kLanes] = {}, y[kLanes] = {}, z[kLanes] = {}, o[kOuts][kLanes];
  for (size_t k = 0; k < rest; ++k) x[k] = p.x[i + k], y[k] = p.y[i + k], z[k] = p.z[i + k];
  double *at[kOuts];
  for (int a = 0; a < kOuts; ++a) at[a] = o[a];
  if (Op::lanes(t, x, y, z, at)) {
    for (int a = 0; a < kOuts; ++a)
      for (size_t k = 0; k < rest; ++k) outs[a][i + k] = o[a][k];
    return;
  }
  for (size_t k = i; k < n; ++k) Op::one(p.x[k], p.y[k], p.z[k], outs, k);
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

} // namespace

extern const NoiseKernels kNoiseKernels;
const NoiseKernels kNoiseKernels = {noiseKernel, turbulenceKernel, vectorNoiseKernel,
                                    vectorTurbulenceKernel};

} // namespace HWY_NAMESPACE
} // namespace qx
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qx {

const NoiseKernels *noiseKernels(SimdTarget target) {
  switch (target) {
#if HWY_TARGETS & HWY_SSE4
  case SimdTarget::kSse4:
    return &N_SSE4::kNoiseKernels;
#endif
#if HWY_TARGETS & HWY_AVX2
  case SimdTarget::kAvx2:
    return &N_AVX2::kNoiseKernels;
#endif
#if HWY_TARGETS & HWY_AVX3
  case SimdTarget::kAvx512:
    return &N_AVX3::kNoiseKernels;
#endif
  default:
    return nullptr;
  }
}

} // namespace qx
#endif
