#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "calling_context.h"
#include "frame/kinds.h"
#include "frame/texture.h"
#include "qx32100.h"
#include "shading/bump_normal.h"
#include "shading/bump_shaders.h"
#include "shading/cell_noise.h"
#include "shading/cosine_lobes.h"
#include "shading/library_setup.h"
#include "shading/noise.h"
#include "shading/tile_pass.h"

namespace {

using qx::Point3;

// ---- helpers ----------------------------------------------------------------

uint64_t bits(double v) {
  return std::bit_cast<uint64_t>(v);
}

void expectSame(const Point3 &got, const Point3 &expected) {
  EXPECT_EQ(bits(got.x), bits(expected.x)) << got.x << " vs " << expected.x;
  EXPECT_EQ(bits(got.y), bits(expected.y)) << got.y << " vs " << expected.y;
  EXPECT_EQ(bits(got.z), bits(expected.z)) << got.z << " vs " << expected.z;
}

double length(const Point3 &v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

Point3 normalised(const Point3 &v) {
  double l = length(v);
  return {v.x / l, v.y / l, v.z / l};
}

Point3 add(const Point3 &a, const Point3 &b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Point3 scale(double s, const Point3 &v) {
  return {s * v.x, s * v.y, s * v.z};
}

// Points spread over a box, the same on every run.
std::vector<Point3> samplePoints(int n, double lo, double hi, uint64_t seed) {
  std::mt19937_64 gen(seed);
  auto unit = [&] { return static_cast<double>(gen() >> 11) * 0x1p-53; };
  std::vector<Point3> points(n);
  for (Point3 &p : points)
    p = {lo + (hi - lo) * unit(), lo + (hi - lo) * unit(), lo + (hi - lo) * unit()};
  return points;
}

// A shader configuration: bump kind and, for kind 8, its sub-mode.
struct Shading {
  int16_t kind;
  int16_t mode;
};

// Every kind that runs a shader, kind 8 in each of its sub-modes.
const Shading kShaded[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {8, 0},
                           {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {9, 0}};

std::string describe(const Shading &s) {
  return "kind " + std::to_string(s.kind) + " mode " + std::to_string(s.mode);
}

// A texture with the defaults of a new one, shaded in plain (untiled) passes.
class BumpShaders : public testing::Test {
protected:
  static void SetUpTestSuite() { qxtest::ensureLibrary(); }

  void SetUp() override {
    texture = QX_AllocTexture();
    ASSERT_NE(texture, nullptr);
    qx::setTilePass(qxtest::threadTile(), qx::TileFrame{-4.0, -4.0, 0, 0, 100, 100},
                    {0.0, 0.0, 0.0}, qx::TilePlain);
  }
  void TearDown() override { QX_FreeTexture(texture); }

  // The normal that the texture's bump shader leaves for the sample (p, n).
  Point3 shade(const Shading &s, const Point3 &p, const Point3 &n = {0.0, 0.0, 1.0}) {
    texture->bump.kind = s.kind;
    texture->bump.pictureMapping = s.mode;
    texture->sample.texturePoint = p;
    texture->sample.normal = n;
    qx::shadeBump(texture, texture->sample, qxtest::threadContext());
    return texture->sample.normal;
  }

  qx::Texture *texture = nullptr;
};

// ---- dispatch ---------------------------------------------------------------

TEST_F(BumpShaders, TableHasAShaderForTheShadedKinds) {
  for (int16_t kind = 0; kind < qx::kBumpKindCount; ++kind) {
    SCOPED_TRACE(kind);
    EXPECT_STRNE(qx::BumpKindName(kind), "");
    const bool shaded = (kind >= 1 && kind <= 5) || kind == 8 || kind == 9;
    EXPECT_EQ(qx::bumpShader(kind) != nullptr, shaded);
    // The kinds' table, which says what each kind reads, agrees.
    EXPECT_EQ(qx::bumpKindRow(kind).making == qx::BumpMaking::kShader, shaded);
  }
  for (int kind : {-1, 12, INT16_MIN, INT16_MAX})
    EXPECT_EQ(qx::bumpShader(static_cast<int16_t>(kind)), nullptr) << kind;
}

TEST_F(BumpShaders, KindsWithoutAShaderLeaveTheNormalAsItIs) {
  const Point3 n{0.3, -0.2, 2.0}; // not of unit length: not even normalised
  for (int kind : {0, 6, 7, 10, 11, 12, 100, -1, INT16_MIN, INT16_MAX}) {
    SCOPED_TRACE(kind);
    expectSame(shade({static_cast<int16_t>(kind), 0}, {0.3, 0.7, 1.2}, n), n);
  }
}

TEST_F(BumpShaders, CellReliefOutsideItsSubModesLeavesTheNormalAsItIs) {
  const Point3 n{0.3, -0.2, 2.0};
  texture->bump.turbulence = 0.5;
  for (int mode : {6, 7, 100, -1, INT16_MIN, INT16_MAX}) {
    SCOPED_TRACE(mode);
    expectSame(shade({8, static_cast<int16_t>(mode)}, {0.3, 0.7, 1.2}, n), n);
  }
}

// ---- properties of every shader ---------------------------------------------

TEST_F(BumpShaders, EveryShaderLeavesAUnitNormal) {
  const std::vector<Point3> points = samplePoints(200, -6.0, 6.0, 1);
  for (const Shading &s : kShaded) {
    SCOPED_TRACE(describe(s));
    for (double turbulence : {0.0, 0.7}) {
      texture->bump.turbulence = turbulence;
      for (const Point3 &p : points) {
        Point3 n = shade(s, p, {0.1, -0.3, 0.8});
        ASSERT_NEAR(length(n), 1.0, 1e-12) << p.x << " " << p.y << " " << p.z;
      }
    }
  }
}

TEST_F(BumpShaders, ZeroAmplitudeOnlyRenormalisesTheNormal) {
  const Point3 n{0.3, -0.2, 0.9};
  texture->bump.amplitude = 0.0;
  texture->bump.turbulence = 0.4;
  for (const Shading &s : kShaded) {
    SCOPED_TRACE(describe(s));
    for (const Point3 &p : samplePoints(20, -6.0, 6.0, 2))
      expectSame(shade(s, p, n), normalised(n));
  }
}

// A perturbed normal of no length has no direction: the caller's stays.
TEST_F(BumpShaders, ANormalOfNoLengthIsLeftAsTheCallerSetIt) {
  texture->bump.amplitude = 0.0;
  for (const Shading &s : kShaded) {
    SCOPED_TRACE(describe(s));
    expectSame(shade(s, {0.3, -1.2, 2.5}, {0.0, 0.0, 0.0}), {0.0, 0.0, 0.0});
  }
  // Bumps cancelling the caller's normal exactly.
  texture->bump.amplitude = 1.0;
  for (const Point3 &p : samplePoints(10, -6.0, 6.0, 12)) {
    const Point3 n = scale(-1.0, qx::vectorNoise(p.x, p.y, p.z));
    expectSame(shade({4, 0}, p, n), n);
  }
}

// The same sample gives the same bytes whatever was shaded before it, and on
// other threads shading at the same time.
TEST_F(BumpShaders, ResultsDependOnlyOnTheSample) {
  const std::vector<Point3> points = samplePoints(60, -6.0, 6.0, 3);
  const Point3 n{0.1, 0.2, 0.9};
  texture->bump.turbulence = 0.3;
  std::vector<Point3> first;
  for (const Shading &s : kShaded)
    for (const Point3 &p : points) first.push_back(shade(s, p, n));

  auto replay = [&](qx::Texture *t, bool reversed, std::vector<Point3> &out) {
    out.assign(first.size(), {});
    const size_t count = std::size(kShaded) * points.size();
    for (size_t j = 0; j < count; ++j) {
      const size_t i = reversed ? count - 1 - j : j;
      const Shading &s = kShaded[i / points.size()];
      t->bump.kind = s.kind;
      t->bump.pictureMapping = s.mode;
      t->sample.texturePoint = points[i % points.size()];
      t->sample.normal = n;
      qx::shadeBump(t, t->sample, qxtest::threadContext());
      out[i] = t->sample.normal;
    }
  };

  std::vector<Point3> again;
  replay(texture, true, again);
  for (size_t i = 0; i < first.size(); ++i) expectSame(again[i], first[i]);

  constexpr int kThreads = 4;
  qx::Texture *textures[kThreads];
  std::vector<Point3> results[kThreads];
  for (qx::Texture *&t : textures) {
    t = QX_AllocTexture();
    ASSERT_NE(t, nullptr);
    t->bump.turbulence = 0.3;
  }
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k)
    threads.emplace_back([&, k] { replay(textures[k], k % 2 == 1, results[k]); });
  for (std::thread &t : threads) t.join();
  for (int k = 0; k < kThreads; ++k) {
    SCOPED_TRACE(k);
    for (size_t i = 0; i < first.size(); ++i) expectSame(results[k][i], first[i]);
    QX_FreeTexture(textures[k]);
  }
}

// With the tiling passes run as the lighting runs them (2, 1, 5, then 6, the
// normal reset before each), the first column shows the plain sample and the
// last column of the first row the sample shifted one window in x.
TEST_F(BumpShaders, TilingPassesFadeIntoTheShiftedSample) {
  const int16_t width = 50, height = 40;
  const double originX = -5.0, originY = -4.0;
  const Point3 n0{0.1, 0.2, 0.9};
  texture->bump.turbulence = 0.3;
  auto tiled = [&](const Shading &s, const Point3 &p, int16_t column, int16_t row) {
    const qx::TileFrame frame{originX, originY, column, row, width, height};
    for (int16_t pass : {qx::TileShiftX, qx::TileShiftY, qx::TileShiftXY, qx::TileBlend})
      shade(s, qx::setTilePass(qxtest::threadTile(), frame, p, pass), n0);
    Point3 n = texture->sample.normal;
    qx::setTilePass(qxtest::threadTile(), frame, p, qx::TilePlain);
    return n;
  };
  for (const Shading &s : kShaded) {
    SCOPED_TRACE(describe(s));
    for (const Point3 &p : samplePoints(10, -4.0, 4.0, 4)) {
      expectSame(tiled(s, p, 0, 0), shade(s, p, n0));
      expectSame(tiled(s, p, width - 1, 0), shade(s, {p.x + 2.0 * originX, p.y, p.z}, n0));
      expectSame(tiled(s, p, 0, height - 1), shade(s, {p.x, p.y + 2.0 * originY, p.z}, n0));
    }
  }
}

// Doubles from outside input may be anything: shading stays defined (the
// sanitizer build checks every conversion and index), and a NaN in any
// parameter or coordinate never reaches the normal.
TEST_F(BumpShaders, HostileValuesStayDefined) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {nan, inf, -inf, 1e300, -1e300, 4e9, -4e9};
  const Point3 n{0.0, 0.6, 0.8};
  const qx::BumpLayer defaults = texture->bump;
  enum Field { Amplitude, Frequency, Phase, Turbulence, X, Y, Z, NormalX, Fields };
  for (const Shading &s : kShaded) {
    SCOPED_TRACE(describe(s));
    for (int field = 0; field < Fields; ++field) {
      for (double v : values) {
        SCOPED_TRACE(testing::Message() << "field " << field << " value " << v);
        texture->bump = defaults;
        Point3 p{0.3, -1.7, 2.2}, normal = n;
        switch (field) {
        case Amplitude:
          texture->bump.amplitude = v;
          break;
        case Frequency:
          texture->bump.frequency = v;
          break;
        case Phase:
          texture->bump.phase = v;
          break;
        case Turbulence:
          texture->bump.turbulence = v;
          break;
        case X:
          p.x = v;
          break;
        case Y:
          p.y = v;
          break;
        case Z:
          p.z = v;
          break;
        case NormalX:
          normal.x = v;
          break;
        }
        Point3 got = shade(s, p, normal);
        if (std::isnan(v) && field != NormalX) {
          EXPECT_FALSE(std::isnan(got.x) || std::isnan(got.y) || std::isnan(got.z))
              << got.x << " " << got.y << " " << got.z;
        }
      }
    }
  }
}

// ---- the height gradient -----------------------------------------------------

TEST_F(BumpShaders, HeightGradientOfALevelFieldPointsStraightUp) {
  for (double level : {0.0, 1.0, -3.25, 0.96875, 2.0}) {
    for (double amplitude : {0.5, 1.0, -2.0, 0.0, 1e-3}) {
      SCOPED_TRACE(testing::Message() << level << " " << amplitude);
      auto flat = [level](const Point3 &) { return level; };
      expectSame(qx::heightGradient(flat, {0.3, -7.0, 2.0}, 0.05, amplitude),
                 scale(amplitude, {0.0, 0.0, 1.0})); // A x 0 keeps the sign of A
    }
  }
}

// On a plane h = a x + b y + c z the slopes are -(1.5 a + 0.5 b) step and
// -(0.5 a + 1.5 b) step, read at the point, one step along x, one along y and
// one along both, z kept.
TEST_F(BumpShaders, HeightGradientReadsTheSlopeOfThePlane) {
  const Point3 p{1.25, -0.5, 3.0};
  const double step = 0.1, amplitude = 2.0;
  std::vector<Point3> seen;
  auto plane = [&](const Point3 &q) {
    seen.push_back(q);
    return 2.0 * q.x - 1.0 * q.y + 5.0 * q.z;
  };
  Point3 v = qx::heightGradient(plane, p, step, amplitude);

  ASSERT_EQ(seen.size(), 4u);
  const Point3 expectedPoints[] = {
      p, {p.x + step, p.y, p.z}, {p.x, p.y + step, p.z}, {p.x + step, p.y + step, p.z}};
  for (int i = 0; i < 4; ++i) expectSame(seen[i], expectedPoints[i]);

  const double gx = -(1.5 * 2.0 + 0.5 * -1.0) * step, gy = -(0.5 * 2.0 + 1.5 * -1.0) * step;
  const double l = std::sqrt(gx * gx + gy * gy + 1.0 / 9.0);
  EXPECT_NEAR(v.x, amplitude * gx / l, 1e-12);
  EXPECT_NEAR(v.y, amplitude * gy / l, 1e-12);
  EXPECT_NEAR(v.z, amplitude / 3.0 / l, 1e-12);
}

// Kinds 3, 5 and 9 add the height gradient of their own height field and step.
TEST_F(BumpShaders, HeightKindsUseTheirFieldAndStep) {
  auto wrinkles = [](const Point3 &q) {
    double h = 0.0;
    for (double f : {1.0, 2.0, 4.0})
      h += qx::triangleWave((0.5 - qx::noise(f * q.x, f * q.y, f * q.z)) / f);
    return h;
  };
  auto dents = [](const Point3 &q) {
    double n = qx::noise(q.x, q.y, q.z);
    return 1.0 - n * n * n;
  };
  auto lobes = [](const Point3 &q) {
    qx::Lobes l = qx::cosineLobes(q.x, q.y, 0.7, 0.8);
    return l.a + l.b;
  };
  const Point3 n{0.2, -0.1, 0.95};
  texture->bump.amplitude = 0.8;
  for (const Point3 &p : samplePoints(30, -5.0, 5.0, 5)) {
    SCOPED_TRACE(testing::Message() << p.x << " " << p.y << " " << p.z);
    expectSame(shade({3, 0}, p, n), normalised(add(n, qx::heightGradient(wrinkles, p, 0.05, 0.8))));
    expectSame(shade({5, 0}, p, n), normalised(add(n, qx::heightGradient(dents, p, 0.05, 0.8))));
    expectSame(shade({9, 0}, p, n), normalised(add(n, qx::heightGradient(lobes, p, 0.1, 0.8))));
  }
}

// The lobes lie in the x-y plane: the relief does not change along z.
TEST_F(BumpShaders, LobeReliefIsTheSameAtEveryHeight) {
  for (const Point3 &p : samplePoints(30, -5.0, 5.0, 6))
    expectSame(shade({9, 0}, p), shade({9, 0}, {p.x, p.y, -p.z + 7.5}));
}

// ---- Waves, Ripples, Bumps ---------------------------------------------------

// The ten waves written out: for each centre Q with factor f (1 for Ripples),
// N += sineWave(r F f + P) A / f / r 0.1 (p - Q).
Point3 wavesReference(bool factors, const qx::BumpLayer &bump, const Point3 &p, Point3 n) {
  for (int k = 0; k < qx::kWaveCount; ++k) {
    const Point3 q = qx::waveCenters()[k];
    const Point3 d{p.x - q.x, p.y - q.y, p.z - q.z};
    if (d.x == 0.0 && d.y == 0.0 && d.z == 0.0) continue; // its wave adds nothing
    const double r = length(d);
    const double g =
        factors ? qx::sineWave(r * bump.frequency * qx::waveFrequencies()[k] + bump.phase) *
                      bump.amplitude / qx::waveFrequencies()[k] / r * 0.1
                : qx::sineWave(r * bump.frequency + bump.phase) * bump.amplitude / r * 0.1;
    n = add(n, scale(g, d));
  }
  return normalised(n);
}

TEST_F(BumpShaders, WavesAndRipplesSumTheTenCentresAndSkipTheOneTheSampleIsOn) {
  std::vector<Point3> points(qx::waveCenters(), qx::waveCenters() + qx::kWaveCount);
  for (const Point3 &p : samplePoints(10, -3.0, 3.0, 7)) points.push_back(p);
  const Point3 n{0.0, 0.0, 1.0};
  const struct {
    double amplitude, frequency, phase;
  } settings[] = {{0.5, 2.0, 0.0}, {1.3, 3.7, 0.4}, {-0.8, 0.5, -1.25}};
  for (const auto &set : settings) {
    texture->bump.amplitude = set.amplitude;
    texture->bump.frequency = set.frequency;
    texture->bump.phase = set.phase;
    for (size_t i = 0; i < points.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "point " << i << " amplitude " << set.amplitude);
      expectSame(shade({1, 0}, points[i], n), wavesReference(true, texture->bump, points[i], n));
      expectSame(shade({2, 0}, points[i], n), wavesReference(false, texture->bump, points[i], n));
    }
  }
}

TEST_F(BumpShaders, BumpsAtALatticePointAddHalfTheCornersRandomValues) {
  texture->bump.amplitude = 1.0;
  const Point3 n{0.0, 0.0, 1.0};
  for (const Point3 &p : {Point3{3, -2, 5}, Point3{0, 0, 0}, Point3{-7, 11, -1}}) {
    const int h =
        qx::latticeHash(static_cast<int32_t>(p.x + 10000), static_cast<int32_t>(p.y + 10000),
                        static_cast<int32_t>(p.z + 10000)) &
        255;
    const double *r = qx::rTable() + h;
    expectSame(shade({4, 0}, p, n), normalised(add(n, {0.5 * r[0], 0.5 * r[4], 0.5 * r[8]})));
  }
}

// ---- the cellular relief -----------------------------------------------------

// Unit directions from the two nearest feature points toward the sample.
struct Directions {
  Point3 u1, u2;
  double f1, f2;
};

Directions directions(int slot, const Point3 &p) {
  qx::CellDistances c =
      qx::cellNoise(qxtest::threadCells(), qxtest::threadRandom(), slot, p.x, p.y, p.z);
  return {normalised(scale(-1.0, c.nearest)), normalised(scale(-1.0, c.second)), c.f1, c.f2};
}

// Each sub-mode's perturbation for amplitude a, written out.
Point3 cellReference(int mode, const Point3 &p, double a) {
  Point3 sum{0.0, 0.0, 0.0};
  const bool summed = mode % 2 == 1;
  const int octaves = summed ? 3 : 1;
  for (int i = 0; i < octaves; ++i) {
    const Directions d = directions(i, scale(std::ldexp(1.0, i), p));
    const double half = summed ? std::ldexp(1.0, -(i + 1)) : 1.0;
    const double walls = 10.0 * (d.f2 - d.f1) + 0.5;
    const double divisor = (2 * i + 1) * std::ldexp(1.0, i);
    switch (mode) {
    case 0:
    case 1:
      sum = add(sum, scale(half, d.u1));
      break;
    case 2:
      return {a * d.u1.x / walls, a * d.u1.y / walls, a * d.u1.z / walls};
    case 3:
      sum =
          add(sum, {d.u1.x / walls / divisor, d.u1.y / walls / divisor, d.u1.z / walls / divisor});
      break;
    case 4:
    case 5:
      sum = add(sum, scale(half, add(d.u2, scale(-1.0, d.u1))));
      break;
    }
  }
  return scale(mode >= 4 ? a * 0.33 : a, sum);
}

TEST_F(BumpShaders, CellReliefSubModesFollowTheTwoNearestFeaturePoints) {
  const Point3 n{0.1, 0.2, 0.9};
  texture->bump.amplitude = 0.7;
  for (int16_t mode = 0; mode < 6; ++mode) {
    SCOPED_TRACE(mode);
    for (const Point3 &p : samplePoints(30, -6.0, 6.0, 8))
      expectSame(shade({8, mode}, p, n), normalised(add(n, cellReference(mode, p, 0.7))));
  }
}

TEST_F(BumpShaders, CellReliefTurbulenceDisplacesTheSampleOnlyWhenPositive) {
  const Point3 n{0.1, 0.2, 0.9};
  for (int16_t mode = 0; mode < 6; ++mode) {
    SCOPED_TRACE(mode);
    for (const Point3 &p : samplePoints(10, -6.0, 6.0, 9)) {
      texture->bump.turbulence = 0.0;
      const Point3 plain = shade({8, mode}, p, n);
      texture->bump.turbulence = -1.0;
      expectSame(shade({8, mode}, p, n), plain);
      texture->bump.turbulence = 0.6;
      const Point3 moved = add(p, scale(0.6, qx::vectorTurbulence(p.x, p.y, p.z)));
      const Point3 displaced = shade({8, mode}, p, n);
      texture->bump.turbulence = 0.0;
      expectSame(displaced, shade({8, mode}, moved, n));
    }
  }
}

// Just beside a feature point the cones tilt the normal straight away from
// it; exactly on it there is no direction, and the normal is only
// renormalised.
TEST_F(BumpShaders, CellConesTiltAwayFromTheFeaturePoint) {
  texture->bump.amplitude = 1.0;
  const double h = std::sqrt(0.5);
  for (const Point3 &c : samplePoints(10, -6.0, 6.0, 10)) {
    const Point3 q = qx::cellPoint(qxtest::threadRandom(), c.x, c.y, c.z).point;
    SCOPED_TRACE(testing::Message() << q.x << " " << q.y << " " << q.z);
    Point3 got = shade({8, 0}, {q.x + 1e-3, q.y, q.z});
    EXPECT_NEAR(got.x, h, 1e-15);
    EXPECT_EQ(got.y, 0.0);
    EXPECT_NEAR(got.z, h, 1e-15);
    got = shade({8, 0}, {q.x, q.y - 1e-3, q.z});
    EXPECT_EQ(got.x, 0.0);
    EXPECT_NEAR(got.y, -h, 1e-15);
    EXPECT_NEAR(got.z, h, 1e-15);
    for (int16_t mode : {0, 2}) expectSame(shade({8, mode}, q, {0.0, 0.0, 2.0}), {0.0, 0.0, 1.0});
  }
}

} // namespace
