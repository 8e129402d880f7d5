// Incremental drawing: which samples each form evaluates and where it writes
// them, progress callbacks, continued drawing with its results and last rows,
// strips (which give the whole drawing's pixels, pictures and world points
// alike), and the layer caches and light preview of a continued drawing.

#include "bmp_files.h"
#include "memory_balance.h"
#include "render/caches.h"
#include "render/composite.h"
#include "render/evaluate.h"
#include "render/pixmap.h"
#include "render/prepare.h"

#include "qx32100.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace qx {
namespace {

using Bytes = std::array<int, 3>;

// A pixel's bytes lie blue first in memory; the answer is in red, green, blue order, as the tests
// write their colours.
Bytes pixelBytes(const PixMap *map, int x, int y) {
  const unsigned char *p = pixelAddress(map, x, y);
  return {p[2], p[1], p[0]};
}

// The bytes a picture pixel comes out as after a drawing has read it (b / 255)
// and written it (the integer part of v x 255), scaled by f.
Bytes drawnBytes(const PixMap *picture, int x, int y, double f = 1.0) {
  // The expected value takes the same conversions as the drawing because the integer part drops
  // fractions: a byte of 7 at half strength is 3.5 and comes out as 3.
  Bytes in = pixelBytes(picture, x, y), out{};
  for (int i = 0; i < 3; ++i)
    out[i] = channelToByte(byteToChannel(static_cast<uint8_t>(in[i])) * f);
  return out;
}

// A texture whose one layer is an Image Map shown by Replace, lights off,
// prepared for a map of the given size; its picture map holds a pattern that
// tells every pixel apart (the drawing finds no picture file and keeps it).
class Draw : public MemoryBalance {
protected:
  void SetUp() override {
    MemoryBalance::SetUp();
    texture_ = QX_AllocTexture();
    ASSERT_NE(texture_, nullptr);
    // With the lights off a layer's colour reaches the map unshaded, so tests can compare pixels
    // with picture bytes directly.
    for (Light &l : texture_->lights) l.state = kLightOff;
    GetLayer(texture_, 0)->kind = kColorImageMap;
  }
  // The preparation holds a lock on the map, so it is cleaned up while the map still exists. The
  // base class comes last, after everything the fixture allocated has been released.
  void TearDown() override {
    QX_RenderCleanup(texture_);
    QX_FreeTexture(texture_);
    QX_FreePixMap(map_);
    MemoryBalance::TearDown();
  }
  // Leaves the map without caches when cacheLayers is negative. Caches are allocated before the
  // preparation, since the light preview tests expect lightCache to be set as soon as this
  // returns. It overwrites map_, so a test that calls it twice must clean up and free the old map
  // first.
  void prepare(int16_t width, int16_t height, int16_t cacheLayers = -1) {
    map_ = QX_AllocPixMap(width, height);
    ASSERT_NE(map_, nullptr);
    if (cacheLayers >= 0) {
      ASSERT_EQ(QX_AllocCaches(map_, cacheLayers), 1);
    }
    QX_RenderPrepare(texture_, map_);
    for (int16_t i = 0; i < texture_->layerCount; ++i)
      if (PixMap *picture = state()->pictures[i]) fillPattern(picture, i);
  }
  // Red gives the column, green the row and blue the layer: pixel (5, 2) of layer 0 is 11, 17, 40.
  // Columns stay distinct up to 127 and rows up to 36, where the bytes reach 255; larger pictures
  // would wrap around.
  static void fillPattern(PixMap *picture, int seed) {
    for (int y = 0; y < picture->height; ++y)
      for (int x = 0; x < picture->width; ++x) {
        unsigned char *p = pixelAddress(picture, x, y);
        p[2] = static_cast<unsigned char>(x * 2 + 1);
        p[1] = static_cast<unsigned char>(y * 7 + 3);
        p[0] = static_cast<unsigned char>(seed * 60 + 40);
      }
  }
  // Paints every pixel of a map with one marker colour.
  static void fill(PixMap *map, double r, double g, double b) {
    for (int y = 0; y < map->height; ++y)
      for (int x = 0; x < map->width; ++x) setPixel(map, x, y, r, g, b);
  }
  PixMap *picture(int16_t layer = 0) { return state()->pictures[layer]; }
  RenderState *state() { return texture_->sample.renderState; }
  // Whether row y of map shows the picture row `pictureRow`, sampled at
  // columns that are multiples of step.
  ::testing::AssertionResult rowShows(const PixMap *map, int y, int pictureRow, int step = 1,
                                      double f = 1.0) {
    // x - x % step is the column of the sample whose block covers x: at step 2, columns 2 and 3
    // both show picture column 2. Rows are not rounded here, so the caller passes the sampled row
    // itself.
    for (int x = 0; x < map->width; ++x) {
      Bytes want = drawnBytes(picture(), x - x % step, pictureRow, f), got = pixelBytes(map, x, y);
      if (got != want)
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << got[0] << "," << got[1] << "," << got[2]
               << ", want " << want[0] << "," << want[1] << "," << want[2];
    }
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult rowUntouched(const PixMap *map, int y, const Bytes &marker) {
    for (int x = 0; x < map->width; ++x)
      if (pixelBytes(map, x, y) != marker)
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") was drawn";
    return ::testing::AssertionSuccess();
  }

  Texture *texture_ = nullptr;
  PixMap *map_ = nullptr;
};

TEST_F(Draw, EveryPixelAtStepOne) {
  prepare(7, 5);
  EXPECT_EQ(QX_DrawTexture(texture_, map_, 1, 1, nullptr), 0);
  for (int y = 0; y < 5; ++y) EXPECT_TRUE(rowShows(map_, y, y));
  EXPECT_EQ(map_->lockCount, 1); // the preparation's lock only
}

// One sample colours a 2 x 2 block, so rows 0 and 1 both show picture row 0, and rows 2 and 3 show
// picture row 2.
TEST_F(Draw, StepTwoFillsBlocksFromTheirTopLeftSample) {
  prepare(4, 4);
  EXPECT_EQ(QX_DrawTexture(texture_, map_, 2, 1, nullptr), 0);
  for (int y = 0; y < 4; ++y) EXPECT_TRUE(rowShows(map_, y, y - y % 2, 2)) << "row " << y;
}

TEST_F(Draw, TheWorkingColourIsThePixelAlreadyThere) {
  GetLayer(texture_, 0)->transferMode = kTransferBlend50;
  prepare(6, 3);
  fill(map_, 0.0, 0.0, 0.0);
  QX_DrawTexture(texture_, map_, 1, 1, nullptr);
  for (int y = 0; y < 3; ++y) EXPECT_TRUE(rowShows(map_, y, y, 1, 0.5));
  // Drawn again over itself, the picture comes three quarters of the way.
  QX_DrawTexture(texture_, map_, 1, 1, nullptr);
  // The second pass starts from the stored bytes, already cut to integers, so the expectation cuts
  // twice too. Green of pixel (5, 2) is 17: the first pass leaves 8 from 8.5, the second goes
  // halfway from 8 to 17 and stores 12 from 12.5.
  Bytes once = drawnBytes(picture(), 5, 2, 0.5), twice = pixelBytes(map_, 5, 2);
  Bytes pic = pixelBytes(picture(), 5, 2);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(twice[i], channelToByte(byteToChannel(static_cast<uint8_t>(once[i])) +
                                      (byteToChannel(static_cast<uint8_t>(pic[i])) -
                                       byteToChannel(static_cast<uint8_t>(once[i]))) *
                                          0.5));
}

struct Report {
  int16_t height, rowsDone;
  PixMap *map;
};
std::vector<Report> gReports;
// The row count at which the callbacks ask for a stop. The reported counts are positive, so -1
// lets a drawing run to its end.
int16_t gStopAt = -1;

// This form of callback has no context argument, so its reports go through a global. A result
// other than 0 ends the drawing, and the report that caused the stop is still recorded.
int16_t recordProgress(int16_t height, int16_t rowsDone, QX_PixMap *map) {
  gReports.push_back({height, rowsDone, map});
  return rowsDone == gStopAt ? 1 : 0;
}

// Collects into the vector passed as context and leaves gReports alone, which lets the test tell
// which callback ran. The stopping row still comes from gStopAt.
int16_t recordProgressEx(int16_t height, int16_t rowsDone, QX_PixMap *map, void *context) {
  static_cast<std::vector<Report> *>(context)->push_back({height, rowsDone, map});
  return rowsDone == gStopAt ? 1 : 0;
}

// A report comes when the rows done reach a multiple of the interval, and the end of the drawing
// brings none of its own: 25 rows at interval 10 report 10 and 20. Interval 0 reports nothing.
// Stopping at 20 with step 5 leaves rows 20 to 24 undrawn.
TEST_F(Draw, ProgressAfterEveryIntervalRowsAndStopOnRequest) {
  prepare(3, 25);
  struct Case {
    int16_t step, interval, stopAt;
    std::vector<int16_t> reports;
    int rowsDrawn;
  } cases[] = {
      {1, 10, -1, {10, 20}, 25}, {1, 10, 10, {10}, 10},
      {1, 0, -1, {}, 25},        {2, 4, -1, {4, 8, 12, 16, 20, 24}, 25},
      {5, 10, 20, {10, 20}, 20},
  };
  // These bytes are what fill() stores for 0.2, 0.4, 0.6. The blue of 153 differs from the 40 of
  // layer 0's pattern, so a drawn pixel can't pass for an untouched one.
  const Bytes marker{51, 102, 153};
  for (bool withContext : {false, true}) {
    for (const Case &c : cases) {
      std::string what = "step " + std::to_string(c.step) + ", interval " +
                         std::to_string(c.interval) + ", stop at " + std::to_string(c.stopAt) +
                         (withContext ? ", with context" : "");
      // Painted again for each case, or rows drawn by the case before would hide that a stopped
      // drawing left them out.
      fill(map_, 0.2, 0.4, 0.6);
      gReports.clear();
      gStopAt = c.stopAt;
      std::vector<Report> reports;
      int16_t result =
          withContext
              ? QXE_DrawTextureEx(texture_, map_, c.step, c.interval, recordProgressEx, &reports)
              : QX_DrawTexture(texture_, map_, c.step, c.interval, recordProgress);
      // A stopped drawing answers 0 just like a complete one, so a caller learns of the stop only
      // from its own callback.
      EXPECT_EQ(result, 0) << what;
      if (!withContext) reports = gReports;
      EXPECT_TRUE(gReports.empty() || !withContext) << what;
      ASSERT_EQ(reports.size(), c.reports.size()) << what;
      for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].height, 25) << what;
        EXPECT_EQ(reports[i].rowsDone, c.reports[i]) << what;
        EXPECT_EQ(reports[i].map, map_) << what;
      }
      for (int y = 0; y < 25; ++y) {
        if (y < c.rowsDrawn)
          EXPECT_TRUE(rowShows(map_, y, y - y % c.step, c.step)) << what;
        else
          EXPECT_TRUE(rowUntouched(map_, y, marker)) << what;
      }
    }
  }
}

// It returns 0, which asks the drawing to go on, so the drawing has to end because the preparation
// is gone and not because of the answer.
int16_t cleanUpFromProgress(int16_t, int16_t, QX_PixMap *, void *context) {
  QX_RenderCleanup(static_cast<QX_Texture *>(context));
  return 0;
}

TEST_F(Draw, AHostThatCleansUpFromItsCallbackEndsTheDrawing) {
  prepare(3, 10);
  const Bytes marker{51, 102, 153};
  fill(map_, 0.2, 0.4, 0.6);
  // The first report comes after four rows, so rows 4 to 9 must keep the marker. The lock count of
  // 0 afterwards shows that neither the preparation's lock nor one taken by the drawing is left
  // over.
  EXPECT_EQ(QXE_DrawTextureEx(texture_, map_, 1, 4, cleanUpFromProgress, texture_), 0);
  EXPECT_EQ(QX_IsRenderPrepared(texture_), 0);
  for (int y = 4; y < 10; ++y) EXPECT_TRUE(rowUntouched(map_, y, marker));
  EXPECT_EQ(map_->lockCount, 0);
}

TEST_F(Draw, NothingIsDrawnWithoutPreparationOrWithAStepBelowOne) {
  prepare(4, 4);
  const Bytes marker{51, 102, 153};
  fill(map_, 0.2, 0.4, 0.6);
  // -32768 is the lowest int16_t, whose negation doesn't fit the type. A refused call must leave
  // the last row at 99 and must not mark a continued drawing as begun.
  for (int16_t step : {0, -1, -32768}) {
    EXPECT_EQ(QX_DrawTexture(texture_, map_, step, 1, nullptr), 0);
    int16_t last = 99;
    EXPECT_EQ(QX_DrawTextureContinue(texture_, map_, step, 4, &last), 0);
    EXPECT_EQ(last, 99);
    EXPECT_EQ(state()->drawing, 0);
  }
  // From here on the texture has no preparation. Each form of drawing answers 0 and leaves the
  // outputs and the map as they were, and an abort does nothing harmful.
  QX_RenderCleanup(texture_);
  int16_t last = 99, rect[4] = {9, 9, 9, 9};
  EXPECT_EQ(QX_DrawTexture(texture_, map_, 1, 1, nullptr), 0);
  EXPECT_EQ(QXE_DrawTextureEx(texture_, map_, 1, 1, nullptr, nullptr), 0);
  EXPECT_EQ(QX_DrawTextureContinue(texture_, map_, 1, 4, &last), 0);
  EXPECT_EQ(QX_DrawTextureStrip(texture_, map_, 4, 4, 0, rect), 0);
  QX_DrawTextureAbort(texture_);
  EXPECT_EQ(last, 99);
  EXPECT_EQ(rect[0], 9);
  for (int y = 0; y < 4; ++y) EXPECT_TRUE(rowUntouched(map_, y, marker));
  EXPECT_EQ(QX_DrawTexture(nullptr, map_, 1, 1, nullptr), 0);
  // Prepared again so that the null map is the only reason left for the refusals below.
  QX_RenderPrepare(texture_, map_);
  EXPECT_EQ(QX_DrawTexture(texture_, nullptr, 1, 1, nullptr), 0);
  EXPECT_EQ(QX_DrawTextureContinue(texture_, nullptr, 1, 4, &last), 0);
  EXPECT_EQ(QX_DrawTextureStrip(texture_, nullptr, 4, 4, 0, rect), 0);
}

// The calls count sampled rows, and the last row is the bottom of the last block, even past the
// map: 10 rows at step 3 sample rows 0, 3, 6 and 9 and report 11. Two rows per call therefore end
// at 5 and then 11. Zero or fewer rows per call make no progress and answer 1 each time, so a loop
// that waits for 0 would not end.
TEST_F(Draw, ContinuedDrawingResultsAndLastRows) {
  struct Case {
    int16_t height, step, rowsPerCall;
    std::vector<std::pair<int16_t, int16_t>> calls; // result, last row
  } cases[] = {
      {12, 1, 5, {{1, 4}, {1, 9}, {0, 11}}}, {10, 3, 10, {{0, 11}}}, {10, 3, 2, {{1, 5}, {0, 11}}},
      {4, 1, 0, {{1, -1}, {1, -1}}},         {4, 1, -3, {{1, -1}}},
  };
  prepare(5, 12);
  for (const Case &c : cases) {
    // prepare() replaces map_, so the old map is released here, after the cleanup that gives up
    // its lock. This also ends a drawing that the previous case left unfinished; the prepare()
    // before the loop serves the first round.
    QX_RenderCleanup(texture_);
    QX_FreePixMap(map_);
    prepare(5, c.height);
    std::string what = std::to_string(c.height) + " rows, step " + std::to_string(c.step) + ", " +
                       std::to_string(c.rowsPerCall) + " per call";
    for (size_t i = 0; i < c.calls.size(); ++i) {
      int16_t last = -99;
      EXPECT_EQ(QX_DrawTextureContinue(texture_, map_, c.step, c.rowsPerCall, &last),
                c.calls[i].first)
          << what << ", call " << i;
      EXPECT_EQ(last, c.calls[i].second) << what << ", call " << i;
    }
    // A case whose last call answers 1 has not drawn all its rows, so there is no whole picture to
    // compare.
    if (c.calls.back().first != 0) continue;
    for (int y = 0; y < c.height; ++y)
      EXPECT_TRUE(rowShows(map_, y, y - y % c.step, c.step)) << what;
  }
}

TEST_F(Draw, LaterCallsKeepTheFirstSetupAndAbortStartsAgain) {
  prepare(5, 12);
  int16_t last = 0;
  EXPECT_EQ(QX_DrawTextureContinue(texture_, map_, 1, 5, &last), 1);
  EXPECT_EQ(last, 4);
  // A different step takes effect only with the next drawing.
  EXPECT_EQ(QX_DrawTextureContinue(texture_, map_, 3, 2, &last), 1);
  // Two more rows at the first step of 1 end at row 6. After the abort, one row at step 3 starts
  // again from the top and covers rows 0 to 2.
  EXPECT_EQ(last, 6);
  QX_DrawTextureAbort(texture_);
  EXPECT_EQ(state()->drawing, 0);
  EXPECT_EQ(QX_DrawTextureContinue(texture_, map_, 3, 1, &last), 1);
  EXPECT_EQ(last, 2);
  EXPECT_EQ(QX_DrawTextureContinue(nullptr, map_, 3, 1, &last), 0);
  // The pointer for the last row is optional; the drawing goes on without it.
  EXPECT_EQ(QX_DrawTextureContinue(texture_, map_, 3, 1, nullptr), 1);
  QX_DrawTextureAbort(nullptr);
}

// Strip n begins at row n x 8. The answer is 0 for the strip that reaches the picture's bottom and
// 1 for the others, whatever was drawn before. Blending at 50 shows the starting colour: black
// over black stays black, whereas a start from the strip's white would leave grey.
TEST_F(Draw, StripsOfAPictureInAnyOrder) {
  GetLayer(texture_, 0)->transferMode = kTransferBlend50;
  prepare(100, 20);
  PixMap *strip = QX_AllocPixMap(100, 8);
  ASSERT_NE(strip, nullptr);
  struct Call {
    int16_t index, result, top, rows;
  } calls[] = {{1, 1, 8, 8}, {0, 1, 0, 8}, {2, 0, 16, 4}};
  for (const Call &c : calls) {
    fill(strip, 1.0, 1.0, 1.0);
    int16_t rect[4] = {};
    EXPECT_EQ(QX_DrawTextureStrip(texture_, strip, 100, 20, c.index, rect), c.result);
    // The rectangle is left, top, right, bottom and is not cut to the picture: strip 2 reports
    // rows 16 to 24 although the picture ends at 20. Only four of its rows are drawn, and the rest
    // stay white.
    const int16_t want[4] = {0, c.top, 100, static_cast<int16_t>(c.top + 8)};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rect[i], want[i]) << "strip " << c.index;
    // Samples start from opaque black, not from the strip's pixels; the
    // layer names no picture, which a strip shows black.
    for (int y = 0; y < c.rows; ++y)
      EXPECT_TRUE(rowUntouched(strip, y, {0, 0, 0})) << "strip " << c.index;
    for (int y = c.rows; y < 8; ++y) EXPECT_TRUE(rowUntouched(strip, y, {255, 255, 255}));
  }
  EXPECT_EQ(state()->drawing, 0);

  // A 16-row picture in strips of 8 is complete with strip 1.
  EXPECT_EQ(QX_DrawTextureStrip(texture_, strip, 100, 16, 0, nullptr), 1);
  EXPECT_EQ(QX_DrawTextureStrip(texture_, strip, 100, 16, 1, nullptr), 0);
  QX_FreePixMap(strip);
}

// One column short is enough for a refusal, and it comes before anything is written: the
// rectangle, the strip's pixels and the drawing state all stay as they were.
TEST_F(Draw, AStripNarrowerThanThePictureIsRefused) {
  prepare(100, 20);
  PixMap *strip = QX_AllocPixMap(99, 8);
  ASSERT_NE(strip, nullptr);
  fill(strip, 0.2, 0.4, 0.6);
  int16_t rect[4] = {9, 9, 9, 9};
  EXPECT_EQ(QX_DrawTextureStrip(texture_, strip, 100, 20, 0, rect), 0);
  EXPECT_EQ(state()->drawing, 0);
  EXPECT_EQ(rect[0], 9);
  for (int y = 0; y < 8; ++y) EXPECT_TRUE(rowUntouched(strip, y, {51, 102, 153}));
  QX_FreePixMap(strip);
}

// Strip 1 starts at picture row 4 and strip 2 at row 8. That offset must not carry over into a
// whole drawing, nor may the strips overwrite the pattern in the layer's picture map. Both whole
// forms are tried: one after the final strip, one after a strip that answered 1.
TEST_F(Draw, AfterStripsTheWholeDrawingsReadPicturesAtTheirOwnRows) {
  prepare(10, 12);
  PixMap *strip = QX_AllocPixMap(10, 4);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(QX_DrawTextureStrip(texture_, strip, 10, 12, 1, nullptr), 1);
  EXPECT_EQ(QX_DrawTextureStrip(texture_, strip, 10, 12, 2, nullptr), 0);
  QX_DrawTexture(texture_, map_, 1, 1, nullptr);
  for (int y = 0; y < 12; ++y) EXPECT_TRUE(rowShows(map_, y, y));
  EXPECT_EQ(QX_DrawTextureStrip(texture_, strip, 10, 12, 1, nullptr), 1);
  int16_t last = 0;
  fill(map_, 0, 0, 0);
  while (QX_DrawTextureContinue(texture_, map_, 1, 5, &last)) {
  }
  for (int y = 0; y < 12; ++y) EXPECT_TRUE(rowShows(map_, y, y));
  QX_FreePixMap(strip);
}

// ---- strips against the whole drawing ---------------------------------------

// The pixel bytes of a map's rows, top first.
std::vector<Bytes> rowsOf(const PixMap *map, int y0, int rows, int width) {
  // Pixels come out row by row, so pixel (x, y) of the result lies at (y - y0) * width + x; the
  // strip tests index the whole picture by the same rule.
  std::vector<Bytes> out;
  for (int y = y0; y < y0 + rows; ++y)
    for (int x = 0; x < width; ++x) out.push_back(pixelBytes(map, x, y));
  return out;
}

// A texture whose pictures, procedural layer and lighting all show in every
// pixel: an Image Map stretched and one tiled above a Marble layer, and the
// Bump Map's relief lit by the default light. Nothing draws random numbers.
class StripPictures : public MemoryBalance {
protected:
  // The pictures are written, named in the layers and later removed by bare file name, so all
  // three must resolve in the same directory. Their sizes differ from the drawn maps and from each
  // other, and the relief's rows are stored top first, so a row mixed up between a strip and the
  // whole picture is likely to show.
  void SetUp() override {
    MemoryBalance::SetUp();
    ASSERT_TRUE(dir_.ok());
    test::BmpRecipe photo;
    photo.width = 37, photo.height = 23;
    photo.pixels = test::makePixels(37, 23, 24);
    test::writeFile("photo.bmp", test::makeBmp(photo));
    test::BmpRecipe tile;
    tile.bitCount = 8, tile.width = 5, tile.height = 3;
    tile.palette = test::makePalette(256);
    tile.pixels = test::makePixels(5, 3, 8);
    test::writeFile("tile.bmp", test::makeBmp(tile));
    test::BmpRecipe relief;
    relief.bitCount = 16, relief.width = 29, relief.height = 31, relief.topDown = true;
    relief.pixels = test::makePixels(29, 31, 16);
    test::writeFile("relief.bmp", test::makeBmp(relief));

    texture_ = QX_AllocTexture();
    ASSERT_NE(texture_, nullptr);
    QX_AddColorLayer(texture_);
    QX_AddColorLayer(texture_);
    ColorLayer *top = GetLayer(texture_, 0), *middle = GetLayer(texture_, 1),
               *bottom = GetLayer(texture_, 2);
    top->kind = kColorImageMap;
    // Blending at 50 lets the layers below through; a Replace here would hide the photo and the
    // marble, and mistakes in them would go unseen.
    top->transferMode = kTransferBlend50;
    std::strcpy(top->pictureFile, "tile.bmp");
    top->pictureMapping = 2;
    middle->kind = kColorImageMap;
    middle->transferMode = kTransferBlend50;
    std::strcpy(middle->pictureFile, "photo.bmp");
    bottom->kind = kColorMarble;
    bottom->magnification = 7.0;
    texture_->bump.kind = kBumpMap;
    std::strcpy(texture_->bump.pictureFile, "relief.bmp");
    texture_->bump.amplitude = 2.0;
  }
  void TearDown() override {
    QX_RenderCleanup(texture_);
    QX_FreeTexture(texture_);
    MemoryBalance::TearDown();
  }
  // The whole drawing of a fresh width x height map.
  std::vector<Bytes> whole(int16_t width, int16_t height) {
    // Makes its own preparation and ends it, which leaves the texture unprepared. A test that has
    // prepared the texture must do so again after calling this.
    PixMap *map = QX_AllocPixMap(width, height);
    QX_RenderPrepare(texture_, map);
    QX_DrawTexture(texture_, map, 1, 0, nullptr);
    QX_RenderCleanup(texture_);
    std::vector<Bytes> rows = rowsOf(map, 0, height, width);
    QX_FreePixMap(map);
    return rows;
  }
  test::TempDirectory dir_;
  Texture *texture_ = nullptr;
};

// The heights cover the edge cases for 45 rows: single rows, 7 with a last strip of 3, 44 with a
// last strip of 1, an exact fit, and a strip taller than the picture. Each runs in both orders and
// with the preparation made for either map, since none of that may change a pixel.
TEST_F(StripPictures, StripsOfEveryHeightGiveTheWholeDrawingsPixels) {
  const int16_t width = 61, height = 45;
  const std::vector<Bytes> expected = whole(width, height);
  for (int16_t rows : {1, 7, 16, 5, 44, 45, 64})
    for (bool preparedWhole : {false, true})
      for (bool backwards : {false, true}) {
        SCOPED_TRACE(testing::Message() << "strips of " << rows << " rows, prepared for "
                                        << (preparedWhole ? "the picture" : "the strip")
                                        << (backwards ? ", last strip first" : ""));
        PixMap *strip = QX_AllocPixMap(width, rows);
        // This name hides the member function whole() inside the loop, so the expected pixels have
        // to be computed before it.
        PixMap *whole = QX_AllocPixMap(width, height);
        QX_RenderPrepare(texture_, preparedWhole ? whole : strip);
        // Rounds up: 45 rows in strips of 7 give 51 / 7 = 7 strips.
        const int16_t strips = static_cast<int16_t>((height + rows - 1) / rows);
        for (int16_t n = 0; n < strips; ++n) {
          const int16_t index = backwards ? static_cast<int16_t>(strips - 1 - n) : n;
          QX_DrawTextureStrip(texture_, strip, width, height, index, nullptr);
          // The last strip holds fewer picture rows than its height: strip 6 of 7 rows starts at
          // row 42 and has 3 to compare.
          const int top = index * rows, drawn = std::min<int>(rows, height - top);
          const std::vector<Bytes> got = rowsOf(strip, 0, drawn, width);
          for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], expected[size_t(top) * width + i])
                << "pixel (" << i % width << ", " << top + i / width << ")";
        }
        // The cleanup comes before both maps are freed because the preparation was made for one or
        // the other.
        QX_RenderCleanup(texture_);
        QX_FreePixMap(strip);
        QX_FreePixMap(whole);
      }
}

TEST_F(StripPictures, EveryRowsWorldPointIsTheWholeDrawingsSum) {
  // The whole drawing sums stepY row by row; top x stepY + originY differs
  // from that sum in its last bits on most rows of this picture. With one
  // layer, no lights and the flat geometry, the last sample's shading point
  // is its world point.
  GetLayer(texture_, 1)->kind = kColorNone;
  GetLayer(texture_, 2)->kind = kColorNone;
  texture_->bump.kind = kBumpNone;
  for (Light &l : texture_->lights) l.state = 0;
  const int16_t width = 50, height = 300;
  PixMap *strip = QX_AllocPixMap(width, 1);
  QX_RenderPrepare(texture_, strip);
  // Drawn first so that originY and stepY are set for a picture of 300 rows before the sums below
  // read them. s is a reference, so it also shows the state after each later strip.
  QX_DrawTextureStrip(texture_, strip, width, height, 0, nullptr);
  const SampleState &s = texture_->sample;
  std::vector<double> sums;
  int products = 0;
  for (double y = s.originY; sums.size() < size_t(height); y = y + s.stepY) {
    products += int(sums.size()) * s.stepY + s.originY != y;
    sums.push_back(y);
  }
  // Guards the test itself: if the products equalled the sums, a drawing that multiplied would
  // pass unnoticed.
  ASSERT_GT(products, 200) << "the picture shows no difference";
  // In order, backwards, and scattered strips of 7 rows.
  for (int16_t row = 0; row < height; ++row) {
    // A strip of one row makes the strip index the picture row, and its last sample lies in that
    // row.
    QX_DrawTextureStrip(texture_, strip, width, height, row, nullptr);
    ASSERT_EQ(s.shadingPoint.y, sums[size_t(row)]) << "row " << row;
  }
  for (int16_t row = height - 1; row >= 0; --row) {
    QX_DrawTextureStrip(texture_, strip, width, height, row, nullptr);
    ASSERT_EQ(s.shadingPoint.y, sums[size_t(row)]) << "row " << row;
  }
  PixMap *seven = QX_AllocPixMap(width, 7);
  // The order goes back, on to the next strip, and far in both directions, so the sum can't rely
  // on the strip before. Strip 42 would end at row 300, so its last sample lies in row 299.
  for (int16_t index : {20, 3, 4, 42, 0, 41, 19}) {
    QX_DrawTextureStrip(texture_, seven, width, height, index, nullptr);
    const int last = std::min(index * 7 + 6, height - 1);
    ASSERT_EQ(s.shadingPoint.y, sums[size_t(last)]) << "strip " << index;
  }
  QX_RenderCleanup(texture_);
  QX_FreePixMap(seven);
  QX_FreePixMap(strip);
}

TEST_F(StripPictures, AStripShowsNoRowsOfAnotherWhenItsPictureCannotBeRead) {
  const int16_t width = 20, height = 12;
  PixMap *strip = QX_AllocPixMap(width, 4);
  QX_RenderPrepare(texture_, strip);
  EXPECT_EQ(QX_DrawTextureStrip(texture_, strip, width, height, 0, nullptr), 1);
  // The pictures vanish; the next strips read none, and show the layers
  // below them as a whole drawing without the pictures does.
  for (const char *name : {"photo.bmp", "tile.bmp", "relief.bmp"}) std::remove(name);
  // whole() ends the preparation that read the pictures, so the strips below need a new one.
  const std::vector<Bytes> expected = whole(width, height);
  QX_RenderPrepare(texture_, strip);
  // A strip of 4 rows and 20 columns holds 80 pixels, so strip 1 is compared with elements 80 to
  // 159 of the whole drawing.
  for (int16_t index : {1, 2}) {
    QX_DrawTextureStrip(texture_, strip, width, height, index, nullptr);
    EXPECT_EQ(rowsOf(strip, 0, 4, width),
              std::vector<Bytes>(expected.begin() + index * 4 * width,
                                 expected.begin() + (index + 1) * 4 * width))
        << "strip " << index;
  }
  QX_RenderCleanup(texture_);
  QX_FreePixMap(strip);
}

TEST_F(StripPictures, StripsOutsideThePictureReadNothingOutsideTheirPictures) {
  // Strips above or below the picture: their rows lie outside the frame
  // that the pictures are laid onto (the relief's rows are stored top-down).
  PixMap *strip = QX_AllocPixMap(20, 4);
  QX_RenderPrepare(texture_, strip);
  struct Call {
    // Strip 3 starts at row 12, just past the bottom. The answer depends on the strip's place
    // alone: 1 above the picture, 0 at or below its end. At the extreme indexes the first row,
    // such as 32767 x 4 = 131068, no longer fits an int16_t.
    int16_t index, result;
  } calls[] = {{-1, 1}, {-3, 1}, {-32768, 1}, {3, 0}, {100, 0}, {32767, 0}};
  for (const Call &c : calls)
    EXPECT_EQ(QX_DrawTextureStrip(texture_, strip, 20, 12, c.index, nullptr), c.result) << c.index;
  QX_RenderCleanup(texture_);
  QX_FreePixMap(strip);
}

// Draws a continued drawing to its end and answers the number of calls.
int finish(Texture *texture, PixMap *map, int16_t step) {
  int16_t last = 0;
  // Starts at 1 because the call that completes the drawing answers 0 and so ends the loop
  // uncounted. With three sampled rows per call, 7 rows at step 1 take 3 calls.
  int calls = 1;
  while (QX_DrawTextureContinue(texture, map, step, 3, &last)) ++calls;
  return calls;
}

// A slot may stand in for its layer only when it holds a colour for every pixel, which neither a
// broken-off drawing nor one at step 2 provides.
TEST_F(Draw, CachesAreCleanOnlyAfterACompleteDrawingAtStepOne) {
  QX_AddColorLayer(texture_);
  GetLayer(texture_, 1)->kind = kColorImageMap;
  prepare(6, 7, 2);
  // Aborted, and at step 2: the slots stay dirty.
  QX_DrawTextureContinue(texture_, map_, 1, 3, nullptr);
  QX_DrawTextureAbort(texture_);
  finish(texture_, map_, 2);
  for (int16_t slot : {0, 1, 2}) EXPECT_EQ(QX_IsCacheDirty(map_, slot), 1) << "slot " << slot;
  EXPECT_EQ(map_->useCaches, 1);

  EXPECT_EQ(finish(texture_, map_, 1), 3);
  EXPECT_EQ(QX_IsCacheDirty(map_, 0), 0);
  EXPECT_EQ(QX_IsCacheDirty(map_, 1), 0);
  EXPECT_EQ(QX_IsCacheDirty(map_, 2), 1) << "the spare has no layer";
  for (int y = 0; y < 7; ++y) EXPECT_TRUE(rowShows(map_, y, y));

  // Clean slots stand in for the layers: a changed picture does not show
  // until its slot is dirty again.
  std::vector<Bytes> before;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 6; ++x) before.push_back(pixelBytes(map_, x, y));
  // Seed 3 changes blue from 40 to 220, so a pixel tells whether it came from the old slot or from
  // the changed picture.
  fillPattern(picture(0), 3);
  finish(texture_, map_, 1);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(pixelBytes(map_, x, y), before[y * 6 + x]);
  // Marking the slot dirty is the host's way to have the layer shaded again; the drawing doesn't
  // notice a changed picture by itself.
  QX_SetCacheDirty(map_, 0, 1);
  finish(texture_, map_, 1);
  EXPECT_EQ(pixelBytes(map_, 0, 0), drawnBytes(picture(0), 0, 0));
  EXPECT_EQ(pixelBytes(map_, 0, 0)[2], 3 * 60 + 40);

  // QX_DrawTexture leaves the caches out.
  QX_DrawTexture(texture_, map_, 1, 1, nullptr);
  // Each form of drawing sets useCaches for itself, so the 1 left by the continued drawings
  // doesn't last.
  EXPECT_EQ(map_->useCaches, 0);
}

// With only the current layer shown, layer 0 is not shaded and its slot holds nothing usable.
// Marking it clean would put an empty slot on the map once the full view is back.
TEST_F(Draw, OnlyTheSlotsOfLayersInViewBecomeClean) {
  QX_AddColorLayer(texture_);
  GetLayer(texture_, 1)->kind = kColorImageMap;
  texture_->layerViewMode = kViewCurrent;
  texture_->currentLayerIndex = 1;
  prepare(4, 4, 2);
  finish(texture_, map_, 1);
  EXPECT_EQ(QX_IsCacheDirty(map_, 0), 1) << "layer 0 was not drawn";
  EXPECT_EQ(QX_IsCacheDirty(map_, 1), 0);
  // Shown again in full view, layer 0 is shaded, not read from an empty slot.
  texture_->layerViewMode = kViewAll;
  finish(texture_, map_, 1);
  for (int y = 0; y < 4; ++y) EXPECT_TRUE(rowShows(map_, y, y));
}

TEST_F(Draw, LightPreviewIsDrawnIntoSlotMinus3) {
  // The fixture turns the lights off, so one is switched on to give the preview something to show.
  texture_->lights[0].state = kLightOn;
  prepare(6, 5, 1);
  ASSERT_NE(state()->lightCache, nullptr);
  EXPECT_EQ(finish(texture_, map_, 1), 2);
  EXPECT_EQ(QX_IsCacheDirty(map_, kLightSlot), 0);
  EXPECT_EQ(QX_IsCacheDirty(map_, 0), 0);

  // The preview equals light samples at the drawing's world points.
  PixMap *reference = QX_AllocPixMap(6, 5);
  // The origin and steps are read after the drawing has finished, so they are the ones it used.
  const SampleState &s = texture_->sample;
  double y = s.originY;
  for (int16_t row = 0; row < 5; ++row) {
    double x = s.originX;
    for (int16_t column = 0; column < 6; ++column) {
      QX_DoLightSample(state()->lightTexture, reference, column, row, x, y);
      // The point moves by repeated addition, as the drawing moves it. A product of column and
      // step could differ in the last bits, which may change a byte once the colour is cut to an
      // integer.
      x = x + s.stepX;
    }
    y = y + s.stepY;
  }
  PixMap *preview = QX_GetLayerCache(map_, kLightSlot);
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 6; ++column)
      EXPECT_EQ(pixelBytes(preview, column, row), pixelBytes(reference, column, row))
          << column << ", " << row;
  QX_FreePixMap(reference);
}

TEST_F(Draw, ThePreviewIsLeftAloneOnceTheHostFreedItsSlot) {
  texture_->lights[0].state = kLightOn;
  prepare(6, 5, 1);
  ASSERT_NE(state()->lightCache, nullptr);
  // Frees the slots after the preparation has already taken hold of the preview. The drawing must
  // still finish in its usual two calls and draw the lit picture, without writing to the freed
  // slot.
  QX_FreeCaches(map_);
  EXPECT_EQ(finish(texture_, map_, 1), 2);
  for (int y = 0; y < 5; ++y) EXPECT_NE(pixelBytes(map_, 0, y), (Bytes{0, 0, 0}));
}

} // namespace
} // namespace qx
