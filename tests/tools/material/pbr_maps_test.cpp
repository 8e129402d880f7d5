// The physically based channels of the host (pbr_maps.h): the roughness
// formula, ambient occlusion's edges, the host's maps taken in bands against
// the same maps taken whole, and the glTF writer's binary container.

#include "../library_start.h"
#include "errors.h"
#include "gltf_writer.h"
#include "handles.h"
#include "map_table.h"
#include "pbr_maps.h"
#include "texture_io.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qxtex {
namespace {

TEST(PbrRoughness, FollowsTheHighlightExponent) {
  // n = 1 / Roughness; alpha = sqrt(2 / (n + 2)); roughness = sqrt(alpha).
  struct Case {
    double lighting, expected;
  } cases[] = {
      {0.05, std::sqrt(std::sqrt(2.0 / 22.0))},
      {0.3, std::sqrt(std::sqrt(2.0 / (1.0 / 0.3 + 2.0)))},
      {1.0, std::sqrt(std::sqrt(2.0 / 3.0))},
      {0.0, 0.0},  // an exponent without end: a mirror
      {-0.5, 1.0}, // the lighting draws no highlight at all
      {NAN, 1.0},  // nor for an undefined Roughness
      {1e9, 1.0},  // an exponent near 0: matte
  };
  for (const Case &c : cases) EXPECT_NEAR(pbrRoughness(c.lighting), c.expected, 1e-6) << c.lighting;
  // Rougher lighting is never smoother.
  double last = 0.0;
  for (double r = 0.001; r < 10.0; r *= 1.5) {
    EXPECT_GE(pbrRoughness(r), last);
    last = pbrRoughness(r);
  }
  EXPECT_EQ(pbrMetallic(1.5), 1.0);
  EXPECT_EQ(pbrMetallic(-1.0), 0.0);
  EXPECT_EQ(pbrMetallic(0.6), 0.6);
}

TEST(AmbientOcclusion, FlatIsOpenAndAPitIsOccluded) {
  const int w = 64, h = 48;
  std::vector<float> flat(w * h, 0.7f);
  for (float v : ambientOcclusion(flat, w, h, false)) EXPECT_EQ(v, 1.0f);
  std::vector<float> pit = flat;
  pit[24 * w + 32] = 0.0f;
  const std::vector<float> ao = ambientOcclusion(pit, w, h, false);
  EXPECT_LT(ao[24 * w + 32], 0.9f);
  EXPECT_EQ(ao[0], 1.0f); // far from it
  for (float v : ao) EXPECT_TRUE(v >= 0.0f && v <= 1.0f);
}

TEST(AmbientOcclusion, WrapsAroundATile) {
  // A groove along the left edge: wrapped, the tile's right edge sees the
  // wall beyond it as the left edge's neighbour, and the occlusion moves
  // with the field when it is shifted around the tile.
  const int w = 64, h = 32;
  std::vector<float> field(w * h, 1.0f);
  for (int y = 0; y < h; ++y) field[y * w] = 0.0f, field[y * w + 1] = 0.0f;
  const std::vector<float> wrapped = ambientOcclusion(field, w, h, true);
  const std::vector<float> clamped = ambientOcclusion(field, w, h, false);
  EXPECT_EQ(clamped[10 * w + w - 1], 1.0f);
  std::vector<float> shifted(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) shifted[y * w + (x + 20) % w] = field[y * w + x];
  const std::vector<float> aoShifted = ambientOcclusion(shifted, w, h, true);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      EXPECT_NEAR(aoShifted[y * w + (x + 20) % w], wrapped[y * w + x], 1e-5) << x << "," << y;
  // The groove itself: as deep on both of its sides once wrapped.
  EXPECT_NEAR(wrapped[10 * w], wrapped[10 * w + 1], 1e-6);
  EXPECT_LT(wrapped[10 * w], 1.0f);
}

TEST(HostMaps, BandsGiveWhatTheWholeDrawingGives) {
  ASSERT_TRUE(libraryStarted());
  std::vector<Doubt> doubts;
  TexturePtr texture = loadInput("preset:framed-picture", doubts);
  const int w = 96, h = 80;
  // The height of a whole drawing.
  std::vector<float> height(w * h);
  std::vector<unsigned char> ao(w * h), rough(w * h);
  PixMapPtr pixmap(QX_AllocPixMap(w, h));
  drawWholeMaps(texture.get(), pixmap.get(), w, h, 1, 2, {}, "test", PictureCheck::Quiet,
                {{QXE_MAP_HEIGHT, height.data(), QXE_SAMPLES_FLOAT, 0},
                 {kMapAo, ao.data(), QXE_SAMPLES_UINT8, 0},
                 {kMapRoughness, rough.data(), QXE_SAMPLES_UINT8, 0}});
  // The same height handed over in bands of 7 rows.
  HostMaps host(texture.get(), w, h, {kMapAo, kMapRoughness}, "test");
  ASSERT_TRUE(host.needsHeight());
  for (int top = 0; top < h; top += 7)
    host.takeHeight(top, std::min(7, h - top), &height[top * w], QXE_SAMPLES_FLOAT, 4 * w);
  host.finish();
  std::vector<unsigned char> banded(w * h);
  host.fill(kMapAo, 0, h, banded.data(), QXE_SAMPLES_UINT8, w);
  EXPECT_EQ(banded, ao);
  int occluded = 0;
  for (unsigned char v : ao) occluded += v < 255;
  EXPECT_GT(occluded, 0); // the frame's moulding shades the clear picture area
  // Roughness 0.1 everywhere.
  const auto expected = static_cast<unsigned char>(std::floor(pbrRoughness(0.1) * 255 + 0.5));
  for (unsigned char v : rough) ASSERT_EQ(v, expected);
}

TEST(HostMaps, RefusesAoOfAHugePicture) {
  ASSERT_TRUE(libraryStarted());
  std::vector<Doubt> doubts;
  TexturePtr texture = loadInput("preset:checkers", doubts);
  const auto huge = [&] { HostMaps host(texture.get(), 32767, 32767, {kMapAo}, "test"); };
  EXPECT_THROW(huge(), ToolError);
  // Without ao nothing of the picture's size is held.
  HostMaps flat(texture.get(), 32767, 32767, {kMapRoughness, kMapMetallic}, "test");
  EXPECT_FALSE(flat.needsHeight());
}

uint32_t u32(const std::string &bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

TEST(GltfWriter, BinaryContainerIsWholeAndAligned) {
  GltfMaterial m;
  m.baseColor = {3, 2, 4, std::vector<unsigned char>(24, 255), true};
  m.normal = {3, 2, 3, std::vector<unsigned char>(18, 128), false};
  m.orm = {3, 2, 3, std::vector<unsigned char>(18, 7), false};
  const std::string path = testing::TempDir() + "/pbr_maps_test.glb";
  const auto written = writeGltf(path, m, true);
  ASSERT_EQ(written.size(), 1u);
  std::ifstream in(path, std::ios::binary);
  const std::string glb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(glb.size(), 28u);
  EXPECT_EQ(glb.substr(0, 4), "glTF");
  EXPECT_EQ(u32(glb, 4), 2u);
  EXPECT_EQ(u32(glb, 8), glb.size());
  const uint32_t jsonLength = u32(glb, 12);
  EXPECT_EQ(jsonLength % 4, 0u);
  EXPECT_EQ(glb.substr(16, 4), "JSON");
  const size_t bin = 20 + jsonLength;
  const uint32_t binLength = u32(glb, bin);
  EXPECT_EQ(binLength % 4, 0u);
  EXPECT_EQ(glb.substr(bin + 4, 4), std::string("BIN\0", 4));
  EXPECT_EQ(bin + 8 + binLength, glb.size());
  const std::string json = glb.substr(20, jsonLength);
  EXPECT_EQ(json.find("alphaMode"), std::string::npos); // every alpha 255: opaque
  std::remove(path.c_str());
}

TEST(GltfWriter, AlphaModeFollowsTheCoverage) {
  GltfPicture p{2, 1, 4, {1, 2, 3, 255, 4, 5, 6, 255}, true};
  EXPECT_EQ(alphaModeOf(p), GltfAlpha::Opaque);
  p.pixels[3] = 0;
  EXPECT_EQ(alphaModeOf(p), GltfAlpha::Mask);
  p.pixels[7] = 128;
  EXPECT_EQ(alphaModeOf(p), GltfAlpha::Blend);
  EXPECT_EQ(gltfPicturePath("out/a.b/stone.gltf", "orm"), "out/a.b/stone-orm.png");
  EXPECT_EQ(gltfPicturePath("out/a.b/stone", "normal"), "out/a.b/stone-normal.png");
}

} // namespace
} // namespace qxtex
