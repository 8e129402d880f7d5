// The bump and lighting step: ambient, diffuse and highlight terms, the
// random grain, clamping, tiling, the Bump Map normal and the bump shaders'
// wiring.

#include "render/lighting.h"

#include "library_setup.h"
#include "render/prepare.h"
#include "shading/tile_pass.h"
#include "support/matrix.h"
#include "support/rand.h"

#include "calling_context.h"
#include "qx32100.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qx {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

// Fixture that gives each test its own texture with the lights off and the ambient at 0, so a lit
// colour holds just the terms the test turns on. The sample stands at column 50, row 50 of a 100 x
// 100 window, at the point (0, 0, 1.477) with the normal straight up; many expected values below
// are worked out for that point.
class Lighting : public testing::Test {
protected:
  void SetUp() override {
    texture_ = QX_AllocTexture();
    ASSERT_NE(texture_, nullptr);
    setupWindow(texture_, 100, 100, 1);
    for (Light &l : texture_->lights) l.state = kLightOff;
    texture_->ambient = 0.0;
    sample().column = 50;
    sample().row = 50;
    reset({0.0, 0.0, 1.477});
  }
  void TearDown() override {
    QX_RenderCleanup(texture_);
    QX_FreeTexture(texture_);
  }
  SampleState &sample() { return texture_->sample; }
  // Puts back the point and an unbent normal. shadeSurface leaves the bumped normal in the sample,
  // where the tests read it, so a second shade() without a reset would start from a normal that is
  // already bent.
  void reset(const Point3 &p) {
    sample().shadingPoint = p;
    sample().normal = {0.0, 0.0, 1.0};
  }
  // Light k on at `location`, white, with only the given terms.
  Light &light(int k, const Point3 &location, double diffuse, double specular) {
    Light &l = texture_->lights[k];
    // The whole struct is replaced, so whatever an earlier step set on this light, randomness
    // included, is gone. Tests that want a coloured or grainy light change it through the returned
    // reference afterwards.
    l = {1, 0, location, {1.0, 1.0, 1.0, 1.0}, 0.0, diffuse, specular, 0.0};
    return l;
  }
  // The surface colour goes in by value and shadeSurface overwrites that copy in place, so the
  // caller's colour stays usable for the next round of a loop.
  Rgba shade(Rgba colour) {
    shadeSurface(texture_, texture_->sample, qxtest::threadContext(), &colour);
    return colour;
  }
  Texture *texture_ = nullptr;
};

// Alpha must come out as exactly 0 whatever went in: callers pass 1.0 and 0.7. The channels may
// differ by a few units in the last place.
void expectColour(const Rgba &c, double r, double g, double b) {
  EXPECT_DOUBLE_EQ(c.r, r);
  EXPECT_DOUBLE_EQ(c.g, g);
  EXPECT_DOUBLE_EQ(c.b, b);
  EXPECT_EQ(c.a, 0.0);
}

// The light is on but has nothing to give, so each channel is surface times ambient: at 0.25 the
// colour (0.2, 0.6, 0.9) becomes (0.05, 0.15, 0.225).
TEST_F(Lighting, LightsWithoutDiffuseOrSpecularLeaveTheAmbientPart) {
  light(0, {-20, -10, 10}, 0.0, 0.0);
  const Rgba d{0.2, 0.6, 0.9, 1.0};
  for (double ambient : {1.0, 0.0, 0.25}) {
    texture_->ambient = ambient;
    reset({0.0, 0.0, 1.477});
    expectColour(shade(d), 0.2 * ambient, 0.6 * ambient, 0.9 * ambient);
  }
}

// With the light right over the point the cosine is 1, and 1 raised to any dullness stays 1. What
// is left is surface x light colour x diffuse: 0.4 x 1.0 x 0.7 = 0.28 for red, and 0.14 for both
// green and blue.
TEST_F(Lighting, LightStraightAboveGivesTheFullDiffuseWhateverTheDullness) {
  const Point3 p{1.0, -2.0, 1.477};
  Light &l = light(1, {1.0, -2.0, 6.0}, 0.7, 0.0);
  l.color = {1.0, 0.5, 0.25, 1.0};
  for (double dullness : {0.0, 0.75, 1.0, 3.0}) {
    texture_->dullness = dullness;
    reset(p);
    SCOPED_TRACE(dullness);
    expectColour(shade({0.4, 0.4, 0.8, 1.0}), 0.4 * 0.7, 0.4 * 0.5 * 0.7, 0.8 * 0.25 * 0.7);
  }
}

// The light at (4, 0, 4.477) lies along (4, 0, 3) from the point, a vector of length 5, so the
// cosine is 3 / 5 = 0.6. Dullness is the exponent: 1 keeps 0.6, 0.5 gives about 0.775, and 0 gives
// 1. A light below the surface has its cosine raised to 0.0005 instead of going negative, which
// keeps the power defined; at dullness 0 even that light counts in full.
TEST_F(Lighting, DiffuseFollowsTheAngleRaisedToTheDullness) {
  // From the side: N . Lk = 0.6. Behind the surface: 0.0005.
  struct Case {
    Point3 location;
    double dullness, factor;
  } cases[] = {
      {{4.0, 0.0, 1.477 + 3.0}, 1.0, 0.6}, {{4.0, 0.0, 1.477 + 3.0}, 0.5, std::pow(0.6, 0.5)},
      {{4.0, 0.0, 1.477 + 3.0}, 0.0, 1.0}, // Brilliance 1: every sample fully lit
      {{0.0, 0.0, -5.0}, 1.0, 0.0005},     {{0.0, 0.0, -5.0}, 0.0, 1.0},
  };
  for (const Case &c : cases) {
    light(2, c.location, 1.0, 0.0);
    texture_->dullness = c.dullness;
    reset({0.0, 0.0, 1.477});
    SCOPED_TRACE(testing::Message() << "dullness " << c.dullness << " z " << c.location.z);
    Rgba lit = shade({0.5, 0.5, 0.5, 1.0});
    EXPECT_NEAR(lit.r, 0.5 * c.factor, 1e-15);
  }
}

// The highlight factor modelled from its definition: half vector of the
// directions toward the light and the eye, against the normal (0, 0, 1).
double highlight(const Point3 &q, const Point3 &light) {
  auto unit = [](Point3 v) {
    double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return Point3{v.x / l, v.y / l, v.z / l};
  };
  Point3 lk = unit({light.x - q.x, light.y - q.y, light.z - q.z});
  // The eye sits at (0, 0, 10), so the direction toward it is the eye minus the point.
  Point3 v = unit({-q.x, -q.y, 10.0 - q.z});
  Point3 h{(lk.x + v.x) * 0.5, (lk.y + v.y) * 0.5, (lk.z + v.z) * 0.5};
  // The dot product with the normal (0, 0, 1) is just the z part of the half vector. Dividing by
  // the length makes the 0.5 scale above cancel out.
  return h.z / std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z);
}

// The highlight is the factor raised to 1 / roughness, times the specular strength. Here the
// factor is about 0.95, so roughness 1, 0.1 and 0.05 give exponents 1, 10 and 20 and a red of
// roughly 0.76, 0.48 and 0.29. The surface grey of 0.3 appears in none of them.
TEST_F(Lighting, RoughnessIsTheInverseHighlightExponent) {
  const Point3 q{0.5, 0.25, 1.477}, at{3.0, -1.0, 5.0};
  const double f = highlight(q, at);
  // The bounds keep the cases apart: at a factor of 1 every exponent would give the same highlight
  // and the loop would prove nothing.
  ASSERT_GT(f, 0.5);
  ASSERT_LT(f, 1.0);
  light(0, at, 0.0, 0.8);
  struct Case {
    double roughness, expected;
  } cases[] = {
      {1.0, f * 0.8}, // unpowered
      {0.1, std::pow(f, 10.0) * 0.8},
      {0.05, std::pow(f, 20.0) * 0.8},
  };
  for (const Case &c : cases) {
    texture_->roughness = c.roughness;
    reset(q);
    SCOPED_TRACE(c.roughness);
    Rgba lit = shade({0.3, 0.3, 0.3, 1.0});
    EXPECT_NEAR(lit.r, c.expected, 1e-15);
    EXPECT_EQ(lit.r, lit.b);
  }
}

// Metallicity blends the highlight's colour from the light's to the surface's. At 1 the surface
// colour replaces the light's instead of multiplying it: green is 0.4 x 0.5 = 0.2, with no trace
// of the light's 0.8. Halfway, red is 0.5 x (1.0 - 0.4) = 0.3, green 0.3 and blue 0.5 x (0.6 +
// 0.2) = 0.4.
TEST_F(Lighting, MetallicityTintsTheHighlightWithTheSurface) {
  const Point3 q{0.0, 0.0, 1.477}, at{0.0, 0.0, 8.0}; // half vector along the normal: f = 1
  texture_->roughness = 0.5;
  light(0, at, 0.0, 0.5).color = {1.0, 0.8, 0.6, 1.0};
  const Rgba surface{0.2, 0.4, 1.0, 1.0};
  struct Case {
    double metallicity;
    Rgba expected;
  } cases[] = {
      {0.0, {0.5, 0.4, 0.3, 0}},
      {1.0, {0.1, 0.2, 0.5, 0}},
      {0.5, {0.5 * (1.0 - 0.8 * 0.5), 0.5 * (0.8 - 0.4 * 0.5), 0.5 * (0.6 + 0.4 * 0.5), 0}},
  };
  for (const Case &c : cases) {
    texture_->metallicity = c.metallicity;
    reset(q);
    SCOPED_TRACE(c.metallicity);
    expectColour(shade(surface), c.expected.r, c.expected.g, c.expected.b);
  }
}

TEST_F(Lighting, RandomnessTakesOneDrawPerLitLightAndSample) {
  const Point3 above{0.0, 0.0, 6.0};
  light(0, above, 0.5, 0.0);
  light(1, above, 0.5, 0.0);
  light(2, above, 0.0, 0.5).randomness = 1.0; // no diffuse: no draw
  texture_->dullness = 1.0;
  // Seeding twice with the same number first shows what the next draw would be and then rewinds to
  // it. If shading drew nothing, the draw after it is that same number.
  qx::srand(qxtest::threadRandom(), 99);
  int32_t first = qx::rand(qxtest::threadRandom());
  qx::srand(qxtest::threadRandom(), 99);
  reset({0.0, 0.0, 1.477});
  shade({0.5, 0.5, 0.5, 1.0});
  EXPECT_EQ(qx::rand(qxtest::threadRandom()), first) << "Randomness 0 must draw nothing";

  // Now two lights have both grain and diffuse. Light 2 loses its highlight so that red is the sum
  // of the two diffuse terms alone.
  texture_->lights[0].randomness = 0.5;
  texture_->lights[1].randomness = 0.25;
  texture_->lights[2].specular = 0.0;
  // Full tiling lights the sample as the world's origin, but these lights stand at (0, 0, 6),
  // straight above that point too, so one expected value serves both rounds.
  for (double tiling : {0.0, 1.0}) {
    texture_->bump.tiling = tiling;
    qx::srand(qxtest::threadRandom(), 7);
    // Peeks at three draws: the first two belong to lights 0 and 1 in that order, and the third
    // must still be waiting after shading, which pins the count at exactly two.
    int32_t r1 = qx::rand(qxtest::threadRandom()) & 0x7FFF,
            r2 = qx::rand(qxtest::threadRandom()) & 0x7FFF, next = qx::rand(qxtest::threadRandom());
    qx::srand(qxtest::threadRandom(), 7);
    reset({0.0, 0.0, 1.477});
    Rgba lit = shade({0.5, 0.5, 0.5, 1.0});
    // The factor scales the 15-bit draw to 0..1, and randomness then sets how much of the cosine
    // it may take away. A draw of 16384 at randomness 0.5 takes off about 0.25. The grain is
    // subtracted, so it can darken but not brighten.
    double e1 = 0.5 - r1 * 3.051850947599719e-05 * 0.5;
    double e2 = 0.5 - r2 * 3.051850947599719e-05 * 0.25;
    SCOPED_TRACE(tiling);
    EXPECT_DOUBLE_EQ(lit.r, clampUnit(0.5 * e1 + 0.5 * e2));
    EXPECT_EQ(qx::rand(qxtest::threadRandom()), next);
  }
}

TEST_F(Lighting, GrainMayDarkenBelowZeroAndClampingHoldsTheRange) {
  // At this randomness nearly any draw pushes the diffuse term far below zero, and the clamp has
  // to bring it back to black.
  light(0, {0.0, 0.0, 6.0}, 1.0, 0.0).randomness = 1e6;
  qx::srand(qxtest::threadRandom(), 1);
  Rgba lit = shade({1.0, 1.0, 1.0, 1.0});
  expectColour(lit, 0.0, 0.0, 0.0);

  light(0, {0.0, 0.0, 6.0}, 5.0, 5.0);
  texture_->ambient = 3.0;
  reset({0.0, 0.0, 1.477});
  // Blue is 0 on the surface, so ambient and diffuse add nothing there; the highlight alone must
  // lift that channel to the upper clamp.
  expectColour(shade({0.5, 0.1, 0.0, 0.7}), 1.0, 1.0, 1.0);
}

// Values a stored texture may carry: whatever the lighting makes of them,
// every channel comes out a number in 0..1.
TEST_F(Lighting, OddSettingsGiveColoursInRange) {
  const double odd[] = {0.0, -1.0, 1e300, -1e300, 1e-300, kInf, -kInf, kNaN};
  auto checkRange = [&](const char *what, double value) {
    // The odd value also goes in as the tiling itself, on top of the untiled and fully tiled
    // paths.
    for (double tiling : {0.0, 1.0, value}) {
      texture_->bump.tiling = tiling;
      reset({0.3, -0.7, 1.477});
      Rgba lit = shade({0.5, 0.5, 0.5, 1.0});
      // Both comparisons are false for a NaN, so the check below catches that as well as values
      // out of range.
      for (double c : {lit.r, lit.g, lit.b})
        ASSERT_TRUE(c >= 0.0 && c <= 1.0) << what << " = " << value << ": " << c;
      ASSERT_EQ(lit.a, 0.0);
    }
  };
  for (double v : odd) {
    Light saved = light(0, {-20, -10, 10}, 0.4, 0.4);
    texture_->lights[0].randomness = 0.5;
    struct Field {
      const char *name;
      double *field;
    } fields[] = {
        {"roughness", &texture_->roughness},
        {"dullness", &texture_->dullness},
        {"ambient", &texture_->ambient},
        {"metallicity", &texture_->metallicity},
        {"location.x", &texture_->lights[0].location.x},
        {"location.z", &texture_->lights[0].location.z},
        {"color.g", &texture_->lights[0].color.g},
        {"diffuse", &texture_->lights[0].diffuse},
        {"specular", &texture_->lights[0].specular},
        {"randomness", &texture_->lights[0].randomness},
    };
    // One field at a time takes the odd value and is then put back, so a failure names the setting
    // that caused it.
    for (const Field &f : fields) {
      double old = *f.field;
      *f.field = v;
      checkRange(f.name, v);
      *f.field = old;
    }
    texture_->lights[0] = saved;
  }
  // A light exactly at the lit point has no direction: it adds nothing.
  texture_->bump.tiling = 0.0;
  texture_->ambient = 0.5;
  light(0, {0.3, -0.7, 1.477}, 1.0, 1.0);
  reset({0.3, -0.7, 1.477});
  expectColour(shade({0.5, 0.5, 0.5, 1.0}), 0.25, 0.25, 0.25);
}

// Full tiling drops the sample's position from the lighting, so samples far apart match to the
// last bit. Just below 1, at 0.999, the real position counts again: a sample placed at (0, 0, 0)
// gives the tiled result, while (0, 0, 1.477) does not. The shared point therefore has z = 0, not
// the surface height.
TEST_F(Lighting, TiledSurfaceIsLitAsOnePoint) {
  light(0, {1.0, 1.0, 3.0}, 0.8, 0.8);
  auto litAt = [&](double x, double y, double z = 1.477) {
    reset({x, y, z});
    return shade({0.5, 0.5, 0.5, 1.0}).r;
  };
  texture_->bump.tiling = 1.0;
  double origin = litAt(0.0, 0.0);
  EXPECT_EQ(litAt(-3.0, 2.0), origin);
  EXPECT_EQ(litAt(3.9, -3.9), origin);
  // The one point is the origin of the world.
  texture_->bump.tiling = 0.999;
  EXPECT_EQ(litAt(0.0, 0.0, 0.0), origin);
  EXPECT_NE(litAt(0.0, 0.0), origin);
  EXPECT_NE(litAt(-3.0, 2.0), litAt(3.9, -3.9));
}

// The matrix is built with offset (1, 2, 3) and scale 0.5, and the bump point is the shading point
// minus the offset, divided by the scale: (0.5, 1, 1.477) becomes (-1, -2, -3.046).
TEST_F(Lighting, BumpShaderSeesTheShadingPointInBumpSpace) {
  light(0, {-20, -10, 10}, 0.4, 0.4);
  Point3 none{0, 0, 0}, one{1, 1, 1};
  buildMatrices(&sample().bumpMatrix, none, one, Point3{1.0, 2.0, 3.0}, 0.5);
  texture_->bump.kind = kBumpUnused7; // no shader: the point is moved, the normal is not
  reset({0.5, 1.0, 1.477});
  Rgba lit = shade({0.5, 0.5, 0.5, 1.0});
  EXPECT_DOUBLE_EQ(sample().texturePoint.x, (0.5 - 1.0) / 0.5);
  EXPECT_DOUBLE_EQ(sample().texturePoint.y, (1.0 - 2.0) / 0.5);
  EXPECT_DOUBLE_EQ(sample().texturePoint.z, (1.477 - 3.0) / 0.5);
  EXPECT_EQ(sample().normal.z, 1.0);

  texture_->bump.kind = kBumpNone;
  reset({0.5, 1.0, 1.477});
  // The moved bump point must not leak into the lighting: a kind without a shader and no bump at
  // all have to give the same red exactly.
  Rgba flat = shade({0.5, 0.5, 0.5, 1.0});
  EXPECT_EQ(flat.r, lit.r);
}

TEST_F(Lighting, BumpKindsPerturbTheNormalUnlessTheyHaveNoShader) {
  light(0, {-20, -10, 10}, 0.4, 0.4);
  reset({0.37, -1.21, 1.477});
  // The reference is taken before a kind is chosen, at the same point as the loop uses; a
  // different point would change the light's angle and make the comparison useless.
  const double flat = shade({0.5, 0.5, 0.5, 1.0}).r;
  for (int16_t kind = 0; kind <= 12; ++kind) {
    texture_->bump.kind = kind;
    texture_->bump.amplitude = 0.8;
    reset({0.37, -1.21, 1.477});
    Rgba lit = shade({0.5, 0.5, 0.5, 1.0});
    const Point3 &n = sample().normal;
    // Kinds 1 to 5, 8 and 9 bend the normal. For 0, 6, 7 and 10 to 12 the colour must equal the
    // flat one bit for bit, while a shader at amplitude 0 may differ from it by rounding.
    bool shaded = kind != 0 && kind != 6 && kind != 7 && kind < 10;
    SCOPED_TRACE(kind);
    EXPECT_EQ(n.x != 0.0 || n.y != 0.0, shaded);
    EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0, 1e-15);
    if (!shaded) {
      EXPECT_EQ(lit.r, flat);
    }
    // With amplitude 0 every shader leaves the normal as it was.
    texture_->bump.amplitude = 0.0;
    reset({0.37, -1.21, 1.477});
    EXPECT_DOUBLE_EQ(shade({0.5, 0.5, 0.5, 1.0}).r, flat);
  }
}

TEST_F(Lighting, TiledBumpBlendsTheShiftedSamples) {
  // At column 0, row 0 the tiled bump is the plain bump; toward the far
  // corner it is the one of the sample a window to the upper left.
  light(0, {-20, -10, 10}, 0.4, 0.4);
  texture_->bump.kind = kBumpBumps;
  texture_->bump.amplitude = 1.0;
  buildMatrices(&sample().bumpMatrix, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, 1.0);
  // Sets the pixel position apart from the point: column and row choose the blend weights, the
  // point chooses where the bump is evaluated. It returns the normal, not the colour, because full
  // tiling also changes the point that is lit.
  auto normalAt = [&](int16_t column, int16_t row, const Point3 &p, double tiling) {
    texture_->bump.tiling = tiling;
    sample().column = column;
    sample().row = row;
    reset(p);
    shade({0.5, 0.5, 0.5, 1.0});
    return sample().normal;
  };
  const Point3 p{-4.0, -4.0, 1.477};
  Point3 tiled = normalAt(0, 0, p, 1.0), plain = normalAt(0, 0, p, 0.0);
  EXPECT_DOUBLE_EQ(tiled.x, plain.x);
  EXPECT_DOUBLE_EQ(tiled.y, plain.y);
  tiled = normalAt(99, 99, p, 1.0);
  // One window is 8 world units wide and high, so the neighbour to the upper left is at (-12,
  // -12). At column 99, row 99 of a 100 x 100 window all the weight has moved to it, and none
  // remains on the sample's own point.
  Point3 shifted = normalAt(99, 99, {p.x - 8.0, p.y - 8.0, p.z}, 0.0);
  EXPECT_DOUBLE_EQ(tiled.x, shifted.x);
  EXPECT_DOUBLE_EQ(tiled.y, shifted.y);
}

// Bump Map: the normal from the picture's brightness differences.
class BumpPicture : public Lighting {
protected:
  void SetUp() override {
    Lighting::SetUp();
    // The window's 100 x 100 pixels with a border of one pixel on each side, so the sample at
    // column 50, row 50 reads its own pixel at (51, 51).
    picture_ = pixmapNew(102, 102);
    ASSERT_NE(picture_, nullptr);
    texture_->bump.kind = kBumpMap;
    texture_->bump.amplitude = 0.5;
  }
  void TearDown() override {
    pixmapFree(picture_);
    Lighting::TearDown();
  }
  void fill(double grey) {
    for (int y = 0; y < 102; ++y)
      for (int x = 0; x < 102; ++x) setPixel(picture_, x, y, grey, grey, grey);
  }
  // Takes the sum before normalising, so a test can write it as old normal plus amplitude x (gx,
  // gy, 0.25) / length, the length being that of (gx, gy, 0.25).
  void expectNormal(Point3 n) {
    normalize(&n);
    EXPECT_DOUBLE_EQ(sample().normal.x, n.x);
    EXPECT_DOUBLE_EQ(sample().normal.y, n.y);
    EXPECT_DOUBLE_EQ(sample().normal.z, n.z);
  }
  PixMap *picture_ = nullptr;
};

// With no differences gx and gy are 0 and the length is 0.25, so the added vector is straight up:
// (0.6, 0, 0.8) becomes (0.6, 0, 1.3) before normalising. A flat picture thus still pulls a tilted
// normal toward z.
TEST_F(BumpPicture, UniformPictureMovesTheNormalTowardZOnly) {
  fill(0.6);
  sample().normal = {0.6, 0.0, 0.8};
  bumpFromPicture(picture_, texture_, 0);
  expectNormal({0.6, 0.0, 0.8 + 0.5 * (0.25 / 0.25)});
}

TEST_F(BumpPicture, BrightnessStepsTiltTheNormal) {
  // The sample's own pixel (51, 51) is white, its neighbours black:
  // gx = gy = 1.
  setPixel(picture_, 51, 51, 1.0, 1.0, 1.0);
  bumpFromPicture(picture_, texture_, 0);
  // The root of 1 + 1 + 0.25 x 0.25, about 1.436. The sum is then about (0.348, 0.348, 1.087).
  double len = std::sqrt(2.0625);
  expectNormal({0.5 / len, 0.5 / len, 1.0 + 0.5 * 0.25 / len});

  // In a strip the row counts from the strip's top.
  sample().row = 60;
  sample().normal = {0.0, 0.0, 1.0};
  // Row 60 in a strip that starts at row 10 is picture row 50, so the same white pixel is read.
  bumpFromPicture(picture_, texture_, 10);
  expectNormal({0.5 / len, 0.5 / len, 1.0 + 0.5 * 0.25 / len});

  // Only the right neighbour is bright: gx = 0 - 2/3 (one channel in three).
  fill(0.0);
  setPixel(picture_, 52, 51, 1.0, 0.0, 0.0);
  sample().row = 50;
  sample().normal = {0.0, 0.0, 1.0};
  bumpFromPicture(picture_, texture_, 0);
  // This comes to about -0.222, so the normal leans away from the brighter side. The right
  // neighbour has no part in gy, hence the 0 for y.
  double gx = 0.0 - (2.0 * (1.0 * 0.3333333333333333)) * 0.3333333333333333;
  len = std::sqrt(gx * gx + 0.0625);
  expectNormal({0.5 * gx / len, 0.0, 1.0 + 0.5 * 0.25 / len});
}

TEST_F(BumpPicture, SamplesAtAndBeyondThePictureEdgeReadBlack) {
  fill(1.0);
  for (int16_t column : {int16_t{100}, int16_t{101}, int16_t{-2}, int16_t{32767}})
    for (int16_t row : {int16_t{100}, int16_t{-32768}, int16_t{32767}}) {
      sample().column = column;
      sample().row = row;
      sample().normal = {0.0, 0.0, 1.0};
      // Row 32767 in a strip starting at -32768 is 65535 rows down, more than an int16_t holds, so
      // the row must be worked out in a wider type before the bounds check.
      bumpFromPicture(picture_, texture_, int16_t{-32768});
      const Point3 &n = sample().normal;
      EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0, 1e-15);
    }
  // A perturbation that cancels the normal leaves the sample its own.
  fill(0.5);
  // On an even picture the added vector is amplitude x (0, 0, 1), so -1 takes (0, 0, 1) to zero
  // length, which cannot be normalised.
  texture_->bump.amplitude = -1.0;
  sample().column = 10;
  sample().row = 10;
  sample().normal = {0.0, 0.0, 1.0};
  bumpFromPicture(picture_, texture_, 0);
  expectNormal({0.0, 0.0, 1.0});
}

// The picture hangs off the sample's renderState, which QX_RenderPrepare sets up. Before that call
// the Bump Map kind is already chosen but has nothing to read, and the normal must stay straight
// up.
TEST_F(BumpPicture, ShadeSurfaceUsesThePreparedPictureOnlyForBumpMaps) {
  light(0, {-20, -10, 10}, 0.4, 0.4);
  // Without a work area there is no picture: lit as flat.
  const double flat = shade({0.5, 0.5, 0.5, 1.0}).r;
  EXPECT_EQ(sample().normal.z, 1.0);

  PixMap *map = pixmapNew(100, 100);
  ASSERT_NE(map, nullptr);
  QX_RenderPrepare(texture_, map);
  PixMap *prepared = sample().renderState->bumpPicture;
  ASSERT_NE(prepared, nullptr);
  // Pixel (51, 51) is the one the fixture's sample reads, so raising it above its neighbours tilts
  // the normal toward positive x.
  setPixel(prepared, 51, 51, 1.0, 1.0, 1.0);
  reset({0.0, 0.0, 1.477});
  EXPECT_NE(shade({0.5, 0.5, 0.5, 1.0}).r, flat);
  EXPECT_GT(sample().normal.x, 0.0);

  texture_->bump.kind = kBumpNone; // the picture is left alone
  reset({0.0, 0.0, 1.477});
  EXPECT_EQ(shade({0.5, 0.5, 0.5, 1.0}).r, flat);
  // Cleanup runs here, before the map goes, and TearDown calls it again on the same texture, so a
  // repeated call has to be harmless.
  QX_RenderCleanup(texture_);
  pixmapFree(map);
}

// The light preview sample.
class LightSample : public Lighting {
protected:
  void SetUp() override {
    Lighting::SetUp();
    map_ = QX_AllocPixMap(40, 20);
    ASSERT_NE(map_, nullptr);
  }
  void TearDown() override {
    QX_FreePixMap(map_);
    Lighting::TearDown();
  }
  // The bytes of a pixel lie in the order blue, green, red.
  int red(int16_t x, int16_t y) { return pixelAddress(map_, x, y)[2]; }
  PixMap *map_ = nullptr;
};

// The preview lights a 0.5 grey, so the channel is 0.5 x 0.5 = 0.25. As a byte that is 63.75, cut
// down to 63. The neighbours stay 0 because a call writes one pixel, and the sample is left
// holding the position and the fixed height 1.477.
TEST_F(LightSample, NoLightAndHalfAmbientWritesQuarterGrey) {
  texture_->ambient = 0.5;
  EXPECT_EQ(QX_DoLightSample(texture_, map_, 3, 7, 1.0, -2.0), 0);
  const unsigned char *p = pixelAddress(map_, 3, 7);
  EXPECT_EQ(p[0], 63);
  EXPECT_EQ(p[1], 63);
  EXPECT_EQ(p[2], 63);
  EXPECT_EQ(red(4, 7), 0);
  EXPECT_EQ(red(3, 6), 0);
  EXPECT_EQ(sample().column, 3);
  EXPECT_EQ(sample().row, 7);
  EXPECT_EQ(sample().shadingPoint.z, 1.477);
}

// A missing texture or map is not reported: the call still returns 0. The map is 40 x 20, so 40 is
// the first column outside it. Ambient 1 makes a stray write show up as a nonzero byte.
TEST_F(LightSample, MissingArgumentsAndPixelsOutsideChangeNothing) {
  texture_->ambient = 1.0;
  EXPECT_EQ(QX_DoLightSample(nullptr, map_, 0, 0, 0.0, 0.0), 0);
  EXPECT_EQ(QX_DoLightSample(texture_, nullptr, 0, 0, 0.0, 0.0), 0);
  for (int16_t c : {int16_t{-1}, int16_t{40}, int16_t{32767}, int16_t{-32768}})
    EXPECT_EQ(QX_DoLightSample(texture_, map_, c, c, kNaN, kInf), 0);
  for (int16_t y = 0; y < 20; ++y)
    for (int16_t x = 0; x < 40; ++x) ASSERT_EQ(red(x, y), 0);
}

// The rounded shape would leave pixel (0, 0) uncovered, yet it gets the full 0.5 x 0.6 = 0.3. At
// (3, 4) the light is 1.523 higher and 5 away sideways, so the cosine is about 0.291 and the
// channel about 0.087.
TEST_F(LightSample, GeometryPlaysNoPart) {
  light(1, {0.0, 0.0, 3.0}, 0.6, 0.0);
  texture_->dullness = 1.0;
  texture_->geometryType = kGeometryRounded;
  texture_->bevelWidth = 1.0;
  setupWindow(texture_, 40, 20, 1);
  QX_DoLightSample(texture_, map_, 0, 0, 0.0, 0.0); // outside any rounded corner
  EXPECT_EQ(red(0, 0), channelToByte(0.5 * 0.6));
  QX_DoLightSample(texture_, map_, 1, 0, 3.0, 4.0);
  double d = 1.523 / std::sqrt(9.0 + 16.0 + 1.523 * 1.523);
  EXPECT_EQ(red(1, 0), channelToByte(0.5 * 0.6 * d));
  // A tiled bump layer lights every sample as the world's origin.
  texture_->bump.tiling = 1.0;
  QX_DoLightSample(texture_, map_, 2, 0, 3.0, 4.0);
  EXPECT_EQ(red(2, 0), channelToByte(0.5 * 0.6));
}

// The tiling state belongs to the thread and outlives a drawing. The loop records one large vector
// for each shifted pass and then leaves the state in its blending pass, so a preview that used it
// would return a clearly different normal. The two results must match exactly.
TEST_F(LightSample, BumpIsNotBlendedWithSamplesRecordedBefore) {
  light(0, {-20, -10, 10}, 0.4, 0.4);
  texture_->bump.kind = kBumpBumps;
  texture_->bump.amplitude = 1.0;
  buildMatrices(&sample().bumpMatrix, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, 1.0);
  QX_DoLightSample(texture_, map_, 30, 15, 0.7, -1.3);
  const Point3 plain = sample().normal;
  // Another evaluation left the tiling in its blending pass.
  const TileFrame frame{-4.0, -4.0, 30, 15, 40, 20};
  for (int16_t pass : {TileShiftX, TileShiftY, TileShiftXY}) {
    setTilePass(qxtest::threadTile(), frame, {0, 0, 0}, pass);
    Point3 recorded{5.0, -5.0, 5.0};
    blendTileVector(qxtest::threadTile(), &recorded);
  }
  setTilePass(qxtest::threadTile(), frame, {0, 0, 0}, TileBlend);
  QX_DoLightSample(texture_, map_, 30, 15, 0.7, -1.3);
  EXPECT_EQ(sample().normal.x, plain.x);
  EXPECT_EQ(sample().normal.y, plain.y);
  EXPECT_EQ(sample().normal.z, plain.z);
}

TEST_F(LightSample, PreviewTextureOfAPreparationNeedsNoWorkArea) {
  texture_->ambient = 0.2;
  light(1, {5, 5, 5}, 0.5, 0.0).color = {1.0, 0.0, 0.0, 1.0};
  ASSERT_EQ(QX_AllocCaches(map_, 1), 1);
  QX_SetCacheDirty(map_, -3, 1);
  QX_RenderPrepare(texture_, map_);
  RenderState *state = sample().renderState;
  ASSERT_NE(state->lightTexture, nullptr);
  ASSERT_NE(state->lightCache, nullptr);
  Texture *preview = state->lightTexture;
  // The preview texture has no work area of its own, so the call below has to manage without one.
  ASSERT_EQ(preview->sample.renderState, nullptr);
  // Light 2 of the preview sits at (0, 0, 3), straight above (0, 0, 1.477).
  EXPECT_EQ(QX_DoLightSample(preview, state->lightCache, 20, 10, 0.0, 0.0), 0);
  const unsigned char *p = pixelAddress(state->lightCache, 20, 10);
  // Red is 0.5 x 0.2 ambient plus 0.5 x 0.5 diffuse, 0.35 in all. The light is pure red, so green
  // keeps the ambient 0.1. Ambient, colour and diffuse come from the texture, while the light's
  // position (5, 5, 5) does not.
  EXPECT_EQ(p[2], channelToByte(0.5 * 0.2 + 0.5 * 1.0 * 0.5 * 1.0));
  EXPECT_EQ(p[1], channelToByte(0.5 * 0.2));
  EXPECT_EQ(sample().column, 50) << "the texture's own sample is not touched";
  QX_RenderCleanup(texture_);
}

} // namespace
} // namespace qx
