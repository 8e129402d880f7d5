// Golden images: textures that use many kinds at once (colour shaders of
// several kinds, a bump shader, lights, a surface geometry, pictures), drawn
// at 64 x 64 and compared with reference BMP files in tests/render/golden/.
//
// The rule is 0 LSB: the floating-point model is pinned, so every build (g++
// or clang, any optimisation level) must give the very same bytes. A failure
// lists the pixels that differ. To regenerate the references after a
// deliberate change of the rendering, and only then:
//
//     QX_UPDATE_GOLDEN=1 ctest --test-dir build -R Golden
//
// and commit the rewritten files with the change that explains them.
//
// The continued, strip, threaded and floating-point drawings of the same
// textures must give the whole drawing's bytes as well (all start from opaque
// black on a new map).

#include "colormap/colormap.h"
#include "library_setup.h"
#include "render/evaluate.h"
#include "render/pixmap.h"

#include "qx32100.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qx {
namespace {

constexpr int16_t kSide = 64;
// One picture file per test process, so that tests run in parallel never
// share it.
const char *pictureFile() {
  static const std::string name = "golden_picture_" + std::to_string(::getpid()) + ".bmp";
  return name.c_str();
}

// ---- BMP files of pixel maps ------------------------------------------------

// The map as a BMP file: a 14-byte file header, then its DIB block.
std::vector<uint8_t> bmpOf(PixMap *map) {
  void *dib = nullptr;
  QX_GetPlatformBuffer(map, &dib);
  const auto dibSize = static_cast<uint32_t>(dibBytes(map->width, map->height));
  const uint32_t fileSize = 14 + dibSize, bitsOffset = 14 + 40;
  std::vector<uint8_t> file = {'B', 'M'};
  for (uint32_t v : {fileSize, 0u, bitsOffset})
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(v >> (8 * i)));
  const auto *bytes = static_cast<const uint8_t *>(dib);
  file.insert(file.end(), bytes, bytes + dibSize);
  return file;
}

bool writeFile(const std::filesystem::path &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::vector<uint8_t> readFile(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::filesystem::path goldenDir() {
  return std::filesystem::path(__FILE__).parent_path() / "golden";
}

// ---- the textures -----------------------------------------------------------

void setMap(ColorLayer *layer, const Rgba &from, const Rgba &to) {
  colorMapModifyPin(&layer->colorMap, 0, nullptr, &from, &from);
  colorMapModifyPin(&layer->colorMap, 1, nullptr, &to, &to);
}

// Gives the texture n layers, each set up by its entry (layer 0 first).
struct LayerSpec {
  int16_t kind, mode;
  Rgba from, to;
};
void layers(Texture *t, std::initializer_list<LayerSpec> specs) {
  while (t->layerCount < static_cast<int16_t>(specs.size())) AddLayer(t);
  int16_t i = 0;
  for (const LayerSpec &s : specs) {
    ColorLayer *layer = GetLayer(t, i++);
    layer->kind = s.kind;
    layer->transferMode = s.mode;
    setMap(layer, s.from, s.to);
  }
}

void marbleBevel(Texture *t) {
  layers(t, {{kColorCheckers, kTransferMultiply, {0.55, 0.5, 0.45, 1}, {1, 1, 1, 1}},
             {kColorClouds, kTransferBlend50, {0.1, 0.2, 0.6, 1}, {1, 1, 1, 1}},
             {kColorMarble, kTransferReplace, {0.35, 0.05, 0.05, 1}, {0.95, 0.9, 0.8, 1}}});
  GetLayer(t, 0)->magnification = 0.5;
  GetLayer(t, 1)->scale = {2, 1, 1};
  t->bump.kind = kBumpWaves;
  t->lights[1].state = kLightOn;
  t->geometryType = kGeometryBevel;
  t->bevelWidth = 0.15;
}

void woodRounded(Texture *t) {
  layers(t, {{kColorGradientWash, kTransferHueShift, {0, 0, 0, 1}, {0.6, 0.6, 0.6, 1}},
             {kColorSpots, kTransferAdd, {0, 0, 0, 1}, {0.3, 0.2, 0.1, 0.5}},
             {kColorWood, kTransferReplace, {0.45, 0.25, 0.1, 1}, {0.8, 0.6, 0.35, 1}}});
  GetLayer(t, 0)->washType = kWashUp;
  GetLayer(t, 2)->rotation = {0, 0, 30};
  t->bump.kind = kBumpWrinkles;
  for (Light &l : t->lights) l.state = kLightOn;
  t->lights[2].randomness = 0.0; // no draws from the platform generator
  t->geometryType = kGeometryRounded;
  t->bevelWidth = 0.25;
  t->metallicity = 0.5;
  t->roughness = 0.1;
}

void graniteFrame(Texture *t) {
  layers(t, {{kColorCellular, kTransferSubtractGrey, {0, 0, 0, 1}, {0.5, 0.5, 0.5, 1}},
             {kColorAgate, kTransferBlend25, {0.2, 0.4, 0.3, 1}, {0.9, 0.8, 0.6, 1}},
             {kColorSolid, kTransferReplace, {0, 0, 0, 1}, {1, 1, 1, 1}},
             {kColorGranite, kTransferAddOffset, {0.3, 0.3, 0.3, 1}, {0.8, 0.7, 0.7, 1}}});
  GetLayer(t, 1)->tiling = 1.0;
  GetLayer(t, 2)->foreColor = {0.4, 0.45, 0.5, 1};
  t->bump.kind = kBumpDents;
  t->bump.tiling = 1.0;
  t->geometryType = kGeometryFrame;
  t->bevelWidth = 0.3;
}

void extendedSideWalls(Texture *t) {
  layers(t, {{kColorRidgedMultifractal, kTransferMultiply, {0.4, 0.4, 0.4, 1}, {1, 1, 1, 1}},
             {kColorCosineLobes, kTransferBlend75, {0.1, 0.3, 0.5, 1}, {0.9, 0.9, 0.2, 1}},
             {kColorSphericalRings, kTransferAddGrey, {0, 0, 0, 1}, {0.2, 0.2, 0.2, 1}},
             {kColorVectorNoise, kTransferSubtract, {0, 0, 0, 1}, {0.3, 0.1, 0.2, 1}},
             {kColorSquaredSines, kTransferReplace, {0.2, 0.1, 0.3, 1}, {0.7, 0.8, 0.6, 1}}});
  t->bump.kind = kBumpCosineLobes;
  t->lights[2].state = kLightOn;
  t->lights[2].randomness = 0.0;
  t->geometryType = kGeometrySideWalls;
  t->bevelWidth = 0.2;
}

// A 16 x 16 picture of diagonal colour bands, written as a BMP file.
void writePicture() {
  PixMap *picture = QX_AllocPixMap(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      setPixel(picture, x, y, ((x + y) % 8) / 7.0, x / 15.0, 1.0 - y / 15.0);
  writeFile(pictureFile(), bmpOf(picture));
  QX_FreePixMap(picture);
}

void pictures(Texture *t) {
  writePicture();
  layers(t, {{kColorImageMap, kTransferBlend50, {0, 0, 0, 1}, {1, 1, 1, 1}},
             {kColorClouds, kTransferReplace, {0.2, 0.1, 0, 1}, {1, 0.9, 0.7, 1}}});
  std::strcpy(GetLayer(t, 0)->pictureFile, pictureFile());
  GetLayer(t, 0)->pictureMapping = kMappingStretch;
  t->bump.kind = kBumpMap;
  std::strcpy(t->bump.pictureFile, pictureFile());
  t->bump.pictureMapping = kMappingTile;
  t->bump.amplitude = 0.8;
  t->lights[1].state = kLightOn;
}

struct GoldenCase {
  const char *name;
  void (*build)(Texture *);
  bool strips; // strips see pictures from their own first row, so not with pictures
};
const GoldenCase kCases[] = {
    {"marble_bevel", marbleBevel, true},   {"wood_rounded", woodRounded, true},
    {"granite_frame", graniteFrame, true}, {"extended_side_walls", extendedSideWalls, true},
    {"pictures", pictures, false},
};

void PrintTo(const GoldenCase &c, std::ostream *os) {
  *os << c.name;
}

// ---- the comparison ---------------------------------------------------------

// Lists the pixels of got that differ from the reference (both BMP files of
// the same size); empty when none does.
std::string differences(const std::vector<uint8_t> &got, const std::vector<uint8_t> &want) {
  if (got.size() != want.size())
    return "file size " + std::to_string(got.size()) + ", reference " +
           std::to_string(want.size()) + "\n";
  std::string out;
  if (!std::equal(got.begin(), got.begin() + 54, want.begin())) out += "headers differ\n";
  const size_t rowBytes = (kSide * 3 + 3) / 4 * 4;
  int count = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const size_t at = 54 + static_cast<size_t>(kSide - 1 - y) * rowBytes + 3 * x;
      if (std::equal(got.begin() + at, got.begin() + at + 3, want.begin() + at)) continue;
      if (++count <= 20) {
        char line[120];
        std::snprintf(line, sizeof line, "pixel (%d, %d): r g b %d %d %d, reference %d %d %d\n", x,
                      y, got[at + 2], got[at + 1], got[at], want[at + 2], want[at + 1], want[at]);
        out += line;
      }
    }
  if (count > 20) out += "... " + std::to_string(count - 20) + " more pixels differ\n";
  if (count)
    out += std::to_string(count) + " of " + std::to_string(kSide * kSide) + " pixels differ\n";
  return out;
}

class Golden : public ::testing::TestWithParam<GoldenCase> {
protected:
  void SetUp() override {
    texture_ = QX_AllocTexture();
    map_ = QX_AllocPixMap(kSide, kSide);
    ASSERT_NE(texture_, nullptr);
    ASSERT_NE(map_, nullptr);
    GetParam().build(texture_);
    QX_RenderPrepare(texture_, map_);
  }
  void TearDown() override {
    QX_RenderCleanup(texture_);
    QX_FreeTexture(texture_);
    QX_FreePixMap(map_);
    std::remove(pictureFile()); // written by the textures that show it
  }
  Texture *texture_ = nullptr;
  PixMap *map_ = nullptr;
};

TEST_P(Golden, MatchesItsReference) {
  ASSERT_EQ(QX_DrawTexture(texture_, map_, 1, 1, nullptr), 0);
  const std::vector<uint8_t> got = bmpOf(map_);
  const auto path = goldenDir() / (std::string(GetParam().name) + ".bmp");
  const char *update = std::getenv("QX_UPDATE_GOLDEN");
  if (update && std::strcmp(update, "1") == 0) {
    ASSERT_TRUE(writeFile(path, got)) << "cannot write " << path;
    std::printf("rewrote %s\n", path.c_str());
    return;
  }
  const std::vector<uint8_t> want = readFile(path);
  ASSERT_FALSE(want.empty()) << "no reference " << path
                             << "; QX_UPDATE_GOLDEN=1 ctest -R Golden writes it";
  const std::string diff = differences(got, want);
  EXPECT_TRUE(diff.empty()) << GetParam().name << " differs from " << path << ":\n" << diff;
}

TEST_P(Golden, ContinuedAndStripDrawingsGiveTheSameBytes) {
  ASSERT_EQ(QX_DrawTexture(texture_, map_, 1, 1, nullptr), 0);
  const std::vector<uint8_t> whole = bmpOf(map_);

  // Continued, with dirty layer caches written as it goes.
  PixMap *continued = QX_AllocPixMap(kSide, kSide);
  ASSERT_EQ(QX_AllocCaches(continued, texture_->layerCount), 1);
  int16_t last = 0;
  while (QX_DrawTextureContinue(texture_, continued, 1, 7, &last)) {
  }
  EXPECT_EQ(last, kSide - 1);
  EXPECT_EQ(differences(bmpOf(continued), whole), "") << "continued drawing";
  QX_FreePixMap(continued);

  if (!GetParam().strips) return;
  PixMap *strip = QX_AllocPixMap(kSide, 24);
  PixMap *assembled = QX_AllocPixMap(kSide, kSide);
  for (int16_t index = 0;; ++index) {
    int16_t rect[4] = {};
    const int16_t more = QX_DrawTextureStrip(texture_, strip, kSide, kSide, index, rect);
    for (int y = rect[1]; y < rect[3] && y < kSide; ++y)
      std::memcpy(pixelAddress(assembled, 0, y), pixelAddress(strip, 0, y - rect[1]), 3 * kSide);
    if (!more) break;
  }
  EXPECT_EQ(differences(bmpOf(assembled), whole), "") << "strips";
  QX_FreePixMap(strip);
  QX_FreePixMap(assembled);
}

// None of these textures draws random numbers, so the threaded drawing gives
// QX_DrawTexture's bytes at every thread count, and at a coarser step too.
TEST_P(Golden, ThreadedDrawingsGiveTheSameBytes) {
  for (int16_t step : {1, 3}) {
    ASSERT_EQ(QX_DrawTexture(texture_, map_, step, 1, nullptr), 0);
    const std::vector<uint8_t> whole = bmpOf(map_);
    for (int32_t threads : {1, 2, 3, 8, 0}) {
      PixMap *map = QX_AllocPixMap(kSide, kSide);
      ASSERT_EQ(QXE_DrawTextureThreads(texture_, map, step, 0, threads, nullptr, nullptr), 0);
      EXPECT_EQ(differences(bmpOf(map), whole), "") << "step " << step << ", threads " << threads;
      QX_FreePixMap(map);
    }
  }
}

// The floating-point drawing's values, cut to bytes as the map cuts them,
// are the whole drawing's bytes.
TEST_P(Golden, FloatDrawingCutToBytesGivesTheSameBytes) {
  ASSERT_EQ(QX_DrawTexture(texture_, map_, 1, 1, nullptr), 0);
  PixMap *map = QX_AllocPixMap(kSide, kSide);
  std::vector<QX_Rgba> values(kSide * kSide);
  ASSERT_EQ(QXE_DrawTextureFloat(texture_, map, 1, 0, 4, values.data(), QXE_PIXELS_DOUBLE, nullptr,
                                 nullptr),
            0);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const QX_Rgba &v = values[y * kSide + x];
      const unsigned char *p = pixelAddress(map_, x, y);
      ASSERT_EQ(channelToByte(v.r), p[2]) << "pixel (" << x << ", " << y << ")";
      ASSERT_EQ(channelToByte(v.g), p[1]) << "pixel (" << x << ", " << y << ")";
      ASSERT_EQ(channelToByte(v.b), p[0]) << "pixel (" << x << ", " << y << ")";
    }
  QX_FreePixMap(map);
}

INSTANTIATE_TEST_SUITE_P(Textures, Golden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GoldenCase> &info) {
                           return std::string(info.param.name);
                         });

} // namespace
} // namespace qx
