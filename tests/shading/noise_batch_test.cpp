// The batch noise primitives against the one-point functions, bit for bit,
// on every SIMD target this machine runs: over the benchmark's grid, negative
// and lattice-exact coordinates, coordinates near and beyond the 32-bit range
// of the split, NaN and infinities, every batch size with its tail, and a
// noise space without tables. And the choice of the target itself.

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "qx32100.h"
#include "shading/library_setup.h"
#include "shading/noise.h"
#include "shading/noise_batch.h"
#include "shading/noise_lanes.h"
#include "support/simd_target.h"

namespace {

using qx::kNoiseBatch;
using qx::Point3;
using qx::SimdTarget;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double k2p31 = 2147483648.0;

uint64_t bits(double v) {
  return std::bit_cast<uint64_t>(v);
}

// kNoiseBatch points in three arrays.
struct Points {
  std::string name;
  std::vector<double> x, y, z;
};

Points fromTriples(std::string name, const std::vector<Point3> &p) {
  Points s{std::move(name), {}, {}, {}};
  for (int i = 0; i < kNoiseBatch; ++i) {
    const Point3 &q = p[i % p.size()];
    s.x.push_back(q.x), s.y.push_back(q.y), s.z.push_back(q.z);
  }
  return s;
}

// The point sets that matter for the split into lattice index and fraction.
std::vector<Points> pointSets() {
  std::vector<Points> sets;
  // Rows of the benchmark's grid: 1024 x 1024 points over 4 x 4 at z = 0.5.
  for (int row : {0, 517, 1023}) {
    std::vector<Point3> p;
    for (int i = 0; i < kNoiseBatch; ++i)
      p.push_back({(960 + i) * (4.0 / 1024), row * (4.0 / 1024), 0.5});
    sets.push_back(fromTriples("grid row " + std::to_string(row), p));
  }
  std::mt19937_64 gen(20240611);
  auto uniform = [&](double lo, double hi) {
    return lo + (hi - lo) * (static_cast<double>(gen() >> 11) * 0x1p-53);
  };
  std::vector<Point3> wide, negative;
  for (int i = 0; i < kNoiseBatch; ++i) {
    wide.push_back({uniform(-3e4, 3e4), uniform(-3e4, 3e4), uniform(-3e4, 3e4)});
    // Below -10000 the shifted coordinate is negative: the split rounds toward
    // zero and the fraction is negative.
    negative.push_back({uniform(-10003, -9997), uniform(-20000, -10000), uniform(-5, 0)});
  }
  sets.push_back(fromTriples("random", wide));
  sets.push_back(fromTriples("negative", negative));
  // Shifted coordinates that are integers: the fraction is 0 (or -0 far out).
  std::vector<Point3> lattice;
  for (double v : {-10000.0, -9999.0, -10001.0, 0.0, -0.0, 1.0, 4095.0, 4096.0, -14096.0, -10000.5,
                   0.5, 1e6, -1e6})
    lattice.push_back({v, -v - 20000.0, v + 0.25});
  sets.push_back(fromTriples("lattice-exact", lattice));
  // Near and beyond 2^31 once shifted, and far beyond; turbulence scales by
  // up to 16, so its last octaves leave the range before the first do.
  std::vector<Point3> huge;
  for (double v : {k2p31 - 10001.0, k2p31 - 10000.5, k2p31 - 10000.0, k2p31 - 9999.0,
                   -k2p31 - 9999.0, -k2p31 - 9999.5, -k2p31 - 10000.0, -k2p31 - 10001.0,
                   k2p31 / 16 - 625.0, k2p31 / 16, -k2p31 / 16, 1e15, -1e15, 1e300, -1e300,
                   std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()})
    huge.push_back({v, 1.25, -3.5});
  sets.push_back(fromTriples("huge x", huge));
  std::vector<Point3> hugeZ;
  for (const Point3 &p : huge) hugeZ.push_back({0.75, -2.0, p.x});
  sets.push_back(fromTriples("huge z", hugeZ));
  std::vector<Point3> odd;
  for (double v : {kNaN, -kNaN, kInf, -kInf}) {
    odd.push_back({v, 0.5, 0.5});
    odd.push_back({0.5, v, 0.5});
    odd.push_back({0.5, 0.5, v});
    odd.push_back({1.5, 2.5, 3.5}); // an ordinary point in the same vector
  }
  sets.push_back(fromTriples("NaN and infinities", odd));
  // One unusual point among ordinary ones, at each place of a vector.
  for (int at : {0, 3, 7, 63}) {
    std::vector<Point3> one(kNoiseBatch, Point3{2.25, 1.0, 0.5});
    for (int i = 0; i < kNoiseBatch; ++i) one[i].x += i * 0.01;
    one[at].y = kNaN;
    sets.push_back(fromTriples("NaN at " + std::to_string(at), one));
  }
  return sets;
}

// Each available target; the scalar one first.
std::vector<SimdTarget> availableTargets() {
  std::vector<SimdTarget> targets;
  for (int i = 0; i < qx::kSimdTargetCount; ++i)
    if (qx::simdTargetAvailable(static_cast<SimdTarget>(i)))
      targets.push_back(static_cast<SimdTarget>(i));
  return targets;
}

// Chooses each target in turn and puts the test program's choice back.
class NoiseBatch : public testing::Test {
protected:
  void SetUp() override {
    qxtest::ensureLibrary();
    saved_ = QXE_SimdTarget();
  }
  void TearDown() override { EXPECT_EQ(QXE_SetSimdTarget(saved_.c_str()), QX_OK); }

  // Every primitive over the first n points of s, against the one-point
  // functions; the answers past n stay as they were.
  static void expectSameAsScalar(const Points &s, int n) {
    constexpr double kUntouched = -12345.0;
    const qx::PointBatch p{s.x.data(), s.y.data(), s.z.data(), n};
    std::vector<double> a(kNoiseBatch + 1, kUntouched), b(a), c(a), d(a), e(a), f(a), g(a), h(a),
        w(a), r(a);
    qx::noiseBatch(p, a.data());
    qx::turbulenceBatch(p, b.data());
    qx::vectorNoiseBatch(p, c.data(), d.data(), e.data());
    qx::vectorTurbulenceBatch(p, f.data(), g.data(), h.data());
    qx::foldedNoiseBatch(p, w.data());
    qx::graniteNoiseBatch(p, r.data());
    for (int i = 0; i < n; ++i) {
      const double x = s.x[i], y = s.y[i], z = s.z[i];
      SCOPED_TRACE(testing::Message()
                   << "point " << i << " (" << x << ", " << y << ", " << z << ") of " << n);
      const Point3 vn = qx::vectorNoise(x, y, z), vt = qx::vectorTurbulence(x, y, z);
      ASSERT_EQ(bits(a[i]), bits(qx::noise(x, y, z))) << "noise " << a[i];
      ASSERT_EQ(bits(b[i]), bits(qx::turbulence(x, y, z))) << "turbulence " << b[i];
      ASSERT_EQ(bits(c[i]), bits(vn.x)) << "vectorNoise.x";
      ASSERT_EQ(bits(d[i]), bits(vn.y)) << "vectorNoise.y";
      ASSERT_EQ(bits(e[i]), bits(vn.z)) << "vectorNoise.z";
      ASSERT_EQ(bits(f[i]), bits(vt.x)) << "vectorTurbulence.x";
      ASSERT_EQ(bits(g[i]), bits(vt.y)) << "vectorTurbulence.y";
      ASSERT_EQ(bits(h[i]), bits(vt.z)) << "vectorTurbulence.z";
      ASSERT_EQ(bits(w[i]), bits(qx::foldedNoise(x, y, z))) << "foldedNoise " << w[i];
      ASSERT_EQ(bits(r[i]), bits(qx::graniteNoise(x, y, z))) << "graniteNoise " << r[i];
    }
    for (const std::vector<double> *out : {&a, &b, &c, &d, &e, &f, &g, &h, &w, &r})
      for (int i = n; i <= kNoiseBatch; ++i) ASSERT_EQ((*out)[i], kUntouched) << "wrote past n";
  }

  std::string saved_;
};

TEST_F(NoiseBatch, EveryTargetAnswersAsTheOnePointFunctionsForEverySetAndSize) {
  ASSERT_NE(qx::hashTable(), nullptr);
  const std::vector<Points> sets = pointSets();
  for (SimdTarget target : availableTargets()) {
    SCOPED_TRACE(qx::simdTargetName(target));
    ASSERT_EQ(QXE_SetSimdTarget(qx::simdTargetName(target)), QX_OK);
    ASSERT_STREQ(QXE_SimdTarget(), qx::simdTargetName(target));
    for (const Points &s : sets) {
      SCOPED_TRACE(s.name);
      for (int n = 0; n <= kNoiseBatch; ++n) {
        expectSameAsScalar(s, n);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// The whole grid of the benchmark, in batches as a row is handed over.
TEST_F(NoiseBatch, EveryTargetAnswersAsTheOnePointFunctionsOverTheBenchmarkGrid) {
  constexpr int kSide = 1024;
  const double inv = 4.0 / kSide;
  std::vector<double> x(kSide), y(kSide), z(kSide, 0.5), want(kSide), got(kSide);
  for (SimdTarget target : availableTargets()) {
    SCOPED_TRACE(qx::simdTargetName(target));
    ASSERT_EQ(QXE_SetSimdTarget(qx::simdTargetName(target)), QX_OK);
    for (int j = 0; j < kSide; j += 5) {
      for (int i = 0; i < kSide; ++i) x[i] = i * inv, y[i] = j * inv;
      for (int i = 0; i < kSide; i += kNoiseBatch) {
        const qx::PointBatch p{&x[i], &y[i], &z[i], kNoiseBatch};
        qx::noiseBatch(p, &got[i]);
      }
      for (int i = 0; i < kSide; ++i)
        ASSERT_EQ(bits(got[i]), bits(qx::noise(x[i], y[i], z[i]))) << i << ", " << j;
      for (int i = 0; i < kSide; i += kNoiseBatch) {
        const qx::PointBatch p{&x[i], &y[i], &z[i], kNoiseBatch};
        qx::turbulenceBatch(p, &got[i]);
      }
      for (int i = 0; i < kSide; ++i)
        ASSERT_EQ(bits(got[i]), bits(qx::turbulence(x[i], y[i], z[i]))) << i << ", " << j;
    }
  }
}

// Without a hash table or RTable every answer is the one-point functions'
// constant; a hash table that is not the widened one (built by other means)
// is still the one read.
TEST_F(NoiseBatch, WithoutTablesOrWithAnotherHashTableTheOnePointAnswersStay) {
  const qx::NoiseTables saved = qx::gNoiseTables;
  std::vector<int16_t> reversed(qx::kHashTableSize);
  for (int i = 0; i < qx::kHashTableSize; ++i)
    reversed[i] = qx::hashTable()[qx::kHashTableSize - 1 - i];
  const Points grid = pointSets().front();
  struct Case {
    const char *name;
    const int16_t *hash;
    const double *rtable;
    double noise;
  };
  const Case cases[] = {
      {"no hash table", nullptr, saved.RTable, 0.5},
      {"no RTable", saved.HashTable, nullptr, 0.5},
      {"neither", nullptr, nullptr, 0.5},
      {"another hash table", reversed.data(), saved.RTable, -1.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    qx::gNoiseTables.HashTable = const_cast<int16_t *>(c.hash);
    qx::gNoiseTables.RTable = const_cast<double *>(c.rtable);
    if (c.noise >= 0) {
      EXPECT_EQ(qx::noise(1.5, 2.5, 3.5), c.noise);
    }
    for (SimdTarget target : availableTargets()) {
      SCOPED_TRACE(qx::simdTargetName(target));
      ASSERT_EQ(QXE_SetSimdTarget(qx::simdTargetName(target)), QX_OK);
      for (int n : {1, 5, kNoiseBatch}) expectSameAsScalar(grid, n);
    }
  }
  qx::gNoiseTables = saved;
}

// The choice by name: exact names only, NULL for the best path, and a path
// this CPU lacks refused; a refusal keeps the choice.
TEST_F(NoiseBatch, TheTargetIsChosenByItsExactName) {
  ASSERT_EQ(QXE_SetSimdTarget("scalar"), QX_OK);
  EXPECT_STREQ(QXE_SimdTarget(), "scalar");
  for (const char *unknown : {"", "Scalar", "AVX2", "avx", "sse2", "sse4 ", "avx-512", "neon"}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ(QXE_SetSimdTarget(unknown), QX_ERR_BAD_RANGE);
    EXPECT_STREQ(QXE_SimdTarget(), "scalar");
  }
  for (int i = 0; i < qx::kSimdTargetCount; ++i) {
    const auto target = static_cast<SimdTarget>(i);
    const char *name = qx::simdTargetName(target);
    SCOPED_TRACE(name);
    ASSERT_EQ(QXE_SetSimdTarget("scalar"), QX_OK);
    if (qx::simdTargetAvailable(target)) {
      EXPECT_EQ(QXE_SetSimdTarget(name), QX_OK);
      EXPECT_STREQ(QXE_SimdTarget(), name);
    } else {
      EXPECT_EQ(QXE_SetSimdTarget(name), QXE_ERR_NO_SIMD_TARGET);
      EXPECT_STREQ(QXE_SimdTarget(), "scalar");
    }
  }
  ASSERT_EQ(QXE_SetSimdTarget(nullptr), QX_OK);
  EXPECT_STREQ(QXE_SimdTarget(), qx::simdTargetName(qx::bestSimdTarget()));
  // The best is the highest available; every path below it that the build
  // has is available too on x86-64 CPUs.
  for (int i = static_cast<int>(qx::bestSimdTarget()) + 1; i < qx::kSimdTargetCount; ++i)
    EXPECT_FALSE(qx::simdTargetAvailable(static_cast<SimdTarget>(i)));
  EXPECT_STREQ(QXE_ResultName(QXE_ERR_NO_SIMD_TARGET), "QXE_ERR_NO_SIMD_TARGET");
}

// A CPU without AVX2 (Highway's detection told so): the paths above SSE4 are
// refused and the choice stays; the detection put back, they are there.
TEST_F(NoiseBatch, APathTheCpuLacksIsRefusedAndTheChoiceStays) {
  if (!qx::simdTargetAvailable(SimdTarget::kAvx2)) GTEST_SKIP() << "this CPU has no AVX2";
  ASSERT_EQ(QXE_SetSimdTarget("sse4"), QX_OK);
  hwy::SetSupportedTargetsForTest(HWY_SSE4 | HWY_SSSE3 | HWY_EMU128);
  const int16_t avx2 = QXE_SetSimdTarget("avx2"), avx512 = QXE_SetSimdTarget("avx512");
  const std::string after = QXE_SimdTarget();
  const int16_t scalar = QXE_SetSimdTarget("scalar");
  hwy::SetSupportedTargetsForTest(0);
  EXPECT_EQ(avx2, QXE_ERR_NO_SIMD_TARGET);
  EXPECT_EQ(avx512, QXE_ERR_NO_SIMD_TARGET);
  EXPECT_EQ(after, "sse4");
  EXPECT_EQ(scalar, QX_OK);
  EXPECT_EQ(QXE_SetSimdTarget("avx2"), QX_OK);
}

} // namespace
