/*
 * Checks the colour shaders by running them through the fixture and comparing with values rebuilt
 * here from the noise, turbulence and wave functions. Each test first writes parameters into the
 * shared layer, and a matrix where position matters, then asks for a kind's value or colour at a
 * point. Those fields persist between calls, so a test sets them before the call that reads them.
 * Most comparisons are exact, so the formulas here must keep the shaders' order of arithmetic:
 * regrouping a sum can change the last bit and fail a test.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "calling_context.h"
#include "frame/kinds.h"
#include "shader_fixture.h"
#include "shading/noise.h"
#include "shading/shaders.h"

namespace {

using qx::Point3;
using qx::Rgba;
using qxtest::clamp01;
using qxtest::samplePoints;

class ColorShaders : public qxtest::ShaderTest {};

// Compares bytes, not numbers: identical NaNs count as equal, while 0.0 and -0.0 differ.
bool sameBits(const Rgba &a, const Rgba &b) {
  return std::memcmp(&a, &b, sizeof(Rgba)) == 0;
}

// ---- dispatch ----------------------------------------------------------------

TEST_F(ColorShaders, DispatchHasAShaderForTheShadedKinds) {
  for (int16_t kind = 0; kind < qx::kColorKindCount; ++kind) {
    SCOPED_TRACE(kind);
    EXPECT_STRNE(qx::ColorKindName(kind), "");
    const bool shaded = (kind >= 2 && kind <= 8) || (kind >= 15 && kind <= 21) || kind == 24;
    EXPECT_EQ(qx::hasColorShader(kind), shaded);
    // The kinds' table, which says what each kind reads, agrees.
    EXPECT_EQ(qx::colorKindRow(kind).making == qx::ColorMaking::kShader, shaded);
  }
  // Numbers beyond both ends of the table, up to the limits of int16_t. Each fits the type, so the
  // cast keeps its value.
  for (int kind : {-1, 27, INT16_MIN, INT16_MAX})
    EXPECT_FALSE(qx::hasColorShader(static_cast<int16_t>(kind))) << kind;
}

// Kinds without a shader keep the preset layer colour; the texture point is
// set all the same.
TEST_F(ColorShaders, KindsWithoutAShaderLeaveTheColourAlone) {
  // The twelve kinds from 0 to 26 that have no shader, then numbers outside that range.
  const int16_t kinds[] = {0, 1, 9, 10, 11, 12, 13, 14, 22, 23, 25, 26, 100, -1, INT16_MIN};
  const Rgba preset{0.25, 0.5, 0.75, 0.125};
  qx::buildMatrices(&texture->sample.layerMatrix, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, 1.0);
  for (int16_t kind : kinds) {
    SCOPED_TRACE(kind);
    layer->kind = kind;
    // Less the layer's offset (1, 2, 3) this is 0.5 on each axis. The 9s below would show up if
    // the texture point were not written.
    texture->sample.shadingPoint = {1.5, 2.5, 3.5};
    texture->sample.texturePoint = {9, 9, 9};
    texture->sample.layerColor = preset;
    qx::shadeLayer(texture, qxtest::threadContext());
    EXPECT_TRUE(sameBits(texture->sample.layerColor, preset));
    EXPECT_EQ(texture->sample.texturePoint.x, 0.5);
    EXPECT_EQ(texture->sample.texturePoint.y, 0.5);
    EXPECT_EQ(texture->sample.texturePoint.z, 0.5);
  }
}

// The shader reads the shading point in the layer's space: a layer moved by
// (1, 2, 3) shows at (x, y, z) what an unmoved one shows at (x-1, y-2, z-3).
TEST_F(ColorShaders, ShadesInTheLayersSpace) {
  const Point3 p{0.7, -1.3, 2.9};
  qx::buildMatrices(&texture->sample.layerMatrix, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, 1.0);
  // Read before the matrix is rebuilt, because both cases use the same layerMatrix.
  double moved = value(qx::kColorSpots, p);
  qx::buildMatrices(&texture->sample.layerMatrix, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, 1.0);
  EXPECT_EQ(moved, qx::noise(p.x - 1.0, p.y - 2.0, p.z - 3.0));
  EXPECT_EQ(value(qx::kColorSpots, p), qx::noise(p.x, p.y, p.z));
}

TEST_F(ColorShaders, EveryShaderIsDeterministicForAPoint) {
  // Kind 20 also has a shader but is not compared here; OddNumbersAnywhereStayDefined runs it.
  const int16_t kinds[] = {2, 3, 4, 5, 6, 7, 8, 15, 16, 17, 18, 19, 21, 24};
  layer->variance = 0.4;
  layer->contrast = 0.3;
  layer->variation = 2;
  layer->washType = 1;
  const std::vector<Point3> points = samplePoints(50, -20.0, 20.0, 5);
  for (int16_t kind : kinds) {
    SCOPED_TRACE(kind);
    std::vector<Rgba> first;
    for (const Point3 &p : points) first.push_back(shade(kind, p));
    // Goes through the points backwards, so each has a different predecessor than in the first run
    // and a value carried over from the last call would show. The test before the decrement lets
    // the unsigned index reach 0 and stop.
    for (size_t i = points.size(); i-- > 0;)
      EXPECT_TRUE(sameBits(shade(kind, points[i]), first[i]));
  }
}

// ---- the tiling blend ----------------------------------------------------------

// Passes 2, 1, 5 record the raw values at their shifted points, pass 6 blends
// them with its own; the colour map then sees the blended value.
TEST_F(ColorShaders, TiledSamplesBlendTheFourRawValues) {
  const Point3 p{1.25, 0.5, 1.477};
  const int16_t column = 30, row = 40;
  // The weights are fx = 0.3 and fy = 0.8. The blend pass's own value gets 0.2 * 0.7 = 0.14, pass
  // 2 gets 0.06, pass 1 gets 0.56 and pass 5 gets 0.24, which add up to 1.
  const double fx = 30.0 / 100.0, fy = 40.0 / 50.0;
  const int16_t passes[] = {qx::TileShiftX, qx::TileShiftY, qx::TileShiftXY};
  // Indexed by pass number; slot 0 holds the blend pass's own value.
  double raw[7] = {};
  for (int16_t tp : passes) {
    Point3 q = pass(tp, p, column, row);
    raw[tp] = qx::noise(q.x, q.y, q.z);
    // Called for its side effect, recording the raw value for this pass, so the result is dropped.
    // All three must be recorded before the blend pass runs.
    value(qx::kColorSpots, q);
  }
  Point3 q = pass(qx::TileBlend, p, column, row);
  raw[0] = qx::noise(q.x, q.y, q.z);
  double expected =
      (1 - fy) * ((1 - fx) * raw[0] + fx * raw[2]) + fy * ((1 - fx) * raw[1] + fx * raw[5]);
  EXPECT_EQ(value(qx::kColorSpots, q), expected);
}

// ---- Clouds, Checkers: displacement --------------------------------------------

Point3 displaced(const Point3 &p, double amount) {
  // The offset is the vector turbulence at p itself, scaled by amount.
  Point3 d = qx::vectorTurbulence(p.x, p.y, p.z);
  return {p.x + amount * d.x, p.y + amount * d.y, p.z + amount * d.z};
}

TEST_F(ColorShaders, CloudsIsNoiseAtTheTurbulentPoint) {
  for (const Point3 &p : samplePoints(100, -10.0, 10.0, 17)) {
    layer->turbulence = 0.0;
    layer->variance = 0.9;
    EXPECT_EQ(value(qx::kColorClouds, p), qx::noise(p.x, p.y, p.z)); // no turbulence: no variance

    layer->turbulence = 0.8;
    layer->variance = 0.0;
    Point3 q = displaced(p, 0.8);
    EXPECT_EQ(value(qx::kColorClouds, p), qx::noise(q.x, q.y, q.z));
    EXPECT_EQ(texture->sample.texturePoint.x, q.x); // displaced in place
    EXPECT_EQ(texture->sample.texturePoint.z, q.z);

    layer->variance = 0.6; // variance noise at (y, x, z)
    // Variance weakens the displacement where the noise is high: at noise 0.5 the amount is 0.8 *
    // (1 - 0.3) = 0.56.
    q = displaced(p, 0.8 * (1.0 - 0.6 * qx::noise(p.y, p.x, p.z)));
    EXPECT_EQ(value(qx::kColorClouds, p), qx::noise(q.x, q.y, q.z));
  }
}

// Cell numbers: trunc(v) from 0 up, 1 - trunc(-v) below.
TEST_F(ColorShaders, CheckersAtFullContrastTakesTwoValuesByCellParity) {
  layer->turbulence = 0.0;
  layer->contrast = 1.0;
  const double y = 0.3, z = 0.6;
  EXPECT_EQ(value(qx::kColorCheckers, {0.5, y, z}), 1.0); // cell (0, 0, 0) is even
  // The step at zero matters most: -0.5 is in cell 1 and 0.5 in cell 0, so they differ, where
  // plain truncation would put both in cell 0. Further down, -2.5 is in cell 1 - 2 = -1 and
  // matches -0.5, as both are odd.
  const struct {
    double a, b;
    bool same;
  } pairs[] = {
      {0.5, 1.5, false},  {-0.5, 0.5, false},  {-1.5, 0.5, true},   {-1.0, 0.0, true},
      {-2.5, -0.5, true}, {-2.0, -1.5, false}, {2.999, 3.0, false}, {-1e-9, 0.5, false},
  };
  for (const auto &c : pairs) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
    double ta = value(qx::kColorCheckers, {c.a, y, z}), tb = value(qx::kColorCheckers, {c.b, y, z});
    EXPECT_TRUE(ta == 0.0 || ta == 1.0);
    EXPECT_EQ(ta == tb, c.same);
  }
  // Parity of the sum over all three axes.
  for (const Point3 &p : samplePoints(200, -6.0, 6.0, 23)) {
    auto cell = [](double v) { return v >= 0 ? std::trunc(v) : 1 - std::trunc(-v); };
    long s = static_cast<long>(cell(p.x) + cell(p.y) + cell(p.z));
    // The remainder of a negative odd sum is -1 in C++, so parity is tested against 0, not 1.
    EXPECT_EQ(value(qx::kColorCheckers, p), s % 2 == 0 ? 1.0 : 0.0);
  }
}

TEST_F(ColorShaders, CheckersBelowFullContrastTakesOneNoiseValuePerCell) {
  layer->turbulence = 0.0;
  layer->variance = 0.7; // no effect without turbulence
  const double contrasts[] = {0.0, 0.4};
  for (double K : contrasts) {
    layer->contrast = K;
    for (const Point3 &p : samplePoints(100, -6.0, 6.0, 29)) {
      auto cell = [](double v) { return v >= 0 ? std::trunc(v) : 1 - std::trunc(-v); };
      double cx = cell(p.x), cy = cell(p.y), cz = cell(p.z);
      // Noise is taken at the cell numbers, not at p, which gives a whole cell one value.
      double n = qx::noise(cx, cy, cz);
      bool odd = static_cast<long>(cx + cy + cz) % 2 != 0;
      // Contrast pushes odd cells towards 0 and even cells towards 1. With n = 0.5 and K = 0.4
      // they give 0.3 and 0.7; at K = 1 they would reach the 0 and 1 of the test above.
      EXPECT_EQ(value(qx::kColorCheckers, p), odd ? n * (1 - K) : 1 - n * (1 - K));
    }
  }
}

// ---- Marble, Wood, Agate, Granite ----------------------------------------------

double marble(const Point3 &p, double T, double V, int variation) {
  double w = V != 0 ? 1 - V * qx::noise(p.x, p.y, p.z) : 1, A = w * T;
  double t = qx::triangleWave(p.z + A * qx::turbulence(p.z, p.y, p.x));
  if (variation >= 1) t *= qx::sineWave(p.x + A * qx::turbulence(p.x, p.y, p.z));
  if (variation >= 2) t *= qx::triangleWave(p.y + A * qx::turbulence(p.y, p.x, p.z));
  return t;
}

TEST_F(ColorShaders, MarbleBendsItsBandsByTurbulence) {
  layer->turbulence = 1.7;
  const struct {
    double V;
    int16_t variation;
  } cases[] = {{0.0, 0}, {-0.5, 0}, {0.3, 1}, {0.0, 1}, {0.8, 2}, {0.0, 7}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.V << " " << c.variation);
    layer->variance = c.V;
    layer->variation = c.variation;
    int negative = 0;
    for (const Point3 &p : samplePoints(100, -10.0, 10.0, 31)) {
      double t = marble(p, 1.7, c.V, c.variation);
      negative += t < 0;
      EXPECT_EQ(value(qx::kColorMarble, p), clamp01(t));
    }
    // The z band alone is never negative. The sine factor of variation 1 can be, and the clamp
    // then matters; for higher variations only the clamped values are compared.
    if (c.variation == 0) {
      EXPECT_EQ(negative, 0);
    } else if (c.variation == 1) {
      EXPECT_GT(negative, 0); // the colour map shows its start colour
    }
  }
}

TEST_F(ColorShaders, WoodWithoutTurbulenceHasCircularRingsAboutTheZAxis) {
  layer->turbulence = 0.0;
  // With turbulence 0 the wobble's factor is 0 whatever the variance, so both give the same rings.
  const double variances[] = {0.0, 0.5};
  for (double V : variances) {
    layer->variance = V;
    // The radius is the length of (0.3, 0.4), 0.5 at any height z.
    for (double z = -3.0; z <= 3.0; z += 0.7) EXPECT_EQ(value(qx::kColorWood, {0.3, 0.4, z}), 0.5);
    EXPECT_EQ(value(qx::kColorWood, {1.2, 1.6, 0.3}), 0.0); // r = 2
    EXPECT_EQ(value(qx::kColorWood, {0.0, -2.25, 0.3}), 0.25);
  }
}

TEST_F(ColorShaders, WoodWobblesItsRingsByTableSines) {
  layer->turbulence = 0.9;
  layer->variance = 0.4;
  for (const Point3 &p : samplePoints(100, -10.0, 10.0, 37)) {
    Point3 d = qx::vectorTurbulence(p.x, p.y, p.z);
    // As in Clouds, the variance noise is read at (y, x, z); Marble and Agate read theirs at (x,
    // y, z).
    double A = (1 - 0.4 * qx::noise(p.y, p.x, p.z)) * 0.9;
    double u = p.x + qx::sineWave(A * (p.x + d.x)), v = p.y + qx::sineWave(A * (p.y + d.y));
    double r = std::sqrt(u * u + v * v);
    // The value is the fraction of the radius, so it climbs from 0 towards 1 and drops back at
    // each whole radius.
    EXPECT_EQ(value(qx::kColorWood, p), r - std::trunc(r));
  }
}

TEST_F(ColorShaders, AgateAndGraniteFollowTheirSums) {
  layer->variance = 0.35;
  for (const Point3 &p : samplePoints(100, -10.0, 10.0, 41)) {
    double a = qx::turbulence(p.x, p.y, p.z) * (1 - 0.35 * qx::noise(p.x, p.y, p.z));
    double s = qx::sineWave(1.3 * a + 1.1 * p.z);
    // Maps the sine from -1..1 to 0..1 before the power, which lifts middle values: s = 0 gives
    // 0.5 to the 0.77, about 0.586.
    EXPECT_EQ(value(qx::kColorAgate, p), std::pow((s + 1) * 0.5, 0.77));

    double g = 0;
    // Six octaves with f = 1 to 32: each doubles the frequency, starting at 4, and halves the
    // weight.
    for (int k = 0; k < 6; ++k) {
      double f = std::ldexp(1.0, k);
      g += std::fabs(0.5 - qx::noise(4 * f * p.x, 4 * f * p.y, 4 * f * p.z)) / f;
    }
    EXPECT_EQ(value(qx::kColorGranite, p), g);
  }
}

TEST_F(ColorShaders, ValuesStayInTheirRanges) {
  layer->turbulence = 1.0;
  layer->variance = 0.5;
  for (const Point3 &p : samplePoints(3000, -50.0, 50.0, 43)) {
    double g = value(qx::kColorGranite, p);
    EXPECT_GE(g, 0.0);
    // Noise within 0..1 keeps each octave to at most 0.5 / f, and 0.5 * (1 + 1/2 + ... + 1/32) =
    // 0.984375.
    EXPECT_LE(g, 0.984375);
    double tu = qx::turbulence(p.x, p.y, p.z);
    EXPECT_GE(tu, 0.0);
    // 1 + 1/2 + 1/4 + 1/8 + 1/16.
    EXPECT_LE(tu, 1.9375);
    double w = value(qx::kColorWood, p);
    EXPECT_GE(w, 0.0);
    EXPECT_LT(w, 1.0);
  }
}

// ---- outside input ---------------------------------------------------------------

// Any double in a point or a parameter, and any kind, wash type or marble
// type: the shaders answer something and never step outside a table.
TEST_F(ColorShaders, OddNumbersAnywhereStayDefined) {
  // 3e9 is beyond a 32-bit integer and 1e300 beyond a 64-bit one, so they exercise conversions to
  // cell or table indices. The 0.5 runs each mode with ordinary numbers.
  const double odd[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, 3e9, -3e9, 0.5};
  const int16_t kinds[] = {2, 3, 4, 5, 6, 7, 8, 15, 16, 17, 18, 19, 20, 21, 24};
  const int16_t modes[] = {-32768, -1, 0, 1, 2, 3, 4, 5, 6, 7, 32767};
  for (double d : odd) {
    SCOPED_TRACE(d);
    for (int16_t kind : kinds)
      for (int16_t mode : modes) {
        layer->turbulence = d;
        layer->variance = d;
        layer->contrast = d;
        layer->variation = mode;
        layer->washType = mode;
        // No result is compared here; the calls only have to return.
        shade(kind, {d, 0.5, -d});
        shade(kind, {0.25, d, 1.5});
        // Ordinary parameters again, so the odd point is also tried without odd parameters beside
        // it.
        layer->turbulence = 0.5;
        layer->variance = 0.5;
        layer->contrast = 0.5;
        shade(kind, {d, d, d});
      }
  }
}

} // namespace
