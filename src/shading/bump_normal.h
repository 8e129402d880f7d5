// The endings that the bump shaders share: the perturbed normal goes through
// the tiling blend and is normalised, and the height-gradient shaders turn a
// height field into a perturbation.
#pragma once

#include <cfloat>
#include <cmath>

#include "shading/tile_pass.h"
#include "support/types.h"

namespace qx {

// normal = n / |n|. A sum without a usable length (zero, too large for a
// double, or not a number) leaves normal as the caller set it, instead of
// dividing by zero or by infinity, which would leave no direction at all.
inline void setNormalised(Point3 &normal, const Point3 &n) {
  double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (!(length > 0.0 && length <= DBL_MAX)) return;
  normal = {n.x / length, n.y / length, n.z / length};
}

// v / |v|, or the zero vector for a vector of no length (a sample lying
// exactly on a feature point has no direction from it).
inline Point3 unitOrZero(const Point3 &v) {
  double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(length > 0.0)) return {0.0, 0.0, 0.0};
  return {v.x / length, v.y / length, v.z / length};
}

// The ending of every shader but Waves and Ripples: the perturbation goes
// through the tiling blend, is added to the normal, and the sum normalised.
inline void addPerturbation(TileState &tile, Point3 &normal, Point3 v) {
  blendTileVector(tile, &v);
  setNormalised(normal, {normal.x + v.x, normal.y + v.y, normal.z + v.z});
}

// Perturbation of amplitude A from the slope of the height field h around
// (x, y), sampled at the point, one step along x, one along y and one along
// both (z unchanged): A x (gx, gy, 1/3) / L with L = |(gx, gy, 1/3)|. A level
// field gives exactly A x (0, 0, 1).
template <typename Height>
inline Point3 heightGradient(Height h, const Point3 &p, double step, double amplitude) {
  double h0 = h(Point3{p.x, p.y, p.z});
  double hX = h(Point3{p.x + step, p.y, p.z});
  double hY = h(Point3{p.x, p.y + step, p.z});
  double hXY = h(Point3{p.x + step, p.y + step, p.z});
  double gx = 1.5 * h0 - hX - hXY / 2.0;
  double gy = 1.5 * h0 - hY - hXY / 2.0;
  constexpr double gz = 0.3333333333333333;
  double length = std::sqrt(gx * gx + gy * gy + 0.1111111111111111);
  return {amplitude * (gx / length), amplitude * (gy / length), amplitude * (gz / length)};
}

} // namespace qx
