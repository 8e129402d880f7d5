// The vector search of a cell list chooses the points the scalar scan of
// cellNoise chooses, on every SIMD target this machine runs: ties (the first
// point at a distance wins), the nearest among the first two or the last,
// points at infinite distance, and a distance that is not a number (refused,
// so that the scan answers). And cellNoise itself answers alike on every path.

#include <gtest/gtest.h>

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
void scan(const std::vector<Point3> &p, const Point3 &q, int32_t *first, int32_t *second) {
  auto d = [&](int i) {
    const double x = p[i].x - q.x, y = p[i].y - q.y, z = p[i].z - q.z;
    return x * x + y * y + z * z;
  };
  double f1, f2;
  if (d(1) < d(0))
    *first = 1, f1 = d(1), *second = 0, f2 = d(0);
  else
    *first = 0, f1 = d(0), *second = 1, f2 = d(1);
  for (int i = 2; i < static_cast<int>(p.size()); ++i) {
    const double v = d(i);
    if (v < f1)
      *second = *first, f2 = f1, *first = i, f1 = v;
    else if (v < f2)
      *second = i, f2 = v;
  }
}

struct ListCase {
  const char *name;
  std::vector<Point3> points;
  Point3 query;
};

std::vector<ListCase> cases() {
  std::vector<ListCase> out;
  std::mt19937_64 g(5);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  for (int n : {2, 3, 7, 8, 9, 17, 80, 81}) {
    ListCase c{"random", {}, {0.1, -0.2, 0.3}};
    for (int i = 0; i < n; ++i) c.points.push_back({u(g), u(g), u(g)});
    out.push_back(c);
  }
  // Every point at one distance: the first two win.
  ListCase ring{"all_tied", {}, {0, 0, 0}};
  for (int i = 0; i < 81; ++i) ring.points.push_back({i % 2 ? 1.0 : -1.0, 0, 0});
  out.push_back(ring);
  // The nearest twice, late in the list: the second is the later copy.
  ListCase twice{"nearest_twice", {}, {0, 0, 0}};
  for (int i = 0; i < 81; ++i) twice.points.push_back({3.0 + i, 0, 0});
  twice.points[40] = twice.points[70] = {0.5, 0, 0};
  out.push_back(twice);
  // The nearest in the first two and in the last place.
  ListCase ends{"ends", {}, {0, 0, 0}};
  for (int i = 0; i < 81; ++i) ends.points.push_back({2.0 + i, 1, 1});
  ends.points[1] = {0.1, 0, 0};
  ends.points[80] = {0.2, 0, 0};
  out.push_back(ends);
  // Far points: distances overflow to infinity.
  ListCase far{"infinite", {}, {0, 0, 0}};
  for (int i = 0; i < 81; ++i) far.points.push_back({1e200, 1e200, 0});
  far.points[33] = {1e100, 0, 0};
  out.push_back(far);
  return out;
}

// The points of a list by coordinate, as a cell list keeps them too.
struct Coordinates {
  std::vector<double> x, y, z;
  explicit Coordinates(const std::vector<Point3> &p) {
    for (const Point3 &q : p) x.push_back(q.x), y.push_back(q.y), z.push_back(q.z);
  }
  qx::CellPoints points() const { return {x.data(), y.data(), z.data()}; }
};

TEST(CellKernels, EveryTargetChoosesThePointsTheScanChooses) {
  for (SimdTarget target : vectorTargets()) {
    const qx::NearestTwoFn kernel = qx::nearestTwoKernel(target);
    ASSERT_NE(kernel, nullptr) << qx::simdTargetName(target);
    for (const ListCase &c : cases()) {
      int32_t a = -1, b = -1, sa = -1, sb = -1;
      scan(c.points, c.query, &sa, &sb);
      ASSERT_TRUE(kernel(Coordinates(c.points).points(), static_cast<int32_t>(c.points.size()),
                         c.query.x, c.query.y, c.query.z, &a, &b))
          << qx::simdTargetName(target) << " " << c.name;
      EXPECT_EQ(a, sa) << qx::simdTargetName(target) << " " << c.name << " n=" << c.points.size();
      EXPECT_EQ(b, sb) << qx::simdTargetName(target) << " " << c.name << " n=" << c.points.size();
    }
  }
}

TEST(CellKernels, ADistanceThatIsNotANumberIsLeftToTheScan) {
  std::vector<Point3> p(81, Point3{1, 2, 3});
  p[5] = {kInf, 0, 0};
  const Coordinates xyz(p);
  for (SimdTarget target : vectorTargets()) {
    int32_t a, b;
    // inf - inf at the query's infinite x.
    EXPECT_FALSE(qx::nearestTwoKernel(target)(xyz.points(), 81, kInf, 0, 0, &a, &b))
        << qx::simdTargetName(target);
    EXPECT_FALSE(qx::nearestTwoKernel(target)(xyz.points(), 81, std::nan(""), 0, 0, &a, &b))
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
