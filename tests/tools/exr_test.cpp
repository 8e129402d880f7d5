// The pictures qxtex draws through the banded drawing of the maps: EXR files
// read back by OpenEXR's own reader (size, channels, compression, colour
// space, linear values of a known colour and of presets against the
// library's drawing), and 16-bit PNG samples against the library's
// floating-point drawing, as they were before the bands.

#include "drawing.h"
#include "library_start.h"

#include "qx32100.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfStandardAttributes.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// Gives each test a fresh directory under /tmp. The tests run the real program through the shell,
// let it write there, and read its files back for checking.
class ToolPictures : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X's, so this has to be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/qxtex-exr.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string path(const std::string &name) const { return dir_ + "/" + name; }
  // Runs qxtex with args; its exit status.
  int qxtex(const std::string &args) const {
    // The command goes through a shell, which is why callers put single quotes around their file
    // paths. The result is a wait status, not yet an exit code.
    int status = std::system((std::string(QXTEX_PROGRAM) + " " + args).c_str());
    // A run ended by a signal gives -1, which cannot pass for the 0 that the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string dir_;
};

// The standard sRGB decoding, written out here apart from the tool's.
double linearOf(double encoded) {
  // Drawn floats may lie outside 0 to 1, so they are clamped first: 1.2 decodes as 1.
  const double c = std::fmin(std::fmax(encoded, 0.0), 1.0);
  // Dark values take the straight piece, the others the power curve: 0.2 gives (0.255 /
  // 1.055)^2.4, about 0.0331.
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// channels and types are parallel: entry i of both describes the same channel, in the order of the
// file's header.
struct Exr {
  int width = 0, height = 0;
  std::vector<std::string> channels;
  std::vector<Imf::PixelType> types;
  Imf::Compression compression = Imf::NO_COMPRESSION;
  bool chromaticities = false;
  std::vector<float> rgba; // top-down, four values a pixel
};

// Reads any channel type into floats, so one comparison serves both depths. OpenEXR throws when it
// can't read a file, and that fails the calling test.
Exr readExr(const std::string &file) {
  Exr exr;
  Imf::InputFile in(file.c_str());
  const Imath::Box2i window = in.header().dataWindow();
  // Both corners of a data window belong to it, hence the + 1: columns 0 to 6 are 7 pixels.
  exr.width = window.max.x - window.min.x + 1;
  exr.height = window.max.y - window.min.y + 1;
  // OpenEXR keeps its channel list sorted by name, so a colour picture lists A, B, G, R whatever
  // order the writer added them in.
  for (auto c = in.header().channels().begin(); c != in.header().channels().end(); ++c) {
    exr.channels.push_back(c.name());
    exr.types.push_back(c.channel().type);
  }
  exr.compression = in.header().compression();
  exr.chromaticities = Imf::hasChromaticities(in.header());
  exr.rgba.resize(4 * static_cast<size_t>(exr.width) * exr.height);
  // A slice's base address stands for pixel (0, 0), so the buffer as laid out here expects a
  // window that starts at 0, 0.
  Imf::FrameBuffer frame;
  const char *names[4] = {"R", "G", "B", "A"};
  // Strides in bytes: 16 from pixel to pixel, and for a picture 7 wide 112 from row to row.
  const size_t pixel = 4 * sizeof(float), row = pixel * exr.width;
  // Each slice starts c floats into the buffer, which interleaves the four channels as RGBA.
  // Asking for FLOAT makes the reader widen half samples.
  for (int c = 0; c < 4; ++c)
    frame.insert(names[c],
                 Imf::Slice(Imf::FLOAT, reinterpret_cast<char *>(exr.rgba.data() + c), pixel, row));
  in.setFrameBuffer(frame);
  in.readPixels(window.min.y, window.max.y);
  return exr;
}

// The delimiter j is needed because the attribute name ends in a parenthesis followed by a quote,
// which would close a plain raw string. The light's state is set to 0 so that the test can expect
// the plain layer colour.
constexpr const char *kSolid =
    R"j({"layers": [{"kind": "Solid Color", "Forground Color": "#336699"}],)j"
    R"j( "lights": [{"State (0=off 1=on)": 0}]})j";

TEST_F(ToolPictures, ExrOfASolidColourHoldsItsLinearLight) {
  std::ofstream(path("solid.json")) << kSolid;
  for (int depth : {16, 32}) {
    const std::string file = path("solid" + std::to_string(depth) + ".exr");
    ASSERT_EQ(qxtex("render -q '" + path("solid.json") + "' -o '" + file + "' --size 7x5 --depth " +
                    std::to_string(depth)),
              0);
    const Exr exr = readExr(file);
    EXPECT_EQ(exr.width, 7);
    EXPECT_EQ(exr.height, 5);
    EXPECT_EQ(exr.channels, (std::vector<std::string>{"A", "B", "G", "R"}));
    for (Imf::PixelType type : exr.types) EXPECT_EQ(type, depth == 16 ? Imf::HALF : Imf::FLOAT);
    EXPECT_EQ(exr.compression, Imf::ZIP_COMPRESSION);
    EXPECT_TRUE(exr.chromaticities);
    // #336699 is 0.2, 0.4, 0.6 encoded: 0.0331, 0.1329, 0.3185 linear.
    const double expected[4] = {linearOf(0.2), linearOf(0.4), linearOf(0.6), 1.0};
    // Relative, not absolute. A half keeps 11 significant bits, so rounding moves a value by at
    // most 1/2048 of itself: about 0.000065 for 0.1329.
    const double tolerance = depth == 16 ? 1.0 / 2048 : 1e-6;
    // i % 4 picks the channel: sample 6 is the blue of the second pixel.
    for (size_t i = 0; i < exr.rgba.size(); ++i)
      ASSERT_NEAR(exr.rgba[i], expected[i % 4], expected[i % 4] * tolerance) << depth << " " << i;
  }
}

// The lit and alpha maps of a whole drawing, in float, as the library draws
// them in this process.
struct Drawn {
  // lit has four floats a pixel, alpha one. Both stay empty when the texture could not be made or
  // loaded.
  std::vector<float> lit, alpha;
};

// ASSERT macros need a function returning void, so early failures come back as empty vectors,
// which the caller must check before comparing.
Drawn drawMaps(const std::string &dir, const std::string &preset, int width, int height, int step) {
  Drawn drawn;
  const std::string nxo = dir + "/" + preset + ".nxo";
  if (std::system(
          (std::string(QXTEX_PROGRAM) + " new preset:" + preset + " -o '" + nxo + "'").c_str()) !=
      0)
    return drawn;
  QX_Texture *texture = QX_LoadTexture(nxo.c_str(), 0, nullptr);
  if (!texture) return drawn;
  QX_PixMap *map = QX_AllocPixMap(static_cast<int16_t>(width), static_cast<int16_t>(height));
  // The vectors get their full size before their addresses go into maps; a later resize could
  // leave those pointers dangling. A 37x23 drawing needs 3404 lit floats and 851 alpha floats.
  drawn.lit.resize(4 * static_cast<size_t>(width) * height);
  drawn.alpha.resize(static_cast<size_t>(width) * height);
  QXE_Maps maps{};
  maps.buffers[QXE_MAP_LIT] = {drawn.lit.data(), QXE_SAMPLES_FLOAT, 0, 0};
  maps.buffers[QXE_MAP_ALPHA] = {drawn.alpha.data(), QXE_SAMPLES_FLOAT, 0, 0};
  // Preparing comes before the drawing and cleanup after it, while texture and map still exist;
  // only then are both freed.
  QX_RenderPrepare(texture, map);
  EXPECT_EQ(
      QXE_DrawTextureMaps(texture, map, static_cast<int16_t>(step), 1, 1, &maps, nullptr, nullptr),
      0);
  QX_RenderCleanup(texture);
  QX_FreePixMap(map);
  QX_FreeTexture(texture);
  return drawn;
}

struct PresetCase {
  const char *preset;
  int width, height, step;
};

// With step 3, both 31 and 70 leave a remainder of 1, so that case covers sizes the step does not
// divide.
const PresetCase kPresets[] = {
    {"marble", 37, 23, 1}, {"button", 40, 140, 1}, {"framed-picture", 31, 70, 3}};

TEST_F(ToolPictures, ExrHoldsTheLinearLightOfTheDrawingAndItsAlphaMap) {
  // This test also draws in its own process, so the library must be started here and not just in
  // the program it runs.
  ASSERT_TRUE(libraryStarted());
  for (const PresetCase &c : kPresets) {
    const Drawn drawn = drawMaps(dir_, c.preset, c.width, c.height, c.step);
    ASSERT_FALSE(drawn.lit.empty()) << c.preset;
    const std::string file = path(std::string(c.preset) + ".exr");
    ASSERT_EQ(qxtex("render -q preset:" + std::string(c.preset) + " -o '" + file + "' --depth 32" +
                    " --size " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                    " --step " + std::to_string(c.step)),
              0);
    const Exr exr = readExr(file);
    // The loop below indexes both buffers by the same pixel number, so a difference in size has to
    // stop the test first.
    ASSERT_EQ(exr.rgba.size(), drawn.lit.size());
    int wrong = 0;
    for (size_t p = 0; p < drawn.alpha.size(); ++p) {
      for (int k = 0; k < 3; ++k) {
        const double want = linearOf(drawn.lit[4 * p + k]);
        // The && order matters: wrong grows only on a mismatch, and only the first five are
        // printed, while the total is still checked at the end.
        if (std::fabs(exr.rgba[4 * p + k] - want) > 1e-6 && ++wrong <= 5)
          ADD_FAILURE() << c.preset << " pixel " << p << " channel " << k << ": "
                        << exr.rgba[4 * p + k] << ", want " << want;
      }
      // Alpha is compared exactly and without decoding: it is clamped to 0 to 1 but is no encoded
      // colour.
      if (exr.rgba[4 * p + 3] != std::fmin(std::fmax(drawn.alpha[p], 0.0f), 1.0f) && ++wrong <= 5)
        ADD_FAILURE() << c.preset << " pixel " << p << " alpha " << exr.rgba[4 * p + 3] << ", want "
                      << drawn.alpha[p];
    }
    EXPECT_EQ(wrong, 0) << c.preset;
  }
}

// A PNG's 16-bit samples as the file holds them (no colour transform).
std::vector<uint16_t> read16(const std::string &file, int *width, int *height) {
  // Stays empty if the file can't be opened or isn't 16 bits deep; the caller's size check then
  // fails.
  std::vector<uint16_t> samples;
  FILE *in = std::fopen(file.c_str(), "rb");
  if (!in) return samples;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here with a nonzero value, which skips the reading and
  // goes on to the release below.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, in);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    *width = static_cast<int>(png_get_image_width(png, info));
    *height = static_cast<int>(png_get_image_height(png, info));
    if (png_get_bit_depth(png, info) == 16) {
      // The rows belong to the png structure and go away with it, so the samples are copied out.
      // Each is stored high byte first: 0x12, 0x34 becomes 0x1234.
      png_bytepp rows = png_get_rows(png, info);
      for (int y = 0; y < *height; ++y)
        for (int i = 0; i < 3 * *width; ++i)
          samples.push_back(static_cast<uint16_t>(rows[y][2 * i] << 8 | rows[y][2 * i + 1]));
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(in);
  return samples;
}

TEST_F(ToolPictures, SixteenBitPngHoldsTheFloatingPointDrawing) {
  ASSERT_TRUE(libraryStarted());
  for (const PresetCase &c : kPresets) {
    const std::string nxo = path(std::string(c.preset) + ".nxo"), png = path("p16.png");
    ASSERT_EQ(qxtex("new preset:" + std::string(c.preset) + " -o '" + nxo + "'"), 0);
    ASSERT_EQ(qxtex("render -q '" + nxo + "' -o '" + png + "' --depth 16 --size " +
                    std::to_string(c.width) + "x" + std::to_string(c.height) + " --step " +
                    std::to_string(c.step)),
              0);
    int width = 0, height = 0;
    const std::vector<uint16_t> file = read16(png, &width, &height);
    // The whole floating-point drawing, as 16-bit PNGs were made from it.
    QX_Texture *texture = QX_LoadTexture(nxo.c_str(), 0, nullptr);
    ASSERT_NE(texture, nullptr);
    QX_PixMap *map = QX_AllocPixMap(static_cast<int16_t>(c.width), static_cast<int16_t>(c.height));
    std::vector<float> pixels(4 * static_cast<size_t>(c.width) * c.height);
    QX_RenderPrepare(texture, map);
    ASSERT_EQ(QXE_DrawTextureFloat(texture, map, static_cast<int16_t>(c.step), 1, 1, pixels.data(),
                                   QXE_PIXELS_FLOAT, nullptr, nullptr),
              0);
    QX_RenderCleanup(texture);
    QX_FreePixMap(map);
    QX_FreeTexture(texture);
    // The file has three samples a pixel and the drawing four floats: 3404 floats for marble call
    // for 2553 samples.
    ASSERT_EQ(file.size(), 3 * pixels.size() / 4) << c.preset;
    int wrong = 0;
    // The drawing's fourth float is skipped. The other three go through the tool's own conversion,
    // so the samples must match exactly.
    for (size_t p = 0; p < pixels.size() / 4; ++p)
      for (int k = 0; k < 3; ++k)
        if (file[3 * p + k] != qxtex::channelTo16(pixels[4 * p + k]) && ++wrong <= 5)
          ADD_FAILURE() << c.preset << " pixel " << p << " channel " << k;
    EXPECT_EQ(wrong, 0) << c.preset;
  }
}

} // namespace
