/*
 * Checks the cellular noise against a slow model kept here, which rebuilds every neighbouring
 * feature point and scans them all with no cache. The model seeds the calling thread's random
 * generator from a cell's lattice hash and takes three draws as the point's offset, so model and
 * library use the same generator and each reseeds it. The tests go from single feature points to
 * the nearest-two search, then to independence from cache history and threads, and end with
 * coordinates too large for an integer. Values are compared exactly, not within a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "calling_context.h"
#include "library_setup.h"
#include "shading/cell_noise.h"
#include "shading/noise.h"
#include "support/rand.h"

namespace {

using qx::CellDistances;
using qx::Point3;

class CellNoise : public testing::Test {
protected:
  // Runs once before the first test of the suite, and so before any worker thread is started.
  static void SetUpTestSuite() { qxtest::ensureLibrary(); }
};

// The feature point written out from its definition.
Point3 referencePoint(double x, double y, double z, int32_t *hash = nullptr) {
  // The small shift puts a coordinate lying exactly on an integer into the cell below: 3.0 gives
  // corner 2, while 3.5 gives 3.
  double fx = std::floor(x - 1e-10), fy = std::floor(y - 1e-10), fz = std::floor(z - 1e-10);
  int32_t h =
      qx::latticeHash(static_cast<int32_t>(fx), static_cast<int32_t>(fy), static_cast<int32_t>(fz));
  if (hash) *hash = h;
  // Reseeding makes the offsets a function of the hash alone. It also leaves the thread's
  // generator just past the third draw, which the test of cellPoint relies on.
  qx::srand(qxtest::threadRandom(), static_cast<uint32_t>(h));
  // Each offset is a multiple of 0.0001 from 0 to 0.9999, so the point stays inside its cell.
  // Separate statements fix the order of the draws as x, y, z.
  double ox = (qx::rand(qxtest::threadRandom()) % 10000) * 0.0001;
  double oy = (qx::rand(qxtest::threadRandom()) % 10000) * 0.0001;
  double oz = (qx::rand(qxtest::threadRandom()) % 10000) * 0.0001;
  return {fx + ox, fy + oy, fz + oz};
}

// Nearest and second-nearest of the 81 neighbours, searched without a cache.
CellDistances referenceDistances(double x, double y, double z) {
  std::vector<Point3> list;
  // Of the 125 cells in the 5x5x5 block, those with two or more offsets of 2 are dropped: 27 inner
  // cells and 54 with a single offset of 2 remain, 81 in all.
  for (int dx = -2; dx <= 2; ++dx)
    for (int dy = -2; dy <= 2; ++dy)
      for (int dz = -2; dz <= 2; ++dz)
        if ((std::abs(dx) == 2) + (std::abs(dy) == 2) + (std::abs(dz) == 2) <= 1)
          list.push_back(referencePoint(x + dx, y + dy, z + dz));
  EXPECT_EQ(list.size(), 81u);
  CellDistances r{};
  // f1 and f2 start at zero, which no distance could beat, so the first two entries are taken
  // unconditionally.
  bool first = true, second = true;
  for (const Point3 &q : list) {
    Point3 v{q.x - x, q.y - y, q.z - z};
    // Distances stay squared, so f1 and f2 are squared lengths of the vectors beside them.
    double d = v.x * v.x + v.y * v.y + v.z * v.z;
    if (first) {
      r.f1 = d, r.nearest = v, first = false;
    } else if (second) {
      // For distances 4, 1, 2 the second entry pushes 4 down to f2, and the third then replaces
      // it, giving f1 = 1 and f2 = 2. The strict comparisons let the earlier entry win a tie.
      if (d < r.f1) {
        r.f2 = r.f1, r.second = r.nearest, r.f1 = d, r.nearest = v;
      } else {
        r.f2 = d, r.second = v;
      }
      second = false;
    } else if (d < r.f1) {
      r.f2 = r.f1, r.second = r.nearest, r.f1 = d, r.nearest = v;
    } else if (d < r.f2) {
      r.f2 = d, r.second = v;
    }
  }
  // Called only for the hash of the sample's own cell; the point is discarded.
  referencePoint(x, y, z, &r.hash);
  return r;
}

void expectSame(const CellDistances &a, const CellDistances &b) {
  EXPECT_EQ(a.f1, b.f1);
  EXPECT_EQ(a.f2, b.f2);
  EXPECT_EQ(a.nearest.x, b.nearest.x);
  EXPECT_EQ(a.nearest.y, b.nearest.y);
  EXPECT_EQ(a.nearest.z, b.nearest.z);
  EXPECT_EQ(a.second.x, b.second.x);
  EXPECT_EQ(a.second.y, b.second.y);
  EXPECT_EQ(a.second.z, b.second.z);
  EXPECT_EQ(a.hash, b.hash);
}

std::vector<Point3> samplePoints(int n, double lo, double hi, uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> d(lo, hi);
  std::vector<Point3> points(n);
  for (Point3 &p : points) p = {d(gen), d(gen), d(gen)};
  return points;
}

TEST_F(CellNoise, CellPointDrawsItsOffsetsFromTheCellHash) {
  const Point3 cases[] = {
      {0.5, 0.5, 0.5}, {-0.5, 2.25, -3.75}, {17.1, -40.9, 3.0}, {1.0, 1.0, 1.0}, {-1.0, 0.0, 0.0}};
  for (const Point3 &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
    int32_t hash;
    Point3 expected = referencePoint(c.x, c.y, c.z, &hash);
    int32_t after = qx::rand(qxtest::threadRandom()); // the generator's state after the three draws
    qx::CellSite site = qx::cellPoint(qxtest::threadRandom(), c.x, c.y, c.z);
    EXPECT_EQ(site.hash, hash);
    EXPECT_EQ(site.point.x, expected.x);
    EXPECT_EQ(site.point.y, expected.y);
    EXPECT_EQ(site.point.z, expected.z);
    // A fourth draw matches only if cellPoint reseeded from the same hash and drew exactly three
    // times.
    EXPECT_EQ(qx::rand(qxtest::threadRandom()), after);
  }
}

TEST_F(CellNoise, PointsOnACellBoundaryBelongToTheLowerCell) {
  // x = 1.0 lies in the cell with corner 0, x = -1.0 in the one with corner -2.
  qx::CellSite at1 = qx::cellPoint(qxtest::threadRandom(), 1.0, 0.5, 0.5),
               inside0 = qx::cellPoint(qxtest::threadRandom(), 0.25, 0.5, 0.5);
  EXPECT_EQ(at1.hash, inside0.hash);
  EXPECT_EQ(at1.point.x, inside0.point.x);
  EXPECT_GE(at1.point.x, 0.0);
  EXPECT_LT(at1.point.x, 1.0);
  qx::CellSite atMinus1 = qx::cellPoint(qxtest::threadRandom(), -1.0, 0.5, 0.5);
  EXPECT_EQ(atMinus1.hash, qx::latticeHash(-2, 0, 0));
  // Corner -2 plus an offset of at most 0.9999 gives at most -1.0001.
  EXPECT_GE(atMinus1.point.x, -2.0);
  EXPECT_LT(atMinus1.point.x, -1.0);
}

TEST_F(CellNoise, FindsTheNearestTwoOfTheEightyOneNeighbours) {
  for (const Point3 &p : samplePoints(300, -20.0, 20.0, 7)) {
    SCOPED_TRACE(testing::Message() << p.x << " " << p.y << " " << p.z);
    CellDistances got =
        qx::cellNoise(qxtest::threadCells(), qxtest::threadRandom(), 0, p.x, p.y, p.z);
    expectSame(got, referenceDistances(p.x, p.y, p.z));
    EXPECT_LE(got.f1, got.f2);
  }
}

// The query is the exact feature point, so rebuilding it from the same hash must give a difference
// of exactly zero, with no rounding left over.
TEST_F(CellNoise, IsZeroAtAFeaturePoint) {
  for (const Point3 &p : samplePoints(20, -5.0, 5.0, 11)) {
    Point3 q = qx::cellPoint(qxtest::threadRandom(), p.x, p.y, p.z).point;
    CellDistances d =
        qx::cellNoise(qxtest::threadCells(), qxtest::threadRandom(), 1, q.x, q.y, q.z);
    EXPECT_EQ(d.f1, 0.0);
    EXPECT_GT(d.f2, 0.0);
  }
}

// The answer for a point never depends on what the cache held before: not
// on the slot, the earlier samples, nor a cell of equal hash seen just before.
TEST_F(CellNoise, AnswersDoNotDependOnTheCacheHistory) {
  // Two cells with equal hashes.
  const int32_t h0 = qx::latticeHash(0, 0, 0);
  int ox = -1, oy = -1;
  // Starting j at 1 keeps cell (0, 0) itself from matching, and the test on ox ends both loops at
  // the first hit.
  for (int i = 0; i < 256 && ox < 0; ++i)
    for (int j = 1; j < 256 && ox < 0; ++j)
      if (qx::latticeHash(i, j, 0) == h0) ox = i, oy = j;
  ASSERT_GE(ox, 0) << "no second cell with the hash of cell 0";

  const Point3 a{0.4, 0.6, 0.5}, b{ox + 0.4, oy + 0.6, 0.5};
  CellDistances fresh = referenceDistances(b.x, b.y, b.z);
  // Leaves the list of a's cell in slot 2, so the next call, for a different cell of equal hash in
  // that slot, would go wrong if the hash alone decided a cache hit.
  qx::cellNoise(qxtest::threadCells(), qxtest::threadRandom(), 2, a.x, a.y, a.z);
  expectSame(qx::cellNoise(qxtest::threadCells(), qxtest::threadRandom(), 2, b.x, b.y, b.z), fresh);
  // Sample and point share a unit cell, so each axis differs by less than 1 and the squared
  // distance is below 1 + 1 + 1.
  EXPECT_LT(fresh.f1, 3.0); // one of its own block's points is always near

  // Interleaving other cells and slots changes nothing.
  const Point3 c{5.5, -3.5, 9.5};
  CellDistances first =
      qx::cellNoise(qxtest::threadCells(), qxtest::threadRandom(), 0, c.x, c.y, c.z);
  for (int slot = 0; slot < qx::kCellSlots; ++slot) {
    // Puts another cell through the slot before c is asked for again.
    qx::cellNoise(qxtest::threadCells(), qxtest::threadRandom(), slot, a.x + 3, a.y, a.z);
    expectSame(qx::cellNoise(qxtest::threadCells(), qxtest::threadRandom(), slot, c.x, c.y, c.z),
               first);
  }
  // A slot number outside 0..2 is slot 0.
  expectSame(qx::cellNoise(qxtest::threadCells(), qxtest::threadRandom(), 7, c.x, c.y, c.z), first);
  expectSame(qx::cellNoise(qxtest::threadCells(), qxtest::threadRandom(), -1, c.x, c.y, c.z),
             first);
}

TEST_F(CellNoise, EachThreadKeepsItsOwnCache) {
  const std::vector<Point3> points = samplePoints(200, -30.0, 30.0, 3);
  std::vector<CellDistances> expected;
  for (const Point3 &p : points)
    expected.push_back(
        qx::cellNoise(qxtest::threadCells(), qxtest::threadRandom(), 0, p.x, p.y, p.z));
  // Results are stored by point index, not by visiting order, so the reversed run lines up with
  // the forward one although its cache saw the cells in another order.
  auto run = [&](bool reverse, std::vector<CellDistances> *out) {
    out->resize(points.size());
    for (size_t k = 0; k < points.size(); ++k) {
      size_t i = reverse ? points.size() - 1 - k : k;
      (*out)[i] = qx::cellNoise(qxtest::threadCells(), qxtest::threadRandom(), 0, points[i].x,
                                points[i].y, points[i].z);
    }
  };
  std::vector<CellDistances> forward, backward;
  // Each thread writes to its own vector, and the shared points are only read. The expectations
  // wait until both have joined.
  std::thread t1(run, false, &forward), t2(run, true, &backward);
  t1.join();
  t2.join();
  for (size_t i = 0; i < points.size(); ++i) {
    expectSame(forward[i], expected[i]);
    expectSame(backward[i], expected[i]);
  }
}

TEST_F(CellNoise, CoordinatesOutsideTheIntegerRangeStayDefined) {
  // These values are checked for range only: referencePoint casts straight to int32_t, which is
  // undefined for them.
  const double odd[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, 4294967296.5};
  for (double v : odd) {
    SCOPED_TRACE(v);
    qx::CellSite site = qx::cellPoint(qxtest::threadRandom(), v, 0.5, v);
    EXPECT_GE(site.hash, 0);
    EXPECT_LT(site.hash, 4096);
    CellDistances d = qx::cellNoise(qxtest::threadCells(), qxtest::threadRandom(), 0, v, 0.5, 0.5);
    EXPECT_GE(d.hash, 0);
    EXPECT_LT(d.hash, 4096);
  }
  // Beyond 2^31 the corner keeps its low 12 bits: 2^32 + 5 and -2^32 + 5 hash like 5.
  EXPECT_EQ(qx::cellPoint(qxtest::threadRandom(), 4294967301.5, 0.5, 0.5).hash,
            qx::cellPoint(qxtest::threadRandom(), 5.5, 0.5, 0.5).hash);
  // The floor of -4294967290.5 is -4294967291, which is -2^32 + 5.
  EXPECT_EQ(qx::cellPoint(qxtest::threadRandom(), -4294967290.5, 0.5, 0.5).hash,
            qx::cellPoint(qxtest::threadRandom(), 5.5, 0.5, 0.5).hash);
}

} // namespace
