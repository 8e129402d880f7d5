// Faults that fuzzing and the hostile-value tests found, each kept with the
// input that showed it.

#include "render/bmp_reader.h"
#include "shading/bump_shaders.h"
#include "shading/noise.h"
#include "shading/tile_pass.h"

#include "calling_context.h"
#include "frame/texture.h"
#include "qx32100.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <string>
#include <vector>

namespace qx {
namespace {

std::vector<uint8_t> readInput(const std::string &name) {
  const std::string path = std::string(QX_SOURCE_DIR) + "/fuzz/crashers/" + name;
  std::vector<uint8_t> bytes;
  if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  EXPECT_FALSE(bytes.empty()) << path;
  return bytes;
}

// A 58-byte file (and the fuzz options) whose header announces the largest picture, 32767 x 32767
// pixels of 24 bits, and holds four bytes of its rows: the block once took
// 3.2 GB for the rows the file does not have. It now holds what the file
// holds; the pixels beyond read as zero, as before.
TEST(Regressions, APictureHeaderCannotAskForMoreThanTheFileHolds) {
  const std::vector<uint8_t> input = readInput("bmp/largest-picture-without-rows");
  ASSERT_EQ(input.size(), 58u + 4);
  const size_t size = input.size() - 4; // the fuzz target's option bytes
  unsigned char *dib = decodeBmp(input.data(), size);
  ASSERT_NE(dib, nullptr);
  EXPECT_LT(malloc_usable_size(dib), size_t{4096});
  const DibView view = viewDib(dib);
  EXPECT_EQ(view.width, 32767);
  EXPECT_EQ(view.height, 32767);
  EXPECT_EQ(view.rowsHeld, 4);
  // The four bytes are the start of the bottom row; everything else is black.
  EXPECT_EQ(dibPixel(view, 32766, 0).blue, input[54]);
  EXPECT_EQ(dibPixel(view, 32766, 0).red, input[56]);
  EXPECT_EQ(dibPixel(view, 32766, 1).blue, input[57]);
  EXPECT_EQ(dibPixel(view, 32766, 1).green, 0);
  EXPECT_EQ(dibPixel(view, 0, 32766).red, 0);
  freeDib(dib);
}

// Waves with an amplitude of 1e300 made a perturbation whose length is
// beyond a double: dividing by it left a normal of length 0. The normal now
// stays as it was.
TEST(Regressions, ABumpTooStrongForADoubleKeepsTheNormal) {
  if (!hashTable()) {
    ASSERT_EQ(QX_InitLibrary(), 0);
  }
  BumpLayer bump{};
  bump.amplitude = 1e300;
  bump.frequency = 2.0;
  SampleState sample{};
  for (BumpShader shade : {shadeWaves, shadeRipples, shadeWrinkles, shadeBumps, shadeDents}) {
    sample.texturePoint = {0.3, -1.7, 1.477};
    sample.normal = {0.0, 0.0, 1.0};
    setTilePass(qxtest::threadTile(), {-4.0, -4.0, 0, 0, 1, 1}, sample.texturePoint, TilePlain);
    shade(bump, sample, qxtest::threadContext());
    const Point3 &n = sample.normal;
    EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0, 1e-12);
  }
}

} // namespace
} // namespace qx
