// The cellular relief: the normal tilts away from the nearest feature point of
// the cellular noise, in one of six sub-modes (the bump layer's Picture
// Mapping Mode).
#include <iterator>

#include "frame/kinds.h"
#include "shading/bump_normal.h"
#include "shading/bump_shaders.h"
#include "shading/cell_noise.h"
#include "shading/noise.h"
#include "shading/shading_context.h"

namespace qx {

namespace {

// Unit directions from the nearest and second-nearest feature points toward
// the sample, with the squared distances, from cache `slot` at scale x p.
// The second direction only for the modes that read it (`second`; zero
// otherwise).
struct CellDirections {
  Point3 u1, u2;
  double f1, f2;
};

inline CellDirections cellDirections(ShadingContext &context, int slot, const Point3 &p,
                                     double scale, bool second = false) {
  const CellDistances c = cellNoise(context.cells, context.random, slot, scale * p.x, scale * p.y,
                                    scale * p.z, periodXYZ(context));
  return {unitOrZero({-c.nearest.x, -c.nearest.y, -c.nearest.z}),
          second ? unitOrZero({-c.second.x, -c.second.y, -c.second.z}) : Point3{0.0, 0.0, 0.0},
          c.f1, c.f2};
}

inline Point3 scaled(double s, const Point3 &v) {
  return {s * v.x, s * v.y, s * v.z};
}

inline Point3 plus(const Point3 &a, const Point3 &b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline Point3 minus(const Point3 &a, const Point3 &b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// The walled modes divide the nearest direction by 10 (F2 - F1) + 0.5, at
// least 0.5: the relief is steepest where the two nearest points are about
// equally far, along the cell walls.
inline double wallDivisor(const CellDirections &c) {
  return 10.0 * (c.f2 - c.f1) + 0.5;
}

// Octave i of the summed modes reads cache i at 2^i x p.
constexpr int kOctaves = 3;

// Each sub-mode answers its perturbation for amplitude a.
using CellMode = Point3 (*)(ShadingContext &context, const Point3 &p, double a);

// 0: cones around the feature points.
Point3 nearestCones(ShadingContext &context, const Point3 &p, double a) {
  return scaled(a, cellDirections(context, 0, p, 1.0).u1);
}

// 1: three octaves of cones, halving in weight.
Point3 summedCones(ShadingContext &context, const Point3 &p, double a) {
  Point3 sum{0.0, 0.0, 0.0};
  double scale = 1.0, weight = 0.5;
  for (int i = 0; i < kOctaves; ++i, scale *= 2.0, weight *= 0.5)
    sum = plus(sum, scaled(weight, cellDirections(context, i, p, scale).u1));
  return scaled(a, sum);
}

// 2: cones sharpened toward the cell walls.
Point3 walledCones(ShadingContext &context, const Point3 &p, double a) {
  const CellDirections c = cellDirections(context, 0, p, 1.0);
  const double d = wallDivisor(c);
  return {a * c.u1.x / d, a * c.u1.y / d, a * c.u1.z / d};
}

// 3: three octaves of walled cones, further divided by 1, 6 and 20.
Point3 summedWalledCones(ShadingContext &context, const Point3 &p, double a) {
  constexpr double kOctaveDivisors[kOctaves] = {1.0, 6.0, 20.0}; // (2i + 1) x 2^i
  Point3 sum{0.0, 0.0, 0.0};
  double scale = 1.0;
  for (int i = 0; i < kOctaves; ++i, scale *= 2.0) {
    const CellDirections c = cellDirections(context, i, p, scale);
    const double d = wallDivisor(c), e = kOctaveDivisors[i];
    sum = plus(sum, {c.u1.x / d / e, c.u1.y / d / e, c.u1.z / d / e});
  }
  return scaled(a, sum);
}

// 4: ridges between the two nearest feature points.
Point3 ridges(ShadingContext &context, const Point3 &p, double a) {
  const CellDirections c = cellDirections(context, 0, p, 1.0, true);
  return scaled(a * 0.33, minus(c.u2, c.u1));
}

// 5: three octaves of ridges, halving in weight.
Point3 summedRidges(ShadingContext &context, const Point3 &p, double a) {
  Point3 sum{0.0, 0.0, 0.0};
  double scale = 1.0, weight = 0.5;
  for (int i = 0; i < kOctaves; ++i, scale *= 2.0, weight *= 0.5) {
    const CellDirections c = cellDirections(context, i, p, scale, true);
    sum = plus(sum, scaled(weight, minus(c.u2, c.u1)));
  }
  return scaled(a * 0.33, sum);
}

constexpr CellMode kCellModes[] = {
    nearestCones, summedCones, walledCones, summedWalledCones, ridges, summedRidges,
};
static_assert(std::size(kCellModes) == std::size(kReliefModes),
              "sub-modes 0..5 each have their line");

} // namespace

void shadeCellRelief(const BumpLayer &bump, SampleState &sample, ShadingContext &context) {
  const int16_t mode = bump.pictureMapping;
  if (mode < 0 || mode >= static_cast<int16_t>(std::size(kCellModes))) return;
  Point3 p = sample.texturePoint;
  if (bump.turbulence > 0.0)
    p = plus(p, scaled(bump.turbulence, vectorTurbulence(p.x, p.y, p.z, periodXYZ(context))));
  addPerturbation(context.tile, sample.normal, kCellModes[mode](context, p, bump.amplitude));
}

} // namespace qx
