// Drawing a pixel map onto a host surface: stretching, clipping to the surface
// and to the map, and the surfaces that draw nothing.

#include "render/pixmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace qx {
namespace {

// Each test paints a small map in which a pixel's bytes name its own column and row, draws it with
// QX_DrawPixMap onto a larger surface filled with a marker byte, and reads the surface back. A
// surface pixel therefore tells which map pixel it came from, or that nothing was drawn there.
// Expected results are functions from a surface position to a map position, compared over the
// whole surface and its spare row bytes. The remaining tests check which device context the map
// records and that unusable surfaces are left alone.
constexpr int kMapWidth = 100, kMapHeight = 50;
constexpr int kSurfaceWidth = 120, kSurfaceHeight = 60;
constexpr int kStride = kSurfaceWidth * 4 + 8; // rows with 8 bytes to spare
// 0xEE is 238, which no drawn byte can equal: blue stays below 100, green below 50, red is 7 and
// the fourth byte is 0xFF.
constexpr unsigned char kUntouched = 0xEE;
constexpr unsigned char kRed = 7;

// A map whose pixel (x, y) holds blue x, green y, red 7, and a surface filled
// with kUntouched.
class DrawTest : public ::testing::Test {
protected:
  void SetUp() override {
    map_ = pixmapNew(kMapWidth, kMapHeight);
    ASSERT_NE(map_, nullptr);
    for (int y = 0; y < kMapHeight; ++y)
      for (int x = 0; x < kMapWidth; ++x) {
        unsigned char *p = pixelAddress(map_, x, y);
        p[0] = static_cast<unsigned char>(x);
        p[1] = static_cast<unsigned char>(y);
        p[2] = kRed;
      }
    pixels_.assign(static_cast<size_t>(kStride) * kSurfaceHeight, kUntouched);
    // The surface only points into pixels_, so the vector must keep its storage while the surface
    // is in use.
    surface_ = QX_Surface{kSurfaceWidth, kSurfaceHeight, kStride, pixels_.data()};
  }
  void TearDown() override { pixmapFree(map_); }

  bool untouched() const {
    for (unsigned char b : pixels_)
      if (b != kUntouched) return false;
    return true;
  }

  PixMap *map_ = nullptr;
  std::vector<unsigned char> pixels_;
  QX_Surface surface_{};
};

// Where the surface pixel (x, y) takes its colour from: false when it is not
// drawn, otherwise the map pixel in *sx, *sy.
using Source = std::function<bool(int x, int y, int *sx, int *sy)>;

// Rectangles include their right and bottom edges: {10, 10, 109, 59} is 100 by 50 pixels, the
// map's own size.
struct Case {
  const char *name;
  bool wholeMap; // no source rectangle
  QX_Rect source, destination;
  Source expected;
};

Source inRect(int left, int top, int right, int bottom, std::function<int(int)> fx,
              std::function<int(int)> fy) {
  // The closure copies the bounds and both functions, so it outlives this call. It sets *sx and
  // *sy only for positions inside the rectangle.
  return [=](int x, int y, int *sx, int *sy) {
    if (x < left || x > right || y < top || y > bottom) return false;
    *sx = fx(x);
    *sy = fy(y);
    return true;
  };
}

Source nothing() {
  return [](int, int, int *, int *) { return false; };
}

TEST_F(DrawTest, StretchesAndClips) {
  // Column x of five samples the source at (x + 0.5) * 3 / 5, that is 0.3, 0.9, 1.5, 2.1 and 2.7,
  // which truncate to these indices.
  const int first[5] = {0, 0, 1, 2, 2}; // 3 columns sampled at 5 centres
  // Clipping must not shift the scale: a destination starting at -5 shows map column 5 at surface
  // column 0. The widest destination spans 2^32 columns, more than 32 bits can count; surface
  // column 0 lies halfway along it, giving map column 50 and likewise row 25. For the widest
  // source, neighbouring samples are about 35.8 million columns apart and the nearest to zero is
  // about 17.9 million away, so none falls on the map.
  const Case cases[] = {
      {"whole map unscaled",
       true,
       {},
       {10, 10, 109, 59},
       inRect(
           10, 10, 109, 59, [](int x) { return x - 10; }, [](int y) { return y - 10; })},
      {"enlarged twice",
       false,
       {0, 0, 1, 1},
       {0, 0, 3, 3},
       inRect(
           0, 0, 3, 3, [](int x) { return x / 2; }, [](int y) { return y / 2; })},
      {"halved picks centres",
       false,
       {0, 0, 3, 3},
       {0, 0, 1, 1},
       inRect(
           0, 0, 1, 1, [](int x) { return 2 * x + 1; }, [](int y) { return 2 * y + 1; })},
      {"three columns onto five",
       false,
       {0, 0, 2, 0},
       {0, 0, 4, 0},
       inRect(
           0, 0, 4, 0, [&](int x) { return first[x]; }, [](int) { return 0; })},
      {"offset source",
       false,
       {90, 40, 99, 49},
       {0, 0, 9, 9},
       inRect(
           0, 0, 9, 9, [](int x) { return x + 90; }, [](int y) { return y + 40; })},
      {"off the left and top",
       false,
       {0, 0, 19, 19},
       {-5, -5, 14, 14},
       inRect(
           0, 0, 14, 14, [](int x) { return x + 5; }, [](int y) { return y + 5; })},
      {"off the right and bottom",
       true,
       {},
       {110, 55, 209, 104},
       inRect(
           110, 55, 119, 59, [](int x) { return x - 110; }, [](int y) { return y - 55; })},
      {"source partly outside the map",
       false,
       {-2, -2, 1, 1},
       {0, 0, 3, 3},
       inRect(
           2, 2, 3, 3, [](int x) { return x - 2; }, [](int y) { return y - 2; })},
      {"source beyond the map", false, {100, 0, 110, 10}, {0, 0, 10, 10}, nothing()},
      {"source below the map", false, {0, 50, 10, 60}, {0, 0, 10, 10}, nothing()},
      {"inverted destination", true, {}, {10, 10, 5, 20}, nothing()},
      {"inverted source", false, {5, 5, 4, 9}, {0, 0, 9, 9}, nothing()},
      {"destination above and left", true, {}, {-100, -100, -1, -1}, nothing()},
      {"destination right of the surface", true, {}, {120, 0, 130, 10}, nothing()},
      {"widest destination",
       true,
       {},
       {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
       inRect(
           0, 0, kSurfaceWidth - 1, kSurfaceHeight - 1, [](int) { return 50; },
           [](int) { return 25; })},
      {"widest source",
       false,
       {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
       {0, 0, 119, 59},
       nothing()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Assigning the same size reuses the vector's storage, so surface_ still points at valid
    // pixels.
    pixels_.assign(pixels_.size(), kUntouched);
    QX_DeviceContext dc = &surface_;
    EXPECT_EQ(QX_DrawPixMap(map_, c.wholeMap ? nullptr : &c.source, &dc, &c.destination), QX_OK);
    int wrong = 0;
    for (int y = 0; y < kSurfaceHeight; ++y) {
      const unsigned char *row = pixels_.data() + y * kStride;
      // At five wrong pixels the comparison stops for this case, which keeps a broken mapping from
      // flooding the log; the spare bytes of later rows are still checked.
      for (int x = 0; x < kSurfaceWidth && wrong < 5; ++x) {
        const unsigned char *p = row + 4 * x;
        int sx = 0, sy = 0;
        unsigned char want[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
        if (c.expected(x, y, &sx, &sy)) {
          want[0] = static_cast<unsigned char>(sx);
          want[1] = static_cast<unsigned char>(sy);
          want[2] = kRed;
          // A drawn pixel has its fourth byte set to 0xFF, although the map stores three bytes per
          // pixel.
          want[3] = 0xFF;
        }
        for (int i = 0; i < 4; ++i)
          if (p[i] != want[i]) {
            ADD_FAILURE() << "surface pixel " << x << ", " << y << " byte " << i << ": "
                          << int{p[i]} << ", expected " << int{want[i]};
            ++wrong;
            break;
          }
      }
      // Writing past column 119 would land in these eight bytes before reaching the next row.
      for (int spare = kSurfaceWidth * 4; spare < kStride; ++spare)
        EXPECT_EQ(row[spare], kUntouched) << "row " << y;
    }
  }
}

TEST_F(DrawTest, RecordsTheDeviceContext) {
  const QX_Rect destination{0, 0, 9, 9};
  QX_DeviceContext dc = &surface_;
  QX_DrawPixMap(map_, nullptr, &dc, &destination);
  EXPECT_EQ(map_->deviceContext, &surface_);
  // A null context pointer clears the recorded handle rather than keeping the one from the
  // previous draw.
  QX_DrawPixMap(map_, nullptr, nullptr, &destination);
  EXPECT_EQ(map_->deviceContext, nullptr);
}

TEST_F(DrawTest, MissingOrUnusableSurfacesDrawNothing) {
  const QX_Rect destination{0, 0, 9, 9};
  EXPECT_EQ(QX_DrawPixMap(map_, nullptr, nullptr, &destination), QX_OK);
  QX_DeviceContext none = nullptr;
  EXPECT_EQ(QX_DrawPixMap(map_, nullptr, &none, &destination), QX_OK);
  // A row needs 480 bytes, so the second stride is one byte short. The others have no pixels, a
  // negative stride, or a side of zero or less.
  const QX_Surface unusable[] = {
      {kSurfaceWidth, kSurfaceHeight, kStride, nullptr},
      {kSurfaceWidth, kSurfaceHeight, kSurfaceWidth * 4 - 1, pixels_.data()},
      {kSurfaceWidth, kSurfaceHeight, -kStride, pixels_.data()},
      {0, kSurfaceHeight, kStride, pixels_.data()},
      {kSurfaceWidth, 0, kStride, pixels_.data()},
      {-1, -1, kStride, pixels_.data()},
  };
  for (const QX_Surface &s : unusable) {
    QX_Surface copy = s;
    QX_DeviceContext dc = &copy;
    EXPECT_EQ(QX_DrawPixMap(map_, nullptr, &dc, &destination), QX_OK);
    // The handle is recorded even when nothing can be drawn through it.
    EXPECT_EQ(map_->deviceContext, &copy);
  }
  EXPECT_TRUE(untouched());
}

} // namespace
} // namespace qx
