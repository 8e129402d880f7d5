/*
 * Checks the tiling passes, which shift the shading point and later blend the results shaded at
 * the shifted points. setTilePass selects the pass and pixel in the calling thread's state;
 * blendTileValue or blendTileVector then records the result, mixes it with the recorded ones or
 * leaves it alone, depending on that pass. The three shifted passes therefore have to run before
 * the blending pass.
 */
#include <gtest/gtest.h>

#include <thread>

#include "calling_context.h"
#include "shading/tile_pass.h"

namespace {

using qx::Point3;
using qx::TileFrame;

// With the default size the blend weights are column / 100 and row / 50, which keeps the expected
// values easy to work out.
constexpr TileFrame frameAt(int16_t column, int16_t row, int16_t width = 101, int16_t height = 51) {
  return TileFrame{-4.0, -2.0, column, row, width, height};
}

// The shift is twice the frame's origin, -8 in x and -4 in y: 1.5 becomes -6.5 and -0.25 becomes
// -4.25. The pixel plays no part in it, and pass 3 leaves the point as it is.
TEST(TilePass, ShiftsTheShadingPointAsThePassSays) {
  const Point3 p{1.5, -0.25, 1.477};
  struct Case {
    int16_t pass;
    Point3 expected;
  } cases[] = {
      {qx::TilePlain, {1.5, -0.25, 1.477}},   {qx::TileShiftY, {1.5, -4.25, 1.477}},
      {qx::TileShiftX, {-6.5, -0.25, 1.477}}, {qx::TileShiftXY, {-6.5, -4.25, 1.477}},
      {qx::TileBlend, {1.5, -0.25, 1.477}},   {3, {1.5, -0.25, 1.477}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pass);
    Point3 s = qx::setTilePass(qxtest::threadTile(), frameAt(7, 9), p, c.pass);
    EXPECT_EQ(s.x, c.expected.x);
    EXPECT_EQ(s.y, c.expected.y);
    EXPECT_EQ(s.z, c.expected.z);
  }
}

// Runs the passes of one layer (2, 1, 5, then 6) with fixed raw results.
double tileScalar(const TileFrame &frame, double v0, double v1, double v2, double v5) {
  const Point3 p{0.0, 0.0, 0.0};
  const struct {
    int16_t pass;
    double raw;
  } passes[] = {{qx::TileShiftX, v2}, {qx::TileShiftY, v1}, {qx::TileShiftXY, v5}};
  for (const auto &s : passes) {
    qx::setTilePass(qxtest::threadTile(), frame, p, s.pass);
    double value = s.raw;
    qx::blendTileValue(qxtest::threadTile(), &value);
    EXPECT_EQ(value, s.raw) << "recording passes leave the result alone";
  }
  // The blending pass takes the plain sample as input and overwrites it with the mix of all four.
  qx::setTilePass(qxtest::threadTile(), frame, p, qx::TileBlend);
  double value = v0;
  qx::blendTileValue(qxtest::threadTile(), &value);
  return value;
}

// For pixel (25, 10) the weights are 0.25 and 0.2, so the result is 0.8 * 0.28125 + 0.2 * 0.625 =
// 0.35. In a map one pixel wide or high, size - 1 is 0, so the weight has to be set to 0 instead
// of being divided out.
TEST(TilePass, BlendFadesFromThePlainSampleIntoTheShiftedOnes) {
  const double v0 = 0.125, v1 = 0.5, v2 = 0.75, v5 = 1.0;
  struct Case {
    TileFrame frame;
    double expected;
  } cases[] = {
      {frameAt(0, 0), v0},    // fx = fy = 0
      {frameAt(100, 0), v2},  // fx = 1
      {frameAt(0, 50), v1},   // fy = 1
      {frameAt(100, 50), v5}, // fx = fy = 1
      {frameAt(25, 10), 0.8 * (0.75 * v0 + 0.25 * v2) + 0.2 * (0.75 * v1 + 0.25 * v5)},
      {frameAt(0, 0, 1, 1), v0}, // one pixel wide and high: weight 0
      {frameAt(5, 0, 1, 11), v0},
      {frameAt(0, 3, 4, 1), v0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.frame.column << "," << c.frame.row << " of "
                                    << c.frame.width << "x" << c.frame.height);
    EXPECT_DOUBLE_EQ(tileScalar(c.frame, v0, v1, v2, v5), c.expected);
  }
  // At the edges the result must be exact, with no rounding left over from the mix.
  EXPECT_EQ(tileScalar(frameAt(0, 0), v0, v1, v2, v5), v0);
  EXPECT_EQ(tileScalar(frameAt(100, 0), v0, v1, v2, v5), v2);
}

// Both weights are 0.5, so each sample counts a quarter: (0 + 1 + 2 + 5) / 4 = 2 for x. The
// components differ by factors of ten, so a mix-up between them would show.
TEST(TilePass, VectorBlendWorksPerComponent) {
  const TileFrame frame = frameAt(50, 25); // fx = 0.5, fy = 0.5
  const Point3 origin{0.0, 0.0, 0.0};
  const struct {
    int16_t pass;
    Point3 raw;
  } passes[] = {{qx::TileShiftX, {2.0, 20.0, 200.0}},
                {qx::TileShiftY, {1.0, 10.0, 100.0}},
                {qx::TileShiftXY, {5.0, 50.0, 500.0}}};
  for (const auto &s : passes) {
    qx::setTilePass(qxtest::threadTile(), frame, origin, s.pass);
    Point3 v = s.raw;
    qx::blendTileVector(qxtest::threadTile(), &v);
    EXPECT_EQ(v.x, s.raw.x);
  }
  qx::setTilePass(qxtest::threadTile(), frame, origin, qx::TileBlend);
  Point3 v{0.0, 0.0, 0.0};
  qx::blendTileVector(qxtest::threadTile(), &v);
  EXPECT_DOUBLE_EQ(v.x, 2.0);
  EXPECT_DOUBLE_EQ(v.y, 20.0);
  EXPECT_DOUBLE_EQ(v.z, 200.0);
}

TEST(TilePass, PlainPassLeavesResultsAlone) {
  // This pixel has both weights at 1, so a blend made by mistake would replace the value entirely.
  qx::setTilePass(qxtest::threadTile(), frameAt(100, 50), {0.0, 0.0, 0.0}, qx::TilePlain);
  double value = 0.3;
  qx::blendTileValue(qxtest::threadTile(), &value);
  Point3 v{1.0, 2.0, 3.0};
  qx::blendTileVector(qxtest::threadTile(), &v);
  EXPECT_EQ(value, 0.3);
  EXPECT_EQ(v.z, 3.0);
}

// Shading on another thread neither sees nor disturbs this thread's passes.
TEST(TilePass, StateBelongsToTheCallingThread) {
  const TileFrame frame = frameAt(100, 0); // fx = 1: the blend answers V2
  qx::setTilePass(qxtest::threadTile(), frame, {0.0, 0.0, 0.0}, qx::TileShiftX);
  double recorded = 0.75;
  qx::blendTileValue(qxtest::threadTile(), &recorded);
  double otherResult = -1.0;
  // The lambda calls threadTile itself, so it gets the state of the new thread. It records 0.25
  // and must blend to that, not to the 0.75 recorded outside.
  std::thread other([&] {
    qx::setTilePass(qxtest::threadTile(), frameAt(0, 0), {0.0, 0.0, 0.0}, qx::TileShiftX);
    double v = 0.25;
    qx::blendTileValue(qxtest::threadTile(), &v);
    qx::setTilePass(qxtest::threadTile(), frame, {0.0, 0.0, 0.0}, qx::TileBlend);
    double v0 = 0.5;
    qx::blendTileValue(qxtest::threadTile(), &v0);
    otherResult = v0;
  });
  // Joining first makes the other thread's write to otherResult visible and complete before it is
  // read.
  other.join();
  EXPECT_EQ(otherResult, 0.25);
  qx::setTilePass(qxtest::threadTile(), frame, {0.0, 0.0, 0.0}, qx::TileBlend);
  double value = 0.5;
  qx::blendTileValue(qxtest::threadTile(), &value);
  EXPECT_EQ(value, 0.75);
}

} // namespace
