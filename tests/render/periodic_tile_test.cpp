// The periodic tile: for every family of kinds it covers, the colour at a
// point and one picture period away agree (the lattice wraps), and the
// picture keeps the same contrast in its corners as in its centre (no
// blend); kinds without a period fall back to the blend; the setting is not
// stored.

#include "render/periodic_tile.h"

#include "memory_balance.h"
#include "render/pixmap.h"
#include "render/prepare.h"
#include "shading/lattice_period.h"

#include "qx32100.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace qx {
namespace {

constexpr double kByte = 1.0 / 255.0;

struct Family {
  const char *name;
  int16_t colorKind; // the one colour layer's kind; kColorNone: a plain layer under a bump
  int16_t bumpKind;
  Point3 rotation;
  double scale;
  int16_t washType, variation;
  double turbulence, variance, contrast;
  // How far the colours one period apart may lie: a byte step, or for the
  // table sines of Marble's streaks one step of the table (sin 2 pi / 1000).
  double tolerance = kByte;
};

const Family kFamilies[] = {
    {"clouds", kColorClouds, kBumpNone, {0, 0, 0}, 0.5, 0, 0, 0.6, 0.4, 0},
    {"spots", kColorSpots, kBumpNone, {0, 0, 0}, 0.5, 0, 0, 0, 0, 0},
    {"marble tilted",
     kColorMarble,
     kBumpNone,
     {0, 30, 15},
     1.0,
     0,
     kMarbleWhispySplotches,
     1.0,
     0.3,
     0,
     0.0063},
    {"agate tilted", kColorAgate, kBumpNone, {20, 10, 0}, 0.5, 0, 0, 0, 0.3, 0},
    {"granite", kColorGranite, kBumpNone, {0, 0, 0}, 2.0, 0, 0, 0, 0, 0},
    {"ridged", kColorRidgedMultifractal, kBumpNone, {0, 0, 0}, 1.0, 0, 0, 1.0, 0, 0.4},
    {"powered noise", kColorPoweredNoise, kBumpNone, {0, 0, 0}, 0.5, 0, 0, 0.5, 0, 0.2},
    {"vector noise", kColorVectorNoise, kBumpNone, {0, 0, 0}, 0.5, 0, 0, 0, 0, 0},
    {"checkers", kColorCheckers, kBumpNone, {0, 0, 0}, 0.3, 0, 0, 0.2, 0.3, 0.5},
    {"checkers tilted", kColorCheckers, kBumpNone, {10, 0, 35}, 0.3, 0, 0, 0, 0, 1.0},
    {"cellular edges", kColorCellular, kBumpNone, {0, 0, 0}, 0.4, 2, 0, 0, 0, 0},
    {"cellular octaves tilted", kColorCellular, kBumpNone, {0, 25, 40}, 0.6, 3, 0, 0.2, 0, 0},
    {"wrinkles", kColorNone, kBumpWrinkles, {0, 0, 0}, 0.5, 0, 0, 0, 0, 0},
    {"bumps tilted", kColorNone, kBumpBumps, {15, 0, 30}, 0.5, 0, 0, 0, 0, 0},
    {"dents", kColorNone, kBumpDents, {0, 0, 0}, 0.5, 0, 0, 0, 0, 0},
    {"cellular bump", kColorNone, kBumpCellular, {0, 0, 0}, 0.5, 0, 0, 0, 0, 0},
};

void PrintTo(const Family &f, std::ostream *os) {
  *os << f.name;
}

// Sums of a grey level for its standard deviation.
struct Sums {
  double n = 0.0, sum = 0.0, squares = 0.0;
  void add(double g) { n += 1.0, sum += g, squares += g * g; }
  double deviation() const { return std::sqrt(squares / n - (sum / n) * (sum / n)); }
};

class PeriodicTile : public MemoryBalance, public testing::WithParamInterface<Family> {
protected:
  void SetUp() override {
    MemoryBalance::SetUp();
    texture_ = QX_AllocTexture();
    ASSERT_NE(texture_, nullptr);
    const Family &f = GetParam();
    ColorLayer *layer = GetLayer(texture_, 0);
    for (Light &l : texture_->lights) l.state = kLightOff;
    if (f.colorKind != kColorNone) {
      layer->kind = f.colorKind;
      layer->rotation = f.rotation;
      layer->scale = {f.scale, f.scale, f.scale};
      layer->washType = f.washType;
      layer->variation = f.variation;
      layer->turbulence = f.turbulence;
      layer->variance = f.variance;
      layer->contrast = f.contrast;
    } else {
      // A flat grey lit by one light: the bump's normal is all there is to see.
      layer->kind = kColorSolid;
      layer->foreColor = {0.6, 0.6, 0.6, 1.0};
      BumpLayer &bump = texture_->bump;
      bump.kind = f.bumpKind;
      bump.rotation = f.rotation;
      bump.scale = {f.scale, f.scale, f.scale};
      bump.amplitude = 0.5;
      texture_->lights[0].state = kLightOn;
    }
    ASSERT_EQ(QXE_SetPeriodicTile(texture_, 1), QX_OK);
  }
  void TearDown() override {
    QX_RenderCleanup(texture_);
    QX_FreeTexture(texture_);
    if (map_) QX_FreePixMap(map_);
    MemoryBalance::TearDown();
  }
  // Prepares for a width x height picture.
  void prepare(int16_t width, int16_t height) {
    if (map_) QX_FreePixMap(map_);
    map_ = QX_AllocPixMap(width, height);
    ASSERT_NE(map_, nullptr);
    QX_RenderPrepare(texture_, map_);
  }
  QX_Rgba at(double x, double y) {
    QX_Rgba c{0, 0, 0, 1};
    EXPECT_EQ(QX_GetTextureColor(texture_, x, y, 0.0, 0, 0, 1, 0.5, 0.5, &c), 0);
    return c;
  }
  // Adds the grey level's sums over the square where the picture's corners
  // meet in a 2 x 2 view (its four corner quarters put together) and over
  // the square in its middle, each half the picture's side.
  void addSquares(Sums &corner, Sums &centre) const {
    const int side = map_->width, half = side / 2, quarter = side / 4;
    for (int y = 0; y < half; ++y)
      for (int x = 0; x < half; ++x) {
        corner.add(grey((x + side - quarter) % side, (y + side - quarter) % side));
        centre.add(grey(x + quarter, y + quarter));
      }
  }
  double grey(int x, int y) const {
    const unsigned char *p = pixelAddress(map_, static_cast<int16_t>(x), static_cast<int16_t>(y));
    return (p[0] + p[1] + p[2]) / 3.0;
  }
  const char *name() const { return GetParam().name; }

  Texture *texture_ = nullptr;
  PixMap *map_ = nullptr;
};

TEST_P(PeriodicTile, TheColourOnePeriodAwayIsTheSame) {
  prepare(96, 64);
  // The picture spans 8 world units across its shorter side.
  const double px = 8.0 * 96 / 64, py = 8.0;
  QXE_TilePeriod period{};
  const int16_t layer = GetParam().colorKind != kColorNone ? 0 : -1;
  ASSERT_EQ(QXE_GetTilePeriod(texture_, layer, 96, 64, &period), QX_OK);
  ASSERT_EQ(period.mode, QXE_TILE_PERIODIC) << name();
  const double points[][2] = {{-5.1, -3.3}, {-0.37, 1.21}, {2.9, -0.8}, {4.3, 3.7}};
  for (const auto &p : points) {
    const QX_Rgba c = at(p[0], p[1]);
    const QX_Rgba moved[] = {at(p[0] + px, p[1]), at(p[0], p[1] - py), at(p[0] - px, p[1] + py)};
    for (const QX_Rgba &m : moved) {
      const double tolerance = GetParam().tolerance;
      EXPECT_NEAR(m.r, c.r, tolerance) << name() << " at " << p[0] << ", " << p[1];
      EXPECT_NEAR(m.g, c.g, tolerance) << name() << " at " << p[0] << ", " << p[1];
      EXPECT_NEAR(m.b, c.b, tolerance) << name() << " at " << p[0] << ", " << p[1];
    }
  }
}

// A blended tile loses contrast toward its centre; a periodic one keeps it
// everywhere: the contrast where the corners meet against the centre's,
// pooled over a few placements of the pattern so that the figure measures
// the tiling rather than the pattern.
TEST_P(PeriodicTile, TheCentreKeepsTheContrastOfTheCorners) {
  const bool colour = GetParam().colorKind != kColorNone;
  ColorLayer *layer = GetLayer(texture_, 0);
  Point3 &scale = colour ? layer->scale : texture_->bump.scale;
  Point3 &translate = colour ? layer->translate : texture_->bump.translate;
  scale = {scale.x / 2, scale.y / 2, scale.z / 2};
  auto contrast = [&](double *ratio) {
    Sums corner, centre;
    for (int k = 0; k < 10; ++k) {
      translate = {0.37 * k, 1.13 * k, 0.71 * k};
      prepare(128, 128);
      ASSERT_EQ(QX_DrawTexture(texture_, map_, 1, 0, nullptr), 0);
      addSquares(corner, centre);
    }
    ASSERT_GT(centre.deviation(), 1.0) << name() << ": the picture has no contrast to keep";
    *ratio = centre.deviation() / corner.deviation();
  };
  double ratio = 0.0;
  contrast(&ratio);
  EXPECT_GE(ratio, 0.95) << name() << ": centre against corners";
  EXPECT_GE(1.0 / ratio, 0.95) << name() << ": corners against centre";
  if (GetParam().colorKind == kColorClouds) {
    // The same figure finds the blend's loss.
    ASSERT_EQ(QXE_SetPeriodicTile(texture_, 0), QX_OK);
    layer->tiling = 1.0;
    contrast(&ratio);
    EXPECT_LT(ratio, 0.8) << "blended";
  }
}

// Every SIMD path draws the periodic tile in the very bytes of the scalar
// path: the kernels reduce the corners as the one-point code does.
TEST_P(PeriodicTile, EverySimdPathDrawsTheScalarBytes) {
  const std::string saved = QXE_SimdTarget();
  auto draw = [&](const char *target, std::vector<unsigned char> *bytes) {
    if (QXE_SetSimdTarget(target) != QX_OK) return false;
    prepare(72, 40);
    EXPECT_EQ(QX_DrawTexture(texture_, map_, 1, 0, nullptr), 0);
    bytes->clear();
    for (int y = 0; y < map_->height; ++y)
      for (int x = 0; x < map_->width; ++x) {
        const unsigned char *p =
            pixelAddress(map_, static_cast<int16_t>(x), static_cast<int16_t>(y));
        bytes->insert(bytes->end(), p, p + 3);
      }
    return true;
  };
  std::vector<unsigned char> scalar, other;
  ASSERT_TRUE(draw("scalar", &scalar));
  for (const char *target : {"sse4", "avx2", "avx512"}) {
    if (draw(target, &other)) {
      EXPECT_TRUE(other == scalar) << name() << " on " << target;
    }
  }
  EXPECT_EQ(QXE_SetSimdTarget(saved.c_str()), QX_OK);
}

INSTANTIATE_TEST_SUITE_P(Families, PeriodicTile, testing::ValuesIn(kFamilies),
                         [](const testing::TestParamInfo<Family> &info) {
                           std::string n = info.param.name;
                           for (char &c : n)
                             if (c == ' ') c = '_';
                           return n;
                         });

class PeriodicFallback : public MemoryBalance {
protected:
  void SetUp() override {
    MemoryBalance::SetUp();
    texture_ = QX_AllocTexture();
    ASSERT_NE(texture_, nullptr);
  }
  void TearDown() override {
    QX_FreeTexture(texture_);
    MemoryBalance::TearDown();
  }
  int16_t mode(int16_t layer) {
    QXE_TilePeriod period{};
    EXPECT_EQ(QXE_GetTilePeriod(texture_, layer, 64, 64, &period), QX_OK);
    return period.mode;
  }
  Texture *texture_ = nullptr;
};

TEST_F(PeriodicFallback, KindsWithoutAPeriodBlendAndTheStoredTilingDecidesWithoutTheSetting) {
  ColorLayer *layer = GetLayer(texture_, 0);
  const int16_t fallBack[] = {kColorWood,         kColorGradientWash,   kColorImageMap,
                              kColorSquaredSines, kColorSphericalRings, kColorCosineLobes};
  ASSERT_EQ(QXE_SetPeriodicTile(texture_, 1), QX_OK);
  EXPECT_EQ(QXE_GetPeriodicTile(texture_), 1);
  for (int16_t kind : fallBack) {
    layer->kind = kind;
    EXPECT_EQ(mode(0), QXE_TILE_BLEND) << "kind " << kind;
  }
  const int16_t bumpFallBack[] = {kBumpWaves, kBumpRipples, kBumpMap, kBumpCosineLobes};
  for (int16_t kind : bumpFallBack) {
    texture_->bump.kind = kind;
    EXPECT_EQ(mode(-1), QXE_TILE_BLEND) << "bump kind " << kind;
  }
  layer->kind = kColorMarble;
  EXPECT_EQ(mode(0), QXE_TILE_PERIODIC);
  // A bevelled geometry falls back as a whole.
  texture_->geometryType = 1;
  EXPECT_EQ(mode(0), QXE_TILE_BLEND);
  texture_->geometryType = 0;
  ASSERT_EQ(QXE_SetPeriodicTile(texture_, 0), QX_OK);
  EXPECT_EQ(mode(0), QXE_TILE_NONE);
  layer->tiling = 1.0;
  EXPECT_EQ(mode(0), QXE_TILE_BLEND);
  EXPECT_EQ(QXE_GetTilePeriod(texture_, 5, 64, 64, nullptr), QX_ERR_NO_TEXTURE);
  QXE_TilePeriod period{};
  EXPECT_EQ(QXE_GetTilePeriod(texture_, 5, 64, 64, &period), QX_ERR_BAD_RANGE);
  EXPECT_EQ(QXE_GetTilePeriod(texture_, 0, 0, 64, &period), QX_ERR_BAD_RANGE);
}

TEST_F(PeriodicFallback, ThePeriodIsRoundedToWholeLatticeVectors) {
  ColorLayer *layer = GetLayer(texture_, 0);
  layer->kind = kColorMarble;
  layer->rotation = {0, 30, 15};
  ASSERT_EQ(QXE_SetPeriodicTile(texture_, 1), QX_OK);
  QXE_TilePeriod p{};
  ASSERT_EQ(QXE_GetTilePeriod(texture_, 0, 100, 50, &p), QX_OK);
  ASSERT_EQ(p.mode, QXE_TILE_PERIODIC);
  for (int v = 0; v < 2; ++v)
    for (int k = 0; k < 3; ++k)
      EXPECT_LE(std::fabs(p.exact[v][k] - p.rounded[v][k]), 0.5) << v << ", " << k;
  // The picture is twice as wide as high: 16 by 8 world units.
  EXPECT_NEAR(std::hypot(p.exact[0][0], p.exact[0][1], p.exact[0][2]), 16.0, 1e-9);
  EXPECT_NEAR(std::hypot(p.exact[1][0], p.exact[1][1], p.exact[1][2]), 8.0, 1e-9);
  layer->kind = kColorCheckers;
  ASSERT_EQ(QXE_GetTilePeriod(texture_, 0, 100, 50, &p), QX_OK);
  for (int v = 0; v < 2; ++v)
    EXPECT_EQ((p.rounded[v][0] + p.rounded[v][1] + p.rounded[v][2]) % 2, 0) << v;
  layer->kind = kColorAgate;
  ASSERT_EQ(QXE_GetTilePeriod(texture_, 0, 100, 50, &p), QX_OK);
  for (int v = 0; v < 2; ++v) EXPECT_EQ(p.rounded[v][2] % 10, 0) << v;
}

// Transforms no picture period can be rounded for (periods beyond the
// lattice's reach, not numbers) fall back to the blend; tiny ones become one
// cell; none of them breaks the drawing.
TEST_F(PeriodicFallback, HostileTransformsFallBackOrDrawWithoutFault) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  const double scales[] = {0.0, 1e-300, 1e-7, 1e300, -3.0, inf, nan};
  ASSERT_EQ(QXE_SetPeriodicTile(texture_, 1), QX_OK);
  ColorLayer *layer = GetLayer(texture_, 0);
  layer->kind = kColorMarble;
  texture_->bump.kind = kBumpWrinkles;
  PixMap *map = QX_AllocPixMap(24, 16);
  ASSERT_NE(map, nullptr);
  for (double scale : scales) {
    for (const Point3 rotation : {Point3{0, 0, 0}, Point3{nan, 30, inf}}) {
      layer->scale = {scale, scale, scale};
      layer->rotation = rotation;
      texture_->bump.scale = {scale, 1.0, scale};
      QXE_TilePeriod period{};
      ASSERT_EQ(QXE_GetTilePeriod(texture_, 0, 24, 16, &period), QX_OK);
      const bool finite = std::isfinite(scale) && scale != 0.0 && std::isfinite(rotation.x);
      if (!finite || std::fabs(scale) < 1e-6) {
        EXPECT_EQ(period.mode, QXE_TILE_BLEND) << scale;
      } else if (std::fabs(scale) > 1.0) {
        EXPECT_EQ(period.mode, QXE_TILE_PERIODIC) << scale;
      }
      QX_RenderPrepare(texture_, map);
      EXPECT_EQ(QX_DrawTexture(texture_, map, 1, 0, nullptr), 0) << scale;
    }
  }
  QX_RenderCleanup(texture_);
  QX_FreePixMap(map);
}

// The reduction answers one representative per coset: corners a lattice
// vector apart reduce alike, and stepping from a representative gives the
// representative of the neighbouring corner.
TEST(LatticePeriod, CornersALatticeVectorApartReduceAlike) {
  const int32_t cases[][2][3] = {
      {{12, 0, 0}, {0, 8, 0}}, {{7, 3, -4}, {-2, 9, 5}}, {{0, 6, 4}, {0, 3, -2}},
      {{1, 1, 0}, {0, 0, 1}},  {{0, 0, 5}, {3, 0, 0}},
  };
  for (const auto &c : cases) {
    LatticeBasis b;
    ASSERT_TRUE(makeLatticeBasis(c[0], c[1], &b));
    for (int64_t x = -9; x <= 9; x += 3)
      for (int64_t y = -7; y <= 7; y += 2)
        for (int m = -2; m <= 2; ++m) {
          int64_t p[3] = {x, y, 10001}, q[3];
          for (int k = 0; k < 3; ++k) q[k] = p[k] + m * c[0][k] - (m + 1) * c[1][k];
          reduceCorner(b, p);
          reduceCorner(b, q);
          EXPECT_TRUE(p[0] == q[0] && p[1] == q[1] && p[2] == q[2]);
          int64_t s[3], r[3] = {p[0] + 1, p[1] + 1, p[2]};
          stepCorner(b, p, 1, 1, 0, s);
          reduceCorner(b, r);
          EXPECT_TRUE(s[0] == r[0] && s[1] == r[1] && s[2] == r[2]);
        }
  }
  LatticeBasis b;
  const int32_t a[3] = {2, 4, 6}, twice[3] = {4, 8, 12};
  EXPECT_FALSE(makeLatticeBasis(a, twice, &b)) << "dependent vectors span no period lattice";
}

} // namespace
} // namespace qx
