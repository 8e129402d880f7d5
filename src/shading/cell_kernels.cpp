// The nearest two feature points in vector code, compiled once for each SIMD
// target with Highway's per-target attributes. The distances are the scalar
// ones bit for bit (the same subtractions, products and sums in the same
// order, no fused multiply-add); minima are exact, so taking them lane-wise
// and then across lanes picks the very values the scan picks.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "shading/cell_kernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "shading/cell_kernels.h"
#include "shading/cell_noise.h"

#include <limits>

HWY_BEFORE_NAMESPACE();
namespace qx {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<double>;
using VD = hn::Vec<D>;

constexpr size_t kLanes = HWY_LANES(double);
// The list's points rounded up to whole vectors.
constexpr size_t kPadded = (kCellNeighbours + kLanes - 1) / kLanes * kLanes;

// The index of the first distance equal to `value`, skipping `skip`; -1 if
// there is none.
HWY_INLINE int32_t firstEqual(const double *d, size_t padded, double value, int32_t skip) {
  const D dd;
  const VD v = hn::Set(dd, value);
  for (size_t i = 0; i < padded; i += kLanes) {
    auto hit = hn::Eq(hn::Load(dd, d + i), v);
    if (skip >= static_cast<int32_t>(i) && skip < static_cast<int32_t>(i + kLanes)) {
      alignas(64) double lanes[kLanes];
      hn::Store(hn::Load(dd, d + i), dd, lanes);
      for (size_t k = 0; k < kLanes; ++k)
        if (static_cast<int32_t>(i + k) != skip && lanes[k] == value)
          return static_cast<int32_t>(i + k);
      continue;
    }
    const intptr_t k = hn::FindFirstTrue(dd, hit);
    if (k >= 0) return static_cast<int32_t>(i + static_cast<size_t>(k));
  }
  return -1;
}

HWY_INLINE double leastOf(const double *d, size_t padded) {
  const D dd;
  VD m = hn::Load(dd, d);
  for (size_t i = kLanes; i < padded; i += kLanes) m = hn::Min(m, hn::Load(dd, d + i));
  return hn::GetLane(hn::MinOfLanes(dd, m));
}

bool nearestTwo(const Point3 *points, int32_t count, double x, double y, double z, int32_t *first,
                int32_t *second) {
  const D dd;
  if (count < 2 || count > kCellNeighbours) return false;
  alignas(64) double d[kPadded];
  const size_t n = static_cast<size_t>(count);
  const size_t padded = (n + kLanes - 1) / kLanes * kLanes;
  const VD vx = hn::Set(dd, x), vy = hn::Set(dd, y), vz = hn::Set(dd, z);
  auto nan = hn::Or(hn::IsNaN(vx), hn::Or(hn::IsNaN(vy), hn::IsNaN(vz)));
  size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    VD px, py, pz;
    hn::LoadInterleaved3(dd, &points[i].x, px, py, pz);
    const VD ex = hn::Sub(px, vx), ey = hn::Sub(py, vy), ez = hn::Sub(pz, vz);
    const VD s = hn::Add(hn::Add(hn::Mul(ex, ex), hn::Mul(ey, ey)), hn::Mul(ez, ez));
    nan = hn::Or(nan, hn::IsNaN(s));
    hn::Store(s, dd, d + i);
  }
  for (; i < n; ++i) {
    const double ex = points[i].x - x, ey = points[i].y - y, ez = points[i].z - z;
    d[i] = ex * ex + ey * ey + ez * ez;
    if (d[i] != d[i]) return false;
  }
  if (!hn::AllFalse(dd, nan)) return false;
  for (; i < padded; ++i) d[i] = std::numeric_limits<double>::infinity();
  const int32_t a = firstEqual(d, padded, leastOf(d, padded), -1);
  if (a < 0) return false;
  const double held = d[a];
  d[a] = std::numeric_limits<double>::infinity();
  const double least = leastOf(d, padded);
  d[a] = held;
  const int32_t b = firstEqual(d, padded, least, a);
  if (b < 0 || b >= count) return false;
  *first = a;
  *second = b;
  return true;
}

} // namespace

extern const NearestTwoFn kNearestTwo;
const NearestTwoFn kNearestTwo = nearestTwo;

} // namespace HWY_NAMESPACE
} // namespace qx
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qx {

NearestTwoFn nearestTwoKernel(SimdTarget target) {
  switch (target) {
#if HWY_TARGETS & HWY_SSE4
  case SimdTarget::kSse4:
    return N_SSE4::kNearestTwo;
#endif
#if HWY_TARGETS & HWY_AVX2
  case SimdTarget::kAvx2:
    return N_AVX2::kNearestTwo;
#endif
#if HWY_TARGETS & HWY_AVX3
  case SimdTarget::kAvx512:
    return N_AVX3::kNearestTwo;
#endif
  default:
    return nullptr;
  }
}

} // namespace qx
#endif
