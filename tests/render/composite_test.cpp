// Compositing a layer colour into the working colour by transfer mode and
// opacity, and the hue conversions of the hue mode.

#include "render/composite.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qx {
namespace {

// The expected alpha is either the layer's or the working colour's own, carried over without
// arithmetic, so it is compared exactly. The colour channels go through sums such as 0.8 - 0.5,
// which doubles don't hold exactly, hence the tolerance.
void expectColour(const Rgba &got, const Rgba &want, const char *what) {
  EXPECT_NEAR(got.r, want.r, 1e-12) << what;
  EXPECT_NEAR(got.g, want.g, 1e-12) << what;
  EXPECT_NEAR(got.b, want.b, 1e-12) << what;
  EXPECT_EQ(got.a, want.a) << what;
}

TEST(CompositeLayer, EveryModeAtFullOpacity) {
  struct Case {
    const char *what;
    int16_t mode;
    Rgba s, d, want;
  } cases[] = {
      {"replace takes S and its alpha",
       0,
       {0.2, 0.4, 0.6, 1},
       {0.9, 0.9, 0.9, 0.3},
       {0.2, 0.4, 0.6, 1}},
      {"blend 75", 1, {1, 0, 0.5, 1}, {0, 1, 0.5, 0.3}, {0.75, 0.25, 0.5, 0.3}},
      {"blend 50", 2, {1, 0, 0.5, 1}, {0, 1, 0.5, 0.3}, {0.5, 0.5, 0.5, 0.3}},
      {"blend 25", 3, {1, 0, 0.5, 1}, {0, 1, 0.5, 0.3}, {0.25, 0.75, 0.5, 0.3}},
      {"add clamps above 1", 4, {0.5, 0.1, 0, 1}, {0.8, 0.5, 0, 1}, {1, 0.6, 0, 1}},
      {"subtract", 5, {0.5, 0.1, 0, 1}, {0.8, 0.5, 0, 1}, {0.3, 0.4, 0, 1}},
      {"subtract clamps below 0", 5, {0.9, 0.1, 0, 1}, {0.8, 0.5, 0, 1}, {0, 0.4, 0, 1}},
      {"add grey adds the plain mean", 6, {0.3, 0.6, 0, 1}, {0.1, 0.5, 0.9, 1}, {0.4, 0.8, 1, 1}},
      {"subtract grey", 7, {0.3, 0.6, 0, 1}, {0.1, 0.5, 0.9, 1}, {0, 0.2, 0.6, 1}},
      {"add offset of mid-grey changes nothing",
       8,
       {0.5, 0.5, 0.5, 1},
       {0.8, 0.5, 0, 1},
       {0.8, 0.5, 0, 1}},
      {"add offset", 8, {1, 0, 0.75, 1}, {0.8, 0.5, 0, 1}, {1, 0, 0.25, 1}},
      {"multiply", 10, {0.5, 0.25, 2, 1}, {0.8, 0.4, 0.5, 0.7}, {0.4, 0.1, 1, 0.7}},
      {"mode 11 changes nothing",
       11,
       {0.5, 0.25, 1, 1},
       {0.8, 0.4, 0.5, 0.7},
       {0.8, 0.4, 0.5, 0.7}},
      {"mode 300 changes nothing",
       300,
       {0.5, 0.25, 1, 1},
       {0.8, 0.4, 0.5, 0.7},
       {0.8, 0.4, 0.5, 0.7}},
      {"a negative mode changes nothing",
       -1,
       {0.5, 0.25, 1, 1},
       {0.8, 0.4, 0.5, 0.7},
       {0.8, 0.4, 0.5, 0.7}},
  };
  for (const Case &c : cases) {
    Rgba d = c.d;
    compositeLayer(c.s, &d, c.mode);
    expectColour(d, c.want, c.what);
  }
}

TEST(CompositeLayer, OpacityZeroLeavesEveryModeAlone) {
  // The range takes in -1 and 11, which select no mode, and 0, where taking the layer's alpha
  // would turn 0.5 into 0. The old colour must come back bit for bit, so nothing here uses a
  // tolerance.
  for (int16_t mode = -1; mode <= 12; ++mode) {
    Rgba d{0.3, 0.6, 0.9, 0.5};
    compositeLayer(Rgba{1, 0, 0.2, 0}, &d, mode);
    EXPECT_EQ(d.r, 0.3) << "mode " << mode;
    EXPECT_EQ(d.g, 0.6) << "mode " << mode;
    EXPECT_EQ(d.b, 0.9) << "mode " << mode;
    EXPECT_EQ(d.a, 0.5) << "mode " << mode;
  }
}

TEST(CompositeLayer, PartialOpacityBlendsBackTowardTheOldColour) {
  // Replace at half opacity: a white layer on black gives grey, and the
  // working alpha becomes the layer's.
  Rgba d{0, 0, 0, 1};
  compositeLayer(Rgba{1, 1, 1, 0.5}, &d, kTransferReplace);
  expectColour(d, {0.5, 0.5, 0.5, 0.5}, "replace at 0.5");
  // Add at a quarter: a quarter of the way from D to the clamped sum.
  d = {0.8, 0.5, 0, 1};
  // Red sums to 1.3, clamps to 1, and a quarter of the way from 0.8 is 0.85. Clamping after the
  // blend instead would give 0.925.
  compositeLayer(Rgba{0.5, 0.1, 0, 0.25}, &d, kTransferAdd);
  expectColour(d, {0.85, 0.525, 0, 1}, "add at 0.25");
  // Multiply at 0.5.
  d = {0.8, 0.4, 1, 1};
  compositeLayer(Rgba{0, 0.5, 1, 0.5}, &d, kTransferMultiply);
  expectColour(d, {0.4, 0.3, 1, 1}, "multiply at 0.5");
}

TEST(CompositeLayer, HueShiftTurnsByTheLayersValue) {
  struct Case {
    const char *what;
    Rgba s, d, want;
  } cases[] = {
      {"a black layer leaves the hue", {0, 0, 0, 1}, {0.8, 0.4, 0.2, 1}, {0.8, 0.4, 0.2, 1}},
      {"a white layer turns red a full circle", {1, 1, 1, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}},
      {"a white layer turns any hue a full circle",
       {1, 1, 1, 1},
       {0.2, 0.8, 0.5, 1},
       {0.2, 0.8, 0.5, 1}},
      {"value 0.5 turns red to cyan", {0.5, 0.5, 0.5, 1}, {1, 0, 0, 1}, {0, 1, 1, 1}},
      {"the layer's value, not its hue, turns", {0, 0, 0.5, 1}, {1, 0, 0, 1}, {0, 1, 1, 1}},
      {"grey has no hue to turn", {0.5, 0.5, 0.5, 1}, {0.4, 0.4, 0.4, 1}, {0.4, 0.4, 0.4, 1}},
      {"a layer value beyond 1 names no hue and leaves D",
       {3, 3, 3, 1},
       {1, 0, 0, 1},
       {1, 0, 0, 1}},
  };
  for (const Case &c : cases) {
    Rgba d = c.d;
    compositeLayer(c.s, &d, kTransferHueShift);
    expectColour(d, c.want, c.what);
  }
}

// Hue runs from 0 to 1, so neighbouring primaries and secondaries lie a sixth apart. For 0.5,
// 0.25, 0.25 the saturation is (0.5 - 0.25) / 0.5 = 0.5. Greys and black report hue and saturation
// 0, where the formulas would divide by zero.
TEST(HsvConversion, PrimariesAndGreys) {
  struct Case {
    double r, g, b;
    Hsv hsv;
  } cases[] = {
      {1, 0, 0, {0, 1, 1}},
      {1, 1, 0, {1.0 / 6, 1, 1}},
      {0, 1, 0, {1.0 / 3, 1, 1}},
      {0, 1, 1, {0.5, 1, 1}},
      {0, 0, 1, {2.0 / 3, 1, 1}},
      {1, 0, 1, {5.0 / 6, 1, 1}},
      {0.5, 0.25, 0.25, {0, 0.5, 0.5}},
      {0.6, 0.6, 0.6, {0, 0, 0.6}},
      {0, 0, 0, {0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "rgb " << c.r << ", " << c.g << ", " << c.b);
    Hsv hsv = rgbToHsv(c.r, c.g, c.b);
    EXPECT_NEAR(hsv.h, c.hsv.h, 1e-12);
    EXPECT_EQ(hsv.s, c.hsv.s);
    EXPECT_EQ(hsv.v, c.hsv.v);
    // Starting from -1, outside the range of the cases, shows an output that was not written.
    double r = -1, g = -1, b = -1;
    ASSERT_TRUE(hsvToRgb(hsv.h, hsv.s, hsv.v, &r, &g, &b));
    EXPECT_NEAR(r, c.r, 1e-12);
    EXPECT_NEAR(g, c.g, 1e-12);
    EXPECT_NEAR(b, c.b, 1e-12);
  }
}

TEST(HsvConversion, HueOneIsHueZeroAndOtherHuesNameNoSector) {
  double r = -1, g = -1, b = -1;
  ASSERT_TRUE(hsvToRgb(1.0, 1.0, 1.0, &r, &g, &b));
  EXPECT_EQ(r, 1.0);
  EXPECT_EQ(g, 0.0);
  EXPECT_EQ(b, 0.0);
  // NaN compares false with every number, so a range check written as "below 0 or above 1" would
  // let it through.
  for (double h : {-0.25, 1.2, 5.0, std::nan("")}) {
    r = g = b = -1;
    EXPECT_FALSE(hsvToRgb(h, 1.0, 1.0, &r, &g, &b)) << "hue " << h;
    EXPECT_EQ(r, -1.0);
    EXPECT_EQ(g, -1.0);
    EXPECT_EQ(b, -1.0);
  }
}

} // namespace
} // namespace qx
