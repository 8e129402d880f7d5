// The pictures qxtex writes: the PNG and BMP writers against a pixel map's own
// pixels (QX_GetPixel), and the rendered PNG of the built program against the
// library's drawing of the same texture, whole and in strips.

#include "bmp_writer.h"
#include "drawing.h"
#include "library_start.h"
#include "png_writer.h"

#include "qx32100.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb; // top-down rows, 3 bytes per pixel
  unsigned char at(int x, int y, int channel) const {
    return rgb[3 * (static_cast<size_t>(y) * width + x) + channel];
  }
};

Picture decodePng(const std::string &path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture picture;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << path << ": " << image.message;
    return picture;
  }
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr))
    ADD_FAILURE() << path << ": " << image.message;
  return picture;
}

// The byte QX_SetPixel stored, from the channel value QX_GetPixel reads back.
unsigned char byteOf(double value) {
  return static_cast<unsigned char>(std::lround(value * 255.0));
}

// The pixels of a map as 8-bit RGB, with rows top-down; rows of the map go to
// the picture from row top on.
void copyPixels(QX_PixMap *map, int width, int rows, int top, Picture *picture) {
  for (int y = 0; y < rows && top + y < picture->height; ++y) {
    for (int x = 0; x < width; ++x) {
      double c[3];
      QX_GetPixel(map, static_cast<int16_t>(x), static_cast<int16_t>(y), &c[0], &c[1], &c[2]);
      for (int k = 0; k < 3; ++k)
        picture->rgb[3 * (static_cast<size_t>(top + y) * width + x) + k] = byteOf(c[k]);
    }
  }
}

Picture picturePixels(QX_PixMap *map, int width, int height) {
  Picture picture{width, height, std::vector<unsigned char>(3 * size_t(width) * height)};
  copyPixels(map, width, height, 0, &picture);
  return picture;
}

// Every pixel, channel by channel.
void expectSamePixels(const Picture &file, const Picture &expected) {
  ASSERT_EQ(file.width, expected.width);
  ASSERT_EQ(file.height, expected.height);
  int wrong = 0;
  for (int y = 0; y < file.height; ++y) {
    for (int x = 0; x < file.width; ++x) {
      for (int k = 0; k < 3; ++k) {
        if (file.at(x, y, k) != expected.at(x, y, k) && ++wrong <= 5)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << k << ": file "
                        << int(file.at(x, y, k)) << ", library " << int(expected.at(x, y, k));
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

class TempDir : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/qxtex-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string path(const std::string &name) const { return dir_ + "/" + name; }
  std::string dir_;
};

// A map whose every pixel differs, 5 wide so that DIB rows carry padding.
QX_PixMap *patternMap(int width, int height) {
  QX_PixMap *map = QX_AllocPixMap(static_cast<int16_t>(width), static_cast<int16_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double r = (10 * x + 1) / 255.0, g = (40 * y + 2) / 255.0, b = (x * y + 3) / 255.0;
      QX_SetPixel(map, static_cast<int16_t>(x), static_cast<int16_t>(y), &r, &g, &b);
    }
  }
  return map;
}

using WritersTest = TempDir;

TEST_F(WritersTest, PngHoldsThePixelsOfTheDibBlock) {
  constexpr int kWidth = 5, kHeight = 3;
  QX_PixMap *map = patternMap(kWidth, kHeight);
  std::string file = path("p.png");
  FILE *out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  {
    qxtex::PngWriter png(out, kWidth, kHeight, file);
    qxtex::forEachRow(map, kHeight, [&](const unsigned char *row) { png.writeRow(row); });
    png.finish();
  }
  std::fclose(out);
  expectSamePixels(decodePng(file), picturePixels(map, kWidth, kHeight));
  QX_FreePixMap(map);
}

TEST_F(WritersTest, BmpIsAFileHeaderAndTheDibBlock) {
  constexpr int kWidth = 5, kHeight = 3;
  QX_PixMap *map = patternMap(kWidth, kHeight);
  std::string file = path("p.bmp");
  FILE *out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  qxtex::BmpWriter bmp(out, kWidth, kHeight, file);
  qxtex::forEachRow(map, kHeight, [&](const unsigned char *row) { bmp.writeRow(row); });
  bmp.finish();
  std::fclose(out);

  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  void *dib = nullptr;
  QX_GetPlatformBuffer(map, &dib);
  size_t dibBytes = 40 + 16 * kHeight; // rows of 15 bytes padded to 16
  ASSERT_EQ(bytes.size(), 14 + dibBytes);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(bytes[2] | bytes[3] << 8, static_cast<int>(bytes.size()));
  EXPECT_EQ(bytes[10], 54);
  // Pixels and padding as the map holds them (the padding of the map is zero).
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 54, bytes.end()),
            std::vector<unsigned char>(static_cast<unsigned char *>(dib) + 40,
                                       static_cast<unsigned char *>(dib) + dibBytes));
  QX_FreePixMap(map);
}

int run(const std::string &command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The texture of a preset as the tool makes it, loaded into this process.
QX_Texture *presetTexture(const std::string &dir, const std::string &preset) {
  std::string file = dir + "/" + preset + ".nxo";
  if (run(std::string(QXTEX_PROGRAM) + " new preset:" + preset + " -o '" + file + "'") != 0)
    return nullptr;
  return QX_LoadTexture(file.c_str(), 0, nullptr);
}

struct RenderCase {
  const char *preset;
  int width, height;
  int strips; // 0: whole
};

class RenderTest : public TempDir, public ::testing::WithParamInterface<RenderCase> {};

TEST_P(RenderTest, PngEqualsTheLibrarysOwnDrawing) {
  const RenderCase &c = GetParam();
  ASSERT_TRUE(libraryStarted());
  std::string png = path("out.png");
  std::string command = std::string(QXTEX_PROGRAM) + " render preset:" + c.preset + " -o '" + png +
                        "' --quiet --size " + std::to_string(c.width) + "x" +
                        std::to_string(c.height);
  if (c.strips) command += " --strips " + std::to_string(c.strips);
  ASSERT_EQ(run(command), 0) << command;
  Picture picture = decodePng(png);

  QX_Texture *texture = presetTexture(dir_, c.preset);
  ASSERT_NE(texture, nullptr);
  auto w = static_cast<int16_t>(c.width), h = static_cast<int16_t>(c.height);
  Picture expected{c.width, c.height, std::vector<unsigned char>(3 * size_t(c.width) * c.height)};
  if (!c.strips) {
    QX_PixMap *map = QX_AllocPixMap(w, h);
    QX_RenderPrepare(texture, map);
    QX_DrawTexture(texture, map, 1, 1, nullptr);
    copyPixels(map, c.width, c.height, 0, &expected);
    QX_RenderCleanup(texture);
    QX_FreePixMap(map);
  } else {
    QX_PixMap *strip = QX_AllocPixMap(w, static_cast<int16_t>(c.strips));
    QX_RenderPrepare(texture, strip);
    int16_t rect[4];
    for (int16_t k = 0;; ++k) {
      int16_t more = QX_DrawTextureStrip(texture, strip, w, h, k, rect);
      copyPixels(strip, c.width, c.strips, rect[1], &expected);
      if (!more) break;
    }
    QX_RenderCleanup(texture);
    QX_FreePixMap(strip);
  }
  expectSamePixels(picture, expected);
  QX_FreeTexture(texture);
}

INSTANTIATE_TEST_SUITE_P(Presets, RenderTest,
                         ::testing::Values(RenderCase{"marble", 37, 23, 0},
                                           RenderCase{"button", 40, 40, 0},
                                           RenderCase{"brushed-metal", 33, 20, 6},
                                           RenderCase{"framed-picture", 24, 31, 31}),
                         [](const auto &info) {
                           std::string name = info.param.preset;
                           for (char &ch : name) ch = ch == '-' ? '_' : ch;
                           return name + (info.param.strips ? "_strips" : "_whole");
                         });

} // namespace
