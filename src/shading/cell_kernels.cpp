// The nearest two feature points in vector code, compiled once for each SIMD
// target with Highway's per-target attributes. The distances are the scalar
// ones bit for bit (the same subtractions, products and sums in the same
// order, no fused multiply-add); each lane keeps its nearest two by distance
// and index, and the lanes are then merged, which picks the very points the
// scan picks. The faces beyond the 3 x 3 x 3 block are searched only where
// they may hold a point as near as the second nearest of the block.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "shading/cell_kernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "shading/cell_kernels.h"
#include "shading/cell_noise.h"

#include <cmath>
#include <limits>

HWY_BEFORE_NAMESPACE();
namespace qx {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// At most a group's run of lanes, so that every group is whole vectors.
using D = hn::CappedTag<double, kCellGroupLanes>;
using VD = hn::Vec<D>;
using MD = hn::Mask<D>;

constexpr size_t kLanes = hn::MaxLanes(D());
static_assert(kCellBlockSlots % kLanes == 0 && kCellFaceSlots % kLanes == 0,
              "every group is whole vectors");

// Above every index a list holds, its padding's included.
constexpr double kNoIndex = 1e9;

// The nearest two points seen so far in each lane, by distance and then by
// place in the scan's order: the scan keeps the first point at a distance,
// so among equal distances the lower index wins.
struct LaneBest {
  VD d1, i1, d2, i2;
};

HWY_INLINE MD before(const VD d, const VD i, const VD bd, const VD bi) {
  return hn::Or(hn::Lt(d, bd), hn::And(hn::Eq(d, bd), hn::Lt(i, bi)));
}

// Takes the points of slots [start, start + size) into `best`. Within the
// block the slots follow the scan's order, so a lane meets its points by
// rising index and a plain comparison of distances keeps the first of equal
// ones (`inOrder`); a face's points come after points of higher index, so
// there an equal distance is settled by the index.
template <bool inOrder>
HWY_INLINE void takeGroup(const CellList &list, int start, int size, const VD vx, const VD vy,
                          const VD vz, LaneBest &best) {
  const D dd;
  for (int k = start; k < start + size; k += static_cast<int>(kLanes)) {
    const VD ex = hn::Sub(hn::LoadU(dd, list.xs + k), vx);
    const VD ey = hn::Sub(hn::LoadU(dd, list.ys + k), vy);
    const VD ez = hn::Sub(hn::LoadU(dd, list.zs + k), vz);
    const VD s = hn::Add(hn::Add(hn::Mul(ex, ex), hn::Mul(ey, ey)), hn::Mul(ez, ez));
    const VD i = hn::LoadU(dd, list.index + k);
    const MD first = inOrder ? hn::Lt(s, best.d1) : before(s, i, best.d1, best.i1);
    const MD second = inOrder ? hn::Lt(s, best.d2) : before(s, i, best.d2, best.i2);
    best.d2 = hn::IfThenElse(first, best.d1, hn::IfThenElse(second, s, best.d2));
    best.i2 = hn::IfThenElse(first, best.i1, hn::IfThenElse(second, i, best.i2));
    best.d1 = hn::IfThenElse(first, s, best.d1);
    best.i1 = hn::IfThenElse(first, i, best.i1);
  }
}

// The nearest two over every lane: the nearest is the least (distance,
// index) of the lanes' nearest; the second the least of the other lanes'
// nearest and the winning lane's second.
struct Chosen {
  double f2;
  int32_t first, second;
};

// The lane of the least value of v: the only lane that holds it, or else the
// one whose index (at the same lane of i) is least; -1 when v holds no value.
HWY_INLINE VD leastIndex(const VD v, const VD i, const VD least, MD *lane) {
  const D dd;
  const MD at = hn::Eq(v, least);
  if (hn::CountTrue(dd, at) == 1) {
    *lane = at;
    return i;
  }
  const VD first = hn::MinOfLanes(dd, hn::IfThenElse(at, i, hn::Set(dd, kNoIndex)));
  *lane = hn::And(at, hn::Eq(i, first));
  return first;
}

HWY_INLINE Chosen choose(const LaneBest &best) {
  const D dd;
  MD won, next;
  const VD m1 = hn::MinOfLanes(dd, best.d1);
  const VD a = leastIndex(best.d1, best.i1, m1, &won);
  const VD d = hn::IfThenElse(won, best.d2, best.d1);
  const VD i = hn::IfThenElse(won, best.i2, best.i1);
  const VD m2 = hn::MinOfLanes(dd, d);
  const VD b = leastIndex(d, i, m2, &next);
  // The chosen lanes' indices.
  alignas(64) double ia[kLanes], ib[kLanes];
  hn::Store(a, dd, ia);
  hn::Store(b, dd, ib);
  const intptr_t la = hn::FindFirstTrue(dd, won), lb = hn::FindFirstTrue(dd, next);
  if (la < 0 || lb < 0) return {hn::GetLane(m2), -1, -1};
  return {hn::GetLane(m2), static_cast<int32_t>(ia[la]), static_cast<int32_t>(ib[lb])};
}

// A face's points are searched only when the face may hold a point no
// farther than the second nearest so far. A point of the face beyond x + 2
// lies at or past corner + 2 on that axis (the offsets are never negative
// and the sum rounds toward it at worst), so its difference from the
// sample is at least g = (corner + 2) - x as rounded, its square at least
// g * g as rounded, and its squared distance, a sum of squares, no less.
// Below, the point lies at or before corner - 1 and g = x - (corner - 1).
// Only a bound g * g greater than the second distance skips the face, so
// the face holds no point the full search could choose, ties included.
HWY_INLINE bool mayHold(double g, double f2) {
  return !(g > 0.0 && g * g > f2);
}

// Samples within this bound have whole-number corners whose neighbours'
// corners (corner - 2 .. corner + 2) are exact, and distances far from
// overflowing: every lane then meets finite distances before any padding.
constexpr double kNearSample = 562949953421312.0; // 2^49

// The points of slots [start, start + size) no farther than f2.
HWY_INLINE size_t countWithin(const CellList &list, int start, int size, const VD vx, const VD vy,
                              const VD vz, const VD f2) {
  const D dd;
  size_t count = 0;
  for (int k = start; k < start + size; k += static_cast<int>(kLanes)) {
    const VD ex = hn::Sub(hn::LoadU(dd, list.xs + k), vx);
    const VD ey = hn::Sub(hn::LoadU(dd, list.ys + k), vy);
    const VD ez = hn::Sub(hn::LoadU(dd, list.zs + k), vz);
    const VD s = hn::Add(hn::Add(hn::Mul(ex, ex), hn::Mul(ey, ey)), hn::Mul(ez, ez));
    count += hn::CountTrue(dd, hn::Le(s, f2));
  }
  return count;
}

// Whether points a and b are the nearest two, as the scan would choose them:
// a before b by distance and index, and no other point as near as b (an
// equal distance is left to the full search). Neighbouring samples mostly
// share their nearest two, so the answer of the last sample is checked
// first: this asks for no search across lanes.
HWY_INLINE bool confirms(const CellList &list, int32_t a, int32_t b, double x, double y, double z,
                         const VD vx, const VD vy, const VD vz) {
  const D dd;
  if (a < 0 || a >= kCellNeighbours || b < 0 || b >= kCellNeighbours || a == b) return false;
  auto squared = [&](const Point3 &p) {
    const double ex = p.x - x, ey = p.y - y, ez = p.z - z;
    return ex * ex + ey * ey + ez * ez;
  };
  const double da = squared(list.points[a]), db = squared(list.points[b]);
  if (!(da < db || (da == db && a < b))) return false;
  const VD f2 = hn::Set(dd, db);
  // a and b themselves are within db, as the vector distances are the
  // scalar ones.
  size_t within = countWithin(list, 0, kCellBlockSlots, vx, vy, vz, f2);
  const CellCorner &o = list.corner;
  const double gaps[kCellFaces] = {x - (o.x - 1.0), (o.x + 2.0) - x, y - (o.y - 1.0),
                                   (o.y + 2.0) - y, z - (o.z - 1.0), (o.z + 2.0) - z};
  for (int f = 0; f < kCellFaces; ++f)
    if (mayHold(gaps[f], db))
      within +=
          countWithin(list, kCellBlockSlots + f * kCellFaceSlots, kCellFaceSlots, vx, vy, vz, f2);
  return within == 2;
}

bool nearestTwo(const CellList &list, double x, double y, double z, int32_t *first,
                int32_t *second) {
  const D dd;
  if (list.count != kCellNeighbours) return false;
  // Comparisons fail for NaN (and so for a sample that is not finite).
  if (!(std::fabs(x) < kNearSample && std::fabs(y) < kNearSample && std::fabs(z) < kNearSample))
    return false;
  const VD vx = hn::Set(dd, x), vy = hn::Set(dd, y), vz = hn::Set(dd, z);
  if (confirms(list, *first, *second, x, y, z, vx, vy, vz)) return true;
  const VD inf = hn::Set(dd, std::numeric_limits<double>::infinity());
  const VD none = hn::Set(dd, kNoIndex);
  LaneBest best{inf, none, inf, none};
  takeGroup<true>(list, 0, kCellBlockSlots, vx, vy, vz, best);
  Chosen c = choose(best);
  const CellCorner &o = list.corner;
  const double gaps[kCellFaces] = {x - (o.x - 1.0), (o.x + 2.0) - x, y - (o.y - 1.0),
                                   (o.y + 2.0) - y, z - (o.z - 1.0), (o.z + 2.0) - z};
  bool more = false;
  for (int f = 0; f < kCellFaces; ++f)
    if (mayHold(gaps[f], c.f2)) {
      takeGroup<false>(list, kCellBlockSlots + f * kCellFaceSlots, kCellFaceSlots, vx, vy, vz,
                       best);
      more = true;
    }
  if (more) c = choose(best);
  if (c.first < 0 || c.first >= kCellNeighbours || c.second < 0 || c.second >= kCellNeighbours)
    return false;
  *first = c.first;
  *second = c.second;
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
