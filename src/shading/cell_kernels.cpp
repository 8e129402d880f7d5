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
    const VD lanes = hn::Load(dd, d + i);
    auto hit = hn::Eq(lanes, v);
    const int32_t at = static_cast<int32_t>(i);
    if (skip >= at && skip < at + static_cast<int32_t>(kLanes)) {
      // Every lane but the skipped one.
      const auto before = hn::FirstN(dd, static_cast<size_t>(skip - at));
      const auto after = hn::Not(hn::FirstN(dd, static_cast<size_t>(skip - at) + 1));
      hit = hn::And(hit, hn::Or(before, after));
    }
    const intptr_t k = hn::FindFirstTrue(dd, hit);
    if (k >= 0) return at + static_cast<int32_t>(k);
  }
  return -1;
}

bool nearestTwo(const CellPoints &points, int32_t count, double x, double y, double z,
                int32_t *first, int32_t *second) {
  const D dd;
  if (count < 2 || count > kCellNeighbours) return false;
  alignas(64) double d[kPadded];
  const size_t n = static_cast<size_t>(count);
  const size_t padded = (n + kLanes - 1) / kLanes * kLanes;
  const VD vx = hn::Set(dd, x), vy = hn::Set(dd, y), vz = hn::Set(dd, z);
  const VD inf = hn::Set(dd, std::numeric_limits<double>::infinity());
  auto nan = hn::Or(hn::IsNaN(vx), hn::Or(hn::IsNaN(vy), hn::IsNaN(vz)));
  // The distances, and the least of them lane by lane as they come.
  VD least = inf;
  size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    const VD ex = hn::Sub(hn::LoadU(dd, points.x + i), vx);
    const VD ey = hn::Sub(hn::LoadU(dd, points.y + i), vy);
    const VD ez = hn::Sub(hn::LoadU(dd, points.z + i), vz);
    const VD s = hn::Add(hn::Add(hn::Mul(ex, ex), hn::Mul(ey, ey)), hn::Mul(ez, ez));
    nan = hn::Or(nan, hn::IsNaN(s));
    least = hn::Min(least, s);
    hn::Store(s, dd, d + i);
  }
  if (!hn::AllFalse(dd, nan)) return false;
  if (i < n) {
    for (; i < n; ++i) {
      const double ex = points.x[i] - x, ey = points.y[i] - y, ez = points.z[i] - z;
      d[i] = ex * ex + ey * ey + ez * ez;
      if (d[i] != d[i]) return false;
    }
    for (; i < padded; ++i) d[i] = std::numeric_limits<double>::infinity();
    least = hn::Min(least, hn::Load(dd, d + padded - kLanes));
  }
  const int32_t a = firstEqual(d, padded, hn::GetLane(hn::MinOfLanes(dd, least)), -1);
  if (a < 0) return false;
  // The least of the others: the vector that holds the nearest without it.
  VD rest = inf;
  for (size_t j = 0; j < padded; j += kLanes) {
    VD v = hn::Load(dd, d + j);
    const int32_t at = static_cast<int32_t>(j);
    if (a >= at && a < at + static_cast<int32_t>(kLanes)) {
      const auto before = hn::FirstN(dd, static_cast<size_t>(a - at));
      const auto after = hn::Not(hn::FirstN(dd, static_cast<size_t>(a - at) + 1));
      v = hn::IfThenElse(hn::Or(before, after), v, inf);
    }
    rest = hn::Min(rest, v);
  }
  const int32_t b = firstEqual(d, padded, hn::GetLane(hn::MinOfLanes(dd, rest)), a);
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
#include "support/simd_kernels.h"

namespace qx {

NearestTwoFn nearestTwoKernel(SimdTarget target) {
  return QX_SIMD_KERNEL(NearestTwoFn, target, kNearestTwo);
}

} // namespace qx
#endif
