// Material maps: the lit map is the pixel map's picture, at every thread
// count and band height; the albedo, alpha, normal and height say what the
// surface is; the normal agrees with the lighting; bands hand over the whole
// drawing's values; the request is checked.

#include "library_setup.h"
#include "render/evaluate.h"
#include "render/lighting.h"
#include "render/pixmap.h"
#include "render/prepare.h"

#include "qx32100.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace qx {
namespace {

// Both sizes are odd, so there is a true centre pixel at (18, 14), and 29 rows do not divide
// evenly by the band heights 4, 5 and 7, which makes the last band a short one.
constexpr int16_t kW = 37, kH = 29;

// A drawn texture and its maps, all in float samples unless asked.
struct Drawn {
  std::vector<uint8_t> map; // the pixel map's RGB bytes
  std::vector<float> planes[QXE_MAP_COUNT];
  std::vector<uint8_t> bytes[QXE_MAP_COUNT];
  int16_t result = 0;
};

// Channels per pixel, indexed by the map number: 4 for lit and albedo, 3 for the normal, 1 for
// alpha and height. The order has to follow the QXE_MAP_ values, or each row offset built on it is
// wrong.
int channels(int m) {
  const int c[] = {4, 4, 1, 3, 1};
  return c[m];
}

// Band hand-overs: copies each band into the whole picture.
struct BandCopy {
  QXE_Maps *maps;
  std::vector<float> *planes;
  std::vector<int32_t> firsts;
  // The first row of the band after which to stop. No band starts at -1, so by default the drawing
  // runs to its end.
  int32_t stopAt = -1;
};

// Each band arrives at the start of the same buffer, so row j of the buffer belongs at row first +
// j of the picture, and it must be copied out before the next band overwrites it. Rows are taken
// as tightly packed floats. A nonzero answer tells the drawing to stop.
int16_t copyBand(void *context, int32_t first, int32_t rows) {
  auto *c = static_cast<BandCopy *>(context);
  c->firsts.push_back(first);
  for (int m = 0; m < QXE_MAP_COUNT; ++m) {
    const QXE_MapBuffer &b = c->maps->buffers[m];
    if (!b.pixels) continue;
    const size_t row = static_cast<size_t>(kW) * channels(m);
    for (int32_t j = 0; j < rows; ++j)
      std::memcpy(c->planes[m].data() + (first + j) * row,
                  static_cast<const float *>(b.pixels) + j * row, row * sizeof(float));
  }
  return first == c->stopAt ? 1 : 0;
}

// Builds a texture, draws it with all maps requested and returns copies, so nothing in the result
// depends on the freed texture or map. With bandRows 0 the maps are written straight into the
// whole-picture planes; otherwise they go through a band buffer and copyBand. Bands need float
// samples, since copyBand reads floats.
Drawn draw(void (*build)(Texture *), int32_t threads, int32_t bandRows = 0,
           int16_t samples = QXE_SAMPLES_FLOAT, int16_t step = 1) {
  Texture *t = QX_AllocTexture();
  PixMap *map = QX_AllocPixMap(kW, kH);
  build(t);
  QX_RenderPrepare(t, map);
  Drawn out;
  QXE_Maps maps{};
  std::vector<float> band[QXE_MAP_COUNT];
  const int32_t rows = bandRows ? bandRows : kH;
  for (int m = 0; m < QXE_MAP_COUNT; ++m) {
    // The fill of -7 lies outside what a colour, alpha or unit normal can hold, so a sample that
    // was not written stands out.
    out.planes[m].assign(static_cast<size_t>(kW) * kH * channels(m), -7.0f);
    out.bytes[m].assign(static_cast<size_t>(kW) * kH * channels(m) * 2, 0);
    if (samples == QXE_SAMPLES_FLOAT) {
      // A band height is rounded up to a multiple of the step, as with 5 rows at step 2 becoming
      // 6, so the buffer has room for up to step extra rows.
      band[m].assign(static_cast<size_t>(kW) * (rows + step) * channels(m), -7.0f);
      maps.buffers[m].pixels = bandRows ? band[m].data() : out.planes[m].data();
    } else {
      maps.buffers[m].pixels = out.bytes[m].data();
    }
    maps.buffers[m].samples = samples;
  }
  BandCopy copy{&maps, out.planes, {}};
  if (bandRows) {
    maps.bandRows = bandRows;
    maps.band = copyBand;
    maps.bandContext = &copy;
  }
  out.result = QXE_DrawTextureMaps(t, map, step, 0, threads, &maps, nullptr, nullptr);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const unsigned char *p = pixelAddress(map, x, y);
      // Pixels are stored blue first; they are turned round here to match the lit map's red,
      // green, blue order.
      out.map.insert(out.map.end(), {p[2], p[1], p[0]});
    }
  QX_RenderCleanup(t);
  QX_FreePixMap(map);
  QX_FreeTexture(t);
  return out;
}

// The reference picture: the same preparation as in draw(), but through the call that knows
// nothing of maps.
std::vector<uint8_t> plainDrawing(void (*build)(Texture *), int32_t threads) {
  Texture *t = QX_AllocTexture();
  PixMap *map = QX_AllocPixMap(kW, kH);
  build(t);
  QX_RenderPrepare(t, map);
  QXE_DrawTextureThreads(t, map, 1, 0, threads, nullptr, nullptr);
  std::vector<uint8_t> out;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const unsigned char *p = pixelAddress(map, x, y);
      out.insert(out.end(), {p[2], p[1], p[0]});
    }
  QX_RenderCleanup(t);
  QX_FreePixMap(map);
  QX_FreeTexture(t);
  return out;
}

void marbleWrinkles(Texture *t) {
  GetLayer(t, 0)->kind = kColorMarble;
  t->bump.kind = kBumpWrinkles;
}
// Two layers and a bump with no light on, so the maps must also agree where the lit colour has no
// light's share in it. The layer is added before GetLayer(t, 1) is used.
void grainCellsUnlit(Texture *t) {
  AddLayer(t);
  GetLayer(t, 0)->kind = kColorRandomGrain;
  GetLayer(t, 1)->kind = kColorCellular;
  t->bump.kind = kBumpCellular;
  for (Light &l : t->lights) l.state = 0;
}
void framedClouds(Texture *t) {
  GetLayer(t, 0)->kind = kColorClouds;
  t->geometryType = kGeometryFrame;
  t->bevelWidth = 0.4;
}
void flatPlain(Texture *t) {
  GetLayer(t, 0)->kind = kColorSpots;
}
void bevelled(Texture *t) {
  GetLayer(t, 0)->kind = kColorSpots;
  t->geometryType = kGeometryBevel;
  t->bevelWidth = 0.4;
}
// A grey surface under Wrinkles lit by one diffuse light from the right: no
// ambient, highlight or dullness, so the lit value is grey x dot(n, l).
void litFromOneSide(Texture *t) {
  const Rgba grey{0.8, 0.8, 0.8, 1.0};
  GetLayer(t, 0)->kind = kColorSolid;
  GetLayer(t, 0)->foreColor = grey;
  t->bump.kind = kBumpWrinkles;
  t->bump.amplitude = 0.8;
  t->ambient = 0.0;
  // An exponent of 1 leaves the cosine as it is, so the lit value can be compared directly with a
  // dot product.
  t->dullness = 1.0;
  for (Light &l : t->lights) l.state = 0;
  Light &l = t->lights[0];
  l.state = 1;
  l.location = {20.0, 0.0, 6.0};
  l.color = {1.0, 1.0, 1.0, 1.0};
  l.diffuse = 1.0;
  l.specular = 0.0;
  l.randomness = 0.0;
}

struct MapCase {
  const char *name;
  void (*build)(Texture *);
};
const MapCase kTextures[] = {{"marble_wrinkles", marbleWrinkles},
                             {"grain_cells_unlit", grainCellsUnlit},
                             {"framed_clouds", framedClouds}};

// Asks for the same result three ways: without maps, with whole maps on one thread, and with 3 or
// 8 threads at each band height. The maps are compared as raw bytes, so even a difference in the
// last bit fails. With 29 rows, bands of 4 leave a last band of 1 row, as do bands of 7.
TEST(Maps, TheLitMapIsThePictureOnEveryPathAndTheMapsAgree) {
  for (const MapCase &c : kTextures) {
    const std::vector<uint8_t> plain = plainDrawing(c.build, 1);
    const Drawn whole = draw(c.build, 1);
    ASSERT_EQ(whole.result, 0) << c.name;
    EXPECT_EQ(whole.map, plain) << c.name << ": asking for maps changed the picture";
    for (int32_t threads : {3, 8})
      for (int32_t bandRows : {0, 1, 4, 7, int32_t{kH}}) {
        const Drawn other = draw(c.build, threads, bandRows);
        ASSERT_EQ(other.result, 0);
        EXPECT_EQ(other.map, plain) << c.name << " threads " << threads << " bands " << bandRows;
        for (int m = 0; m < QXE_MAP_COUNT; ++m)
          EXPECT_EQ(std::memcmp(other.planes[m].data(), whole.planes[m].data(),
                                whole.planes[m].size() * sizeof(float)),
                    0)
              << c.name << " map " << m << " threads " << threads << " bands " << bandRows;
      }
    // The lit map's 8-bit r, g, b are the pixel map's bytes.
    const Drawn bytes = draw(c.build, 2, 0, QXE_SAMPLES_UINT8);
    // The lit map has four channels to a pixel and the collected picture three, hence the two
    // different strides.
    for (size_t i = 0; i < plain.size() / 3; ++i)
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(bytes.bytes[QXE_MAP_LIT][i * 4 + k], plain[i * 3 + k]) << c.name << " " << i;
  }
}

TEST(Maps, AFlatSurfaceWithoutBumpFacesUpAndIsWhollyCovered) {
  const Drawn d = draw(flatPlain, 2);
  for (size_t i = 0; i < size_t{kW} * kH; ++i) {
    EXPECT_EQ(d.planes[QXE_MAP_NORMAL][i * 3 + 0], 0.0f);
    EXPECT_EQ(d.planes[QXE_MAP_NORMAL][i * 3 + 1], 0.0f);
    EXPECT_EQ(d.planes[QXE_MAP_NORMAL][i * 3 + 2], 1.0f);
    EXPECT_EQ(d.planes[QXE_MAP_ALPHA][i], 1.0f);
    EXPECT_EQ(d.planes[QXE_MAP_HEIGHT][i], 1.0f);
  }
}

// At the centre pixel the frame leaves a hole: the alpha map and the lit map's fourth channel are
// both 0. The albedo's own alpha stays 1 there, because the geometry does not touch it.
TEST(Maps, TheFrameLeavesItsCentreUncoveredButItsAlbedo) {
  const Drawn d = draw(framedClouds, 2);
  const size_t centre = size_t{kH / 2} * kW + kW / 2, corner = 0;
  EXPECT_EQ(d.planes[QXE_MAP_ALPHA][centre], 0.0f);
  EXPECT_EQ(d.planes[QXE_MAP_ALPHA][corner], 1.0f);
  EXPECT_EQ(d.planes[QXE_MAP_LIT][centre * 4 + 3], 0.0f);
  // The albedo is the layers' colour before the geometry: clouds there too.
  EXPECT_GT(d.planes[QXE_MAP_ALBEDO][centre * 4 + 0], 0.0f);
  EXPECT_EQ(d.planes[QXE_MAP_ALBEDO][centre * 4 + 3], 1.0f);
}

TEST(Maps, TheBevelLowersTheHeightAndTiltsTheNormalTowardItsEdge) {
  const Drawn d = draw(bevelled, 1);
  const size_t centre = size_t{kH / 2} * kW + kW / 2;
  // Column 0 of the middle row and row 0 of the middle column, so each point lies on one sloping
  // edge and away from the corners.
  const size_t left = size_t{kH / 2} * kW + 0, top = size_t{0} * kW + kW / 2;
  EXPECT_EQ(d.planes[QXE_MAP_HEIGHT][centre], 1.0f);
  EXPECT_LT(d.planes[QXE_MAP_HEIGHT][left], 1.0f);
  EXPECT_LT(d.planes[QXE_MAP_NORMAL][left * 3 + 0], 0.0f); // facing left
  // The map's y grows up the picture while the rows grow downward, so the slope at row 0 has a
  // positive y.
  EXPECT_GT(d.planes[QXE_MAP_NORMAL][top * 3 + 1], 0.0f);  // facing up the picture
}

// The lit grey at each pixel is grey x dot(n, l) for the map's normal (its y
// turned back to the world's) and the unit vector toward the light.
TEST(Maps, TheLitBrightnessFollowsTheNormalMapsDotProductWithTheLight) {
  const Drawn d = draw(litFromOneSide, 3);
  Texture *t = QX_AllocTexture();
  PixMap *map = QX_AllocPixMap(kW, kH);
  QX_RenderPrepare(t, map);
  setupWindow(t, kW, kH, 1);
  // A second, plain texture serves just to learn the window's origin and steps for this size. The
  // sample is copied by value because the texture is freed before the loop uses it.
  const SampleState s = t->sample;
  QX_RenderCleanup(t);
  QX_FreePixMap(map);
  QX_FreeTexture(t);
  double worst = 0.0;
  int tilted = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const size_t i = size_t{static_cast<size_t>(y)} * kW + x;
      const double nx = d.planes[QXE_MAP_NORMAL][i * 3], ny = -d.planes[QXE_MAP_NORMAL][i * 3 + 1],
                   nz = d.planes[QXE_MAP_NORMAL][i * 3 + 2];
      // Counts normals leaning more than about 2.6 degrees. Without enough of them the comparison
      // would pass on a flat surface and prove little about the map.
      if (nz < 0.999) ++tilted;
      double px = s.originX, py = s.originY;
      for (int k = 0; k < x; ++k) px = px + s.stepX;
      for (int k = 0; k < y; ++k) py = py + s.stepY;
      // The vector from the pixel's point on the surface, at height 1.477, to the light at (20, 0,
      // 6).
      double lx = 20.0 - px, ly = 0.0 - py, lz = 6.0 - 1.477;
      const double l = std::sqrt(lx * lx + ly * ly + lz * lz);
      lx /= l, ly /= l, lz /= l;
      // The same lower limit of 0.0005 that the lighting puts on the cosine. For a dot product of
      // 0.5 the expected grey is 0.8 x 0.5 = 0.4.
      const double dot = std::max(nx * lx + ny * ly + nz * lz, 0.0005);
      worst = std::max(worst, std::fabs(d.planes[QXE_MAP_LIT][i * 4] - 0.8 * dot));
    }
  EXPECT_GT(tilted, kW * kH / 2) << "the bump should tilt most normals";
  EXPECT_LT(worst, 1e-6); // float samples of the same values
}

TEST(Maps, BandsAreHandedOverTopFirstAndAnAnswerStopsTheDrawing) {
  Texture *t = QX_AllocTexture();
  PixMap *map = QX_AllocPixMap(kW, kH);
  marbleWrinkles(t);
  QX_RenderPrepare(t, map);
  // Room for 6 rows of four channels, not 5, because the band height is rounded up to a multiple
  // of the step.
  std::vector<float> planes[QXE_MAP_COUNT], band(size_t{kW} * 6 * 4);
  for (auto &p : planes) p.assign(size_t{kW} * kH * 4, 0.0f);
  QXE_Maps maps{};
  // Just the lit map is requested; the other buffers stay null and copyBand passes over them.
  maps.buffers[QXE_MAP_LIT] = {band.data(), QXE_SAMPLES_FLOAT, 0, 0};
  maps.bandRows = 5; // rounded up to 6 at step 2
  BandCopy copy{&maps, planes, {}};
  maps.band = copyBand;
  maps.bandContext = &copy;
  ASSERT_EQ(QXE_DrawTextureMaps(t, map, 2, 0, 4, &maps, nullptr, nullptr), 0);
  // The band starting at row 24 holds the last 5 rows, 24 to 28.
  EXPECT_EQ(copy.firsts, (std::vector<int32_t>{0, 6, 12, 18, 24}));
  copy.firsts.clear();
  // The answer comes after the band at row 5, so rows 0 to 9 are handed over and nothing more.
  // Stopping this way is not an error: the call still returns 0.
  copy.stopAt = 5;
  ASSERT_EQ(QXE_DrawTextureMaps(t, map, 1, 0, 4, &maps, nullptr, nullptr), 0);
  EXPECT_EQ(copy.firsts, (std::vector<int32_t>{0, 5}));
  QX_RenderCleanup(t);
  QX_FreePixMap(map);
  QX_FreeTexture(t);
}

TEST(Maps, ARequestThatCannotBeDrawnIsRefused) {
  Texture *t = QX_AllocTexture();
  PixMap *map = QX_AllocPixMap(kW, kH);
  QX_RenderPrepare(t, map);
  // Far too small for a 37 x 29 map, so a request must be refused before a single row is written.
  float pixels[4];
  QXE_Maps maps{};
  // Null maps count as a bad request, not as a wish for a plain drawing.
  EXPECT_EQ(QXE_DrawTextureMaps(t, map, 1, 0, 1, nullptr, nullptr, nullptr), QX_ERR_BAD_RANGE);
  EXPECT_EQ(QXE_DrawTextureMaps(nullptr, map, 1, 0, 1, &maps, nullptr, nullptr), QX_ERR_NO_TEXTURE);
  maps.bandRows = -1;
  EXPECT_EQ(QXE_DrawTextureMaps(t, map, 1, 0, 1, &maps, nullptr, nullptr), QX_ERR_BAD_RANGE);
  // Each wrong value is put right before the next is tried, so a refusal comes from one cause at a
  // time.
  maps.bandRows = 0;
  maps.buffers[QXE_MAP_ALPHA] = {pixels, 9, 0, 0};
  EXPECT_EQ(QXE_DrawTextureMaps(t, map, 1, 0, 1, &maps, nullptr, nullptr), QX_ERR_BAD_RANGE);
  maps.buffers[QXE_MAP_ALPHA] = {pixels, QXE_SAMPLES_FLOAT, 0, 4};
  EXPECT_EQ(QXE_DrawTextureMaps(t, map, 1, 0, 1, &maps, nullptr, nullptr), QX_ERR_BAD_RANGE);
  QX_RenderCleanup(t);
  QX_FreePixMap(map);
  QX_FreeTexture(t);
}

} // namespace
} // namespace qx
