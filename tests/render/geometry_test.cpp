// Surface geometry: which pixels are inside, the tilted normals and the
// lowered points of the bevel, rounded edge, side walls and frame.

#include "render/lighting.h"

#include "render/prepare.h"

#include "qx32100.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qx {
namespace {

constexpr double kZ = 1.477;

struct Expected {
  int16_t x, y;
  int16_t inside;
  Point3 normal; // before normalising
  int drop;      // z is lowered by drop x factor x stepX
};

class Geometry : public testing::Test {
protected:
  void SetUp() override {
    texture_ = QX_AllocTexture();
    ASSERT_NE(texture_, nullptr);
  }
  void TearDown() override { QX_FreeTexture(texture_); }

  // A w x h picture with the given Bevel Width.
  void window(double bevelWidth, int16_t w = 100, int16_t h = 100) {
    texture_->bevelWidth = bevelWidth;
    setupWindow(texture_, w, h, 1);
  }
  int16_t run(int16_t type, int16_t x, int16_t y) {
    SampleState &s = texture_->sample;
    s.column = x;
    s.row = y;
    s.normal = {0.0, 0.0, 1.0};
    s.shadingPoint = {0.25, -0.5, kZ};
    return surfaceGeometry(texture_, type);
  }
  // Runs every case and compares with the expected normal, normalised here,
  // and the expected z.
  void check(int16_t type, const Expected *cases, size_t count, double factor) {
    const SampleState &s = texture_->sample;
    for (size_t i = 0; i < count; ++i) {
      const Expected &c = cases[i];
      SCOPED_TRACE(testing::Message()
                   << "type " << type << " pixel (" << c.x << ", " << c.y << ")");
      ASSERT_EQ(run(type, c.x, c.y), c.inside);
      if (!c.inside) continue;
      Point3 n = c.normal;
      double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
      EXPECT_DOUBLE_EQ(s.normal.x, n.x / len);
      EXPECT_DOUBLE_EQ(s.normal.y, n.y / len);
      EXPECT_DOUBLE_EQ(s.normal.z, n.z / len);
      EXPECT_DOUBLE_EQ(s.shadingPoint.z, kZ - c.drop * factor * s.stepX);
      EXPECT_EQ(s.shadingPoint.x, 0.25);
      EXPECT_EQ(s.shadingPoint.y, -0.5);
    }
  }
  Texture *texture_ = nullptr;
};

TEST_F(Geometry, FlatAndUnknownTypesLeaveEverythingAlone) {
  window(0.1);
  for (int16_t type : {int16_t{0}, int16_t{5}, int16_t{-1}, int16_t{32767}})
    for (int16_t x : {0, 2, 50, 99})
      for (int16_t y : {0, 3, 50, 99}) {
        ASSERT_EQ(run(type, x, y), 1);
        const SampleState &s = texture_->sample;
        EXPECT_EQ(s.normal.x, 0.0);
        EXPECT_EQ(s.normal.y, 0.0);
        EXPECT_EQ(s.normal.z, 1.0);
        EXPECT_EQ(s.shadingPoint.z, kZ);
      }
}

TEST_F(Geometry, BevelFacesAndCorners) {
  window(0.1); // 5 pixels, inner rectangle 5..95
  const Expected cases[] = {
      {50, 50, 1, {0, 0, 1}, 0},   {5, 5, 1, {0, 0, 1}, 0},     {95, 95, 1, {0, 0, 1}, 0},
      {97, 50, 1, {0.3, 0, 1}, 2}, {1, 50, 1, {-0.3, 0, 1}, 4}, {50, 97, 1, {0, 0.3, 1}, 2},
      {50, 0, 1, {0, -0.3, 1}, 5}, {2, 1, 1, {0, -0.3, 1}, 4},  // top-left, x >= y
      {1, 2, 1, {-0.3, 0, 1}, 4},  {3, 3, 1, {0, -0.3, 1}, 2},  // tie: top face
      {2, 97, 1, {-0.3, 0, 1}, 3}, {3, 97, 1, {0, 0.3, 1}, 2},  // bottom-left
      {97, 2, 1, {0, -0.3, 1}, 3}, {97, 4, 1, {0.3, 0, 1}, 2},  // top-right
      {98, 97, 1, {0.3, 0, 1}, 3}, {96, 96, 1, {0, 0.3, 1}, 1}, // bottom-right
  };
  check(kGeometryBevel, cases, std::size(cases), 0.3);
}

TEST_F(Geometry, RoundedCornersAreQuarterCircles) {
  window(0.1);
  const Expected cases[] = {
      {0, 0, 0, {}, 0},              // sqrt(50) > 5 from (5, 5)
      {2, 2, 1, {-0.6, -0.6, 1}, 3}, // inside the corner: both components stay
      {97, 50, 1, {0.4, 0, 1}, 2},
      {50, 1, 1, {0, -0.8, 1}, 4},
      {99, 99, 0, {}, 0},            // sqrt(32) > 5 from (95, 95)
      {98, 99, 1, {0.6, 0.8, 1}, 4}, // exactly 5 away: inside
      {1, 99, 0, {}, 0},
      {50, 50, 1, {0, 0, 1}, 0},
  };
  check(kGeometryRounded, cases, std::size(cases), 0.3);
}

TEST_F(Geometry, SideWallsAlongTheLeftAndTopWithCutEnds) {
  window(0.1);
  const Expected cases[] = {
      {50, 50, 1, {0, 0, 1}, 0}, {97, 50, 1, {0, 0, 1}, 0}, // no wall on the right
      {50, 97, 1, {0, 0, 1}, 0}, {2, 50, 1, {-1, 0, 0}, 3},
      {50, 2, 1, {0, -1, 0}, 3}, {2, 1, 1, {0, -1, 0}, 4},  // top-left, x >= y
      {1, 2, 1, {-1, 0, 0}, 4},  {1, 98, 0, {}, 0},         // (100 - 98) + 1 < 5
      {2, 98, 0, {}, 0},         {3, 98, 1, {-1, 0, 0}, 3}, // (100 - 98) + 3 = 5
      {98, 1, 0, {}, 0},         {97, 3, 1, {0, -1, 0}, 2}, // (100 - 97) + 3 >= 5
  };
  check(kGeometrySideWalls, cases, std::size(cases), 1.0);
}

TEST_F(Geometry, FrameIsARidgeAroundATransparentMiddle) {
  window(0.2); // 10 pixels, slopes 3 wide
  const Expected cases[] = {
      {1, 50, 1, {-0.3, 0, 1}, 9}, // outer slope
      {2, 50, 1, {-0.3, 0, 1}, 8}, {98, 50, 1, {0.3, 0, 1}, 8},
      {3, 50, 1, {0, 0, 1}, 0},    {5, 50, 1, {0, 0, 1}, 0},   // flat top of the ridge
      {7, 50, 1, {0, 0, 1}, 0},    {8, 50, 1, {0.3, 0, 1}, 2}, // inner slope faces inward
      {50, 9, 1, {0, 0.3, 1}, 1},  {10, 50, 0, {}, 0},
      {50, 50, 0, {}, 0},          {1, 1, 1, {0, -0.3, 1}, 9}, // corner of the outer slope
  };
  check(kGeometryFrame, cases, std::size(cases), 0.3);

  window(0.0);
  for (int16_t x : {0, 1, 50, 99}) EXPECT_EQ(run(kGeometryFrame, x, 0), 0);
}

TEST_F(Geometry, NormalIsOfUnitLengthEverywhereWhateverTheBevel) {
  // Stored bevel widths may be anything; their bands and corners must never
  // leave a normal that is not of unit length or a sample that differs
  // between calls.
  for (double width : {0.0, 0.1, 0.5, 1.0, 3.0, -0.2, 1e300, -1e300, std::nan("")}) {
    window(width, 60, 40);
    for (int16_t type = 0; type <= 4; ++type)
      for (int16_t y = 0; y < 40; ++y)
        for (int16_t x = 0; x < 60; ++x) {
          int16_t inside = run(type, x, y);
          const Point3 &n = texture_->sample.normal;
          double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
          ASSERT_NEAR(len, 1.0, 1e-15)
              << "width " << width << " type " << type << " (" << x << ", " << y << ")";
          ASSERT_TRUE(std::isfinite(texture_->sample.shadingPoint.z));
          ASSERT_EQ(run(type, x, y), inside);
        }
  }
}

} // namespace
} // namespace qx
