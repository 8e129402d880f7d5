/*
 * Turns two period vectors into an echelon basis by integer row operations that leave the spanned
 * lattice unchanged. The period builder repeats this for two permuted component orders and fails
 * if any of the three does.
 */
#include "shading/lattice_period.h"

#include <atomic>
#include <cstdlib>
#include <utility>

namespace qx {

namespace {

void subtractMultiple(int64_t u[3], const int64_t v[3], int64_t q) {
  for (int k = 0; k < 3; ++k) u[k] -= q * v[k];
}

} // namespace

bool makeLatticeBasis(const int32_t p1[3], const int32_t p2[3], LatticeBasis *basis) {
  int64_t u[3], v[3];
  for (int k = 0; k < 3; ++k) {
    if (std::abs(p1[k]) > kMaxPeriod || std::abs(p2[k]) > kMaxPeriod) return false;
    u[k] = p1[k], v[k] = p2[k];
  }
  int j1 = 0;
  while (j1 < 3 && u[j1] == 0 && v[j1] == 0) ++j1;
  if (j1 == 3) return false;
  // Euclid on column j1: u keeps the gcd, v ends with 0 there.
  while (v[j1] != 0) {
    // Column values 4 and 6 become (6, 4), (4, 2), then (2, 0): the first pass has quotient 0 and
    // only swaps.
    subtractMultiple(u, v, u[j1] / v[j1]);
    std::swap(u, v);
  }
  if (u[j1] < 0)
    for (int64_t &x : u) x = -x;
  int j2 = j1 + 1;
  while (j2 < 3 && v[j2] == 0) ++j2;
  if (j2 == 3) return false; // dependent
  if (v[j2] < 0)
    for (int64_t &x : v) x = -x;
  // Brings u[j2] into 0..v[j2] - 1, as stepCorner needs to correct by at most one b2. v[j1] is 0,
  // so the pivot u[j1] is untouched.
  subtractMultiple(u, v, floorDivBy(u[j2], v[j2], 1.0 / static_cast<double>(v[j2])));
  for (int k = 0; k < 3; ++k) basis->b1[k] = u[k], basis->b2[k] = v[k];
  basis->j1 = j1, basis->j2 = j2;
  basis->inverse1 = 1.0 / static_cast<double>(u[j1]);
  basis->inverse2 = 1.0 / static_cast<double>(v[j2]);
  basis->axisAligned = j1 == 0 && j2 == 1 && u[1] == 0 && u[2] == 0 && v[2] == 0;
  return true;
}

bool makeLatticePeriod(const int32_t p1[3], const int32_t p2[3], LatticePeriod *period) {
  const int32_t s1[3] = {p1[1], p1[0], p1[2]}, s2[3] = {p2[1], p2[0], p2[2]};
  const int32_t t1[3] = {p1[2], p1[1], p1[0]}, t2[3] = {p2[2], p2[1], p2[0]};
  static std::atomic<uint64_t> serials{0};
  // Taken before the bases are built, so a failed call uses up a number too.
  period->serial = ++serials;
  return makeLatticeBasis(p1, p2, &period->xyz) && makeLatticeBasis(s1, s2, &period->yxz) &&
         makeLatticeBasis(t1, t2, &period->zyx);
}

} // namespace qx
