// The vector search of a cell list chooses the points the scalar scan of
// cellNoise chooses, on every SIMD target this machine runs: lists whose
// points sit on a few offsets so that distances tie (the first point at a
// distance wins), blocks whose points lie far from the sample so that the
// faces beyond it hold the nearest, and samples far out or not finite
// (refused, so that the scan answers); with any guess of the answer. And cellNoise itself answers
// alike on every path.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "shading/cell_kernels.h"
#include "shading/cell_noise.h"
#include "shading/library_setup.h"
#include "support/rand.h"
#include "support/simd_target.h"

namespace {

using qx::Point3;
using qx::SimdTarget;

constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<SimdTarget> vectorTargets() {
  std::vector<SimdTarget> out;
  for (int i = 1; i < qx::kSimdTargetCount; ++i)
    if (qx::simdTargetAvailable(static_cast<SimdTarget>(i)))
      out.push_back(static_cast<SimdTarget>(i));
  return out;
}

// The scan of cellNoise: indices of the nearest and the second nearest.
void scan(const Point3 *p, int n, const Point3 &q, int32_t *first, int32_t *second) {
  auto d = [&](int i) {
    const double x = p[i].x - q.x, y = p[i].y - q.y, z = p[i].z - q.z;
    return x * x + y * y + z * z;
  };
  double f1, f2;
  if (d(1) < d(0))
    *first = 1, f1 = d(1), *second = 0, f2 = d(0);
  else
    *first = 0, f1 = d(0), *second = 1, f2 = d(1);
  for (int i = 2; i < n; ++i) {
    const double v = d(i);
    if (v < f1)
      *second = *first, f2 = f1, *first = i, f1 = v;
    else if (v < f2)
      *second = i, f2 = v;
  }
}

// The neighbour offsets of a cell list in the scan's order.
std::vector<std::array<int, 3>> neighbours() {
  std::vector<std::array<int, 3>> out;
  for (int dx = -2; dx <= 2; ++dx)
    for (int dy = -2; dy <= 2; ++dy)
      for (int dz = -2; dz <= 2; ++dz)
        if ((std::abs(dx) == 2) + (std::abs(dy) == 2) + (std::abs(dz) == 2) <= 1)
          out.push_back({dx, dy, dz});
  return out;
}

bool inBlock(const std::array<int, 3> &d) {
  return std::abs(d[0]) < 2 && std::abs(d[1]) < 2 && std::abs(d[2]) < 2;
}

// A list for the cell at `corner` whose points are drawn by `offset` (each
// within 0..0.9999 of its cell's corner), searched from corner + u.
struct ListCase {
  qx::CellList list;
  Point3 query;
};

template <class Offset>
void makeCase(ListCase &c, const qx::CellCorner &corner, const Point3 &u, Offset offset) {
  Point3 points[qx::kCellNeighbours];
  const auto cells = neighbours();
  for (int i = 0; i < qx::kCellNeighbours; ++i) {
    const auto &d = cells[static_cast<size_t>(i)];
    const Point3 o = offset(d);
    points[i] = {corner.x + d[0] + o.x, corner.y + d[1] + o.y, corner.z + d[2] + o.z};
  }
  qx::setCellPoints(c.list, corner, points);
  c.query = {corner.x + u.x, corner.y + u.y, corner.z + u.z};
}

struct Tally {
  int faces = 0; // cases whose nearest two include a point beyond the block
  int ties = 0;  // cases whose nearest two are equally far
};

void expectAsScan(const ListCase &c, const char *what, Tally *tally) {
  int32_t sa = -1, sb = -1;
  scan(c.list.points, qx::kCellNeighbours, c.query, &sa, &sb);
  const auto cells = neighbours();
  if (!inBlock(cells[static_cast<size_t>(sa)]) || !inBlock(cells[static_cast<size_t>(sb)]))
    ++tally->faces;
  auto d = [&](int i) {
    const Point3 &p = c.list.points[i];
    const double x = p.x - c.query.x, y = p.y - c.query.y, z = p.z - c.query.z;
    return x * x + y * y + z * z;
  };
  if (d(sa) == d(sb)) ++tally->ties;
  // No guess, the right one, the two swapped, one of them wrong, a point
  // twice and places out of range: the answer is the scan's every time.
  const int32_t other = (sb + 1 + (sa == sb + 1)) % qx::kCellNeighbours;
  const int32_t guesses[][2] = {{-1, -1},    {sa, sb}, {sb, sa}, {sa, other},
                                {other, sb}, {sa, sa}, {0, 81},  {-5, sb}};
  for (SimdTarget target : vectorTargets()) {
    const qx::NearestTwoFn kernel = qx::nearestTwoKernel(target);
    ASSERT_NE(kernel, nullptr) << qx::simdTargetName(target);
    for (const auto &guess : guesses) {
      int32_t a = guess[0], b = guess[1];
      ASSERT_TRUE(kernel(c.list, c.query.x, c.query.y, c.query.z, &a, &b))
          << qx::simdTargetName(target) << " " << what;
      ASSERT_EQ(a, sa) << qx::simdTargetName(target) << " " << what << " guess " << guess[0] << " "
                       << guess[1];
      ASSERT_EQ(b, sb) << qx::simdTargetName(target) << " " << what << " guess " << guess[0] << " "
                       << guess[1];
    }
  }
}

// Offsets and sample places from a few values, so that many distances tie
// and many samples lie on their cell's faces; and blocks whose points sit in
// the corner of their cell farthest from the sample, so that the faces
// beyond the block hold the nearest.
TEST(CellKernels, EveryTargetChoosesThePointsTheScanChooses) {
  std::mt19937_64 g(7);
  const double offsets[] = {0.0, 0.0001, 0.5, 0.0, 0.5, 0.9999};
  const double places[] = {1e-10, 0.5, 1.0, 0.9999, 0.0001};
  std::uniform_int_distribution<int> pickOffset(0, 5), pickPlace(0, 4), coin(0, 1);
  std::uniform_real_distribution<double> unit(0.0, 0.9999);
  const qx::CellCorner corners[] = {{0, 0, 0}, {-3, 7, 12}, {1e6, -2e6, 5}, {1e14, 3, -1e14}};
  Tally tally;
  for (int n = 0; n < 6000; ++n) {
    const qx::CellCorner &corner = corners[(n / 4) % 4];
    const int style = n % 4;
    Point3 u{places[pickPlace(g)], places[pickPlace(g)], places[pickPlace(g)]};
    if (style == 3) u = {unit(g) + 0.0001, unit(g) + 0.0001, unit(g) + 0.0001};
    ListCase c;
    makeCase(c, corner, u, [&](const std::array<int, 3> &d) -> Point3 {
      if (style == 3) return {unit(g), unit(g), unit(g)};
      if (style == 2 && inBlock(d) && coin(g)) {
        // The cell's corner farthest from the sample.
        auto far = [&](int k, double at) { return d[k] + 0.5 > at ? 0.9999 : 0.0; };
        return {far(0, u.x), far(1, u.y), far(2, u.z)};
      }
      return {offsets[pickOffset(g)], offsets[pickOffset(g)], offsets[pickOffset(g)]};
    });
    expectAsScan(c, style == 2 ? "far block" : style == 3 ? "random" : "few offsets", &tally);
    if (HasFatalFailure()) return;
  }
  // The cases reach what they are meant to reach.
  EXPECT_GT(tally.faces, 100);
  EXPECT_GT(tally.ties, 50);
}

// Far out (where corners are no longer exact and distances may overflow)
// and not finite, a sample is refused, so that the scan answers.
TEST(CellKernels, ASampleFarOutOrNotFiniteIsLeftToTheScan) {
  ListCase c;
  makeCase(c, {0, 0, 0}, {0.5, 0.5, 0.5}, [](const std::array<int, 3> &) -> Point3 {
    return {0.5, 0.5, 0.5};
  });
  for (SimdTarget target : vectorTargets()) {
    int32_t a = -1, b = -1;
    for (double bad : {kInf, -kInf, std::nan(""), 562949953421312.0, -1e17, 1e300}) {
      EXPECT_FALSE(qx::nearestTwoKernel(target)(c.list, bad, 0, 0, &a, &b))
          << qx::simdTargetName(target) << " " << bad;
      EXPECT_FALSE(qx::nearestTwoKernel(target)(c.list, 0, 0, bad, &a, &b))
          << qx::simdTargetName(target) << " " << bad;
    }
    EXPECT_TRUE(qx::nearestTwoKernel(target)(c.list, 0.5, 0.5, 0.5, &a, &b))
        << qx::simdTargetName(target);
  }
}

// Whole cellNoise over a walk through many cells, with the caches and the
// generator: every path answers and draws as the scalar one.
TEST(CellKernels, CellNoiseAnswersAlikeOnEveryPath) {
  auto walk = [](std::vector<double> *out) {
    qx::CellCaches caches;
    qx::resetCellCaches(caches);
    qx::RandomState random;
    qx::srand(random, 3);
    for (int i = 0; i < 2000; ++i) {
      const double t = i * 0.0137;
      const qx::CellDistances d =
          qx::cellNoise(caches, random, i % 3, 3.0 * std::sin(t), t, 0.5 * t - 4.0);
      out->insert(out->end(), {d.f1, d.f2, d.nearest.x, d.nearest.y, d.nearest.z, d.second.x,
                               d.second.y, d.second.z, static_cast<double>(d.hash)});
    }
    out->push_back(qx::rand(random));
  };
  const SimdTarget before = qx::simdTarget();
  std::vector<double> scalar;
  ASSERT_EQ(qx::setSimdTarget("scalar"), 0);
  walk(&scalar);
  for (SimdTarget target : vectorTargets()) {
    ASSERT_EQ(qx::setSimdTarget(qx::simdTargetName(target)), 0);
    std::vector<double> vector;
    walk(&vector);
    EXPECT_EQ(vector, scalar) << qx::simdTargetName(target);
  }
  qx::setSimdTarget(qx::simdTargetName(before));
}

} // namespace
