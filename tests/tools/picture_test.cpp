// The pictures qxtex writes and reads: the PNG and BMP writers against a pixel
// map's own pixels (QX_GetPixel), the rendered PNG of the built program
// against the library's drawing of the same texture, whole and in strips;
// and the PNG and JPEG readers, from files and from bytes, their pixel limit,
// and the library drawing their pictures by path and through an opener.

#include "bmp_writer.h"
#include "drawing.h"
#include "library_start.h"
#include "picture_readers.h"
#include "png_writer.h"

#include "qx32100.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Checks written and read pictures against a second source of the same pixels. Pixel maps and
// presets are written as PNG, decoded by libpng into a Picture, and compared by expectSamePixels
// with what copyPixels takes from the library's map; the BMP is compared with the map's own
// memory. For reading, pngOf and jpegOf build files in memory, and byPath and byBytes must give
// equal Read values for the same bytes, whole or damaged. The pixel limit and the installed
// readers belong to the process, so tests that change them set them back.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb; // top-down rows, 3 bytes per pixel
  // Nothing checks the range, so callers keep x and y inside the picture. In a picture 5 wide,
  // channel 1 of pixel (2, 1) is at 3 * (1 * 5 + 2) + 1 = 22. The cast makes the product size_t,
  // so that large pictures do not overflow int.
  unsigned char at(int x, int y, int channel) const {
    return rgb[3 * (static_cast<size_t>(y) * width + x) + channel];
  }
};

// If the header cannot be read, the failure is recorded and an empty 0 x 0 picture returned, which
// the size check in expectSamePixels then stops at.
Picture decodePng(const std::string &path) {
  // libpng's simplified API wants the structure zeroed and its version set before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture picture;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << path << ": " << image.message;
    return picture;
  }
  // The format is chosen after the header is read and before the size is taken: PNG_IMAGE_SIZE
  // depends on it, and libpng converts whatever the file holds to it.
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows from the top down, the layout that Picture::at
  // reckons with.
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr))
    ADD_FAILURE() << path << ": " << image.message;
  return picture;
}

// The byte QX_SetPixel stored, from the channel value QX_GetPixel reads back.
unsigned char byteOf(double value) {
  // Rounding matters because a byte divided by 255 and multiplied back can land just below itself;
  // truncating would then turn 128 into 127.
  return static_cast<unsigned char>(std::lround(value * 255.0));
}

// The pixels of a map as 8-bit RGB, with rows top-down; rows of the map go to
// the picture from row top on.
void copyPixels(QX_PixMap *map, int width, int rows, int top, Picture *picture) {
  // Rows past the picture's end are dropped. A strip of 6 rows that starts at row 18 of a 20-row
  // picture gives rows 18 and 19, and its other four are skipped. The width must be the picture's
  // own, as it is also the distance between rows.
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
  // The sizes come first because the loops use one pair of coordinates for both pictures. A failed
  // ASSERT leaves only this function, not the test that called it.
  ASSERT_EQ(file.width, expected.width);
  ASSERT_EQ(file.height, expected.height);
  int wrong = 0;
  for (int y = 0; y < file.height; ++y) {
    for (int x = 0; x < file.width; ++x) {
      for (int k = 0; k < 3; ++k) {
        // The counter is reached only when the samples differ. It counts all differences but
        // reports the first five, so a wholly wrong picture does not flood the log.
        if (file.at(x, y, k) != expected.at(x, y, k) && ++wrong <= 5)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << k << ": file "
                        << int(file.at(x, y, k)) << ", library " << int(expected.at(x, y, k));
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Gives each test a directory of its own and removes it with its contents afterwards. WritersTest
// and ReadersTest are other names for this class, and RenderTest derives from it.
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
      // The offsets 1, 2 and 3 make the channels differ even at (0, 0), so swapped channels show.
      // The values fit a byte for x up to 25 and y up to 6; larger maps would go past 1.0.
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
    // The inner block ends the writer's life before the file it writes to is closed.
    qxtex::PngWriter png(out, kWidth, kHeight, file);
    // The rows come in BGR order, so the comparison with RGB pixels below also shows that the
    // writer puts the channels in the right order.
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
  // Closing flushes the buffered bytes, which has to happen before the file is read back.
  std::fclose(out);

  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  void *dib = nullptr;
  // The block belongs to the map, so the map is freed only after the comparison.
  QX_GetPlatformBuffer(map, &dib);
  size_t dibBytes = 40 + 16 * kHeight; // rows of 15 bytes padded to 16
  // For 3 rows the block has 40 + 48 = 88 bytes and the file 102. The test stops here on a
  // mismatch, since the checks below index into the bytes.
  ASSERT_EQ(bytes.size(), 14 + dibBytes);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  // Only the low two bytes of the little-endian size field are looked at, enough for 102.
  EXPECT_EQ(bytes[2] | bytes[3] << 8, static_cast<int>(bytes.size()));
  // The pixels start after the 14-byte file header and the 40-byte DIB header.
  EXPECT_EQ(bytes[10], 54);
  // Pixels and padding as the map holds them (the padding of the map is zero).
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 54, bytes.end()),
            std::vector<unsigned char>(static_cast<unsigned char *>(dib) + 40,
                                       static_cast<unsigned char *>(dib) + dibBytes));
  QX_FreePixMap(map);
}

int run(const std::string &command) {
  // system() answers with a wait status, not an exit code. A command that did not exit normally
  // gives -1, which no exit code equals, so comparing with 0 catches it.
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The texture of a preset as the tool makes it, loaded into this process.
QX_Texture *presetTexture(const std::string &dir, const std::string &preset) {
  // Returns null when the program or the load fails. The caller frees the texture. The directory
  // is quoted for the shell but the preset is not, so its name has to be a plain word.
  std::string file = dir + "/" + preset + ".nxo";
  if (run(std::string(QXTEX_PROGRAM) + " new preset:" + preset + " -o '" + file + "'") != 0)
    return nullptr;
  return QX_LoadTexture(file.c_str(), 0, nullptr);
}

struct RenderCase {
  const char *preset;
  int width, height;
  // This is the height of a strip in rows, not the number of strips: 20 rows with 6 take four
  // strips, the last bringing two rows, and 31 rows with 31 take one.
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
  // Without a rendered file there is nothing to compare, so the test ends here and prints the
  // command.
  ASSERT_EQ(run(command), 0) << command;
  Picture picture = decodePng(png);

  QX_Texture *texture = presetTexture(dir_, c.preset);
  ASSERT_NE(texture, nullptr);
  auto w = static_cast<int16_t>(c.width), h = static_cast<int16_t>(c.height);
  // Starts out all zero, so rows that no strip delivers stay black and show up as differences.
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
    // One prepare and one cleanup enclose all the strips, and the same small map is reused for
    // each, so its rows must be copied out before the next strip is drawn.
    QX_RenderPrepare(texture, strip);
    int16_t rect[4];
    // The library ends the loop by returning 0. The copy comes before that test because the last
    // strip also carries pixels. rect[1] is the picture row at which the strip begins.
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
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so brushed-metal becomes brushed_metal_strips.
                           std::string name = info.param.preset;
                           for (char &ch : name) ch = ch == '-' ? '_' : ch;
                           return name + (info.param.strips ? "_strips" : "_whole");
                         });

// ---- the picture readers ------------------------------------------------------

void writeBytes(const std::string &file, const std::vector<uint8_t> &bytes) {
  // Opening for writing truncates, so tests can use the same name again for one case after
  // another.
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A sample of pixel (x, y), channel c: every pixel unlike its neighbours.
uint8_t sampleAt(int x, int y, int c) {
  // The cast keeps the sum modulo 256: (2, 1) in channel 1 gives 74 + 11 + 85 + 2 = 172, and (20,
  // 10) gives 939, stored as 171.
  return static_cast<uint8_t>(x * 37 + y * 11 + c * 85 + (x * y) % 7);
}

// A PNG of the simplified API's format (8 or 16 bits, grey, colour, alpha, a
// colour map) from the pattern.
std::vector<uint8_t> pngOf(int width, int height, uint32_t format) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  // The entry count is set before the table's size is asked for. Without a colour map it stays 0,
  // the table is then empty, and a null pointer is passed for it.
  if (format & PNG_FORMAT_FLAG_COLORMAP) image.colormap_entries = 256;
  const size_t bytes = PNG_IMAGE_SIZE(image);
  std::vector<uint8_t> pixels(bytes);
  // The pattern fills bytes, not pixels, in runs of 97 whatever the picture's width: byte 97 is x
  // 0, y 1. A 16-bit sample is thus made of two pattern bytes.
  for (size_t i = 0; i < bytes; ++i)
    pixels[i] = sampleAt(static_cast<int>(i % 97), static_cast<int>(i / 97), 0);
  std::vector<uint8_t> colours(PNG_IMAGE_COLORMAP_SIZE(image));
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<uint8_t>(i * 5);
  // Indices now run from 0 to 199 within a table of 256 entries.
  if (format & PNG_FORMAT_FLAG_COLORMAP)
    for (uint8_t &p : pixels) p = static_cast<uint8_t>(p % 200);
  png_alloc_size_t size = 0;
  const void *map = colours.empty() ? nullptr : colours.data();
  // The first call only measures, the second writes into a buffer of that size. The 0 after the
  // size asks for no conversion to 8 bits, so the linear format stays 16 bits deep.
  EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, map));
  std::vector<uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, map));
  out.resize(size);
  return out;
}

// A JPEG of the pattern: grey or colour, baseline or progressive.
std::vector<uint8_t> jpegOf(int width, int height, bool grey, bool progressive) {
  jpeg_compress_struct c;
  jpeg_error_mgr errors;
  // The error handler has to be in place before the compressor is created, since creating it can
  // already report errors.
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char *memory = nullptr;
  unsigned long size = 0;
  // libjpeg allocates this buffer itself with malloc, so it is released below with free and not
  // with delete.
  jpeg_mem_dest(&c, &memory, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on the input colour space, so that is set first. The progressive script
  // comes after, as the defaults would clear it.
  jpeg_set_defaults(&c);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(width) * c.input_components);
  // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
  while (c.next_scanline < c.image_height) {
    for (size_t i = 0; i < row.size(); ++i)
      row[i] = sampleAt(static_cast<int>(i), static_cast<int>(c.next_scanline), 1);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  // The pointer and size are final only once compression has finished, so the bytes are copied
  // after this call and before the buffer is freed.
  jpeg_finish_compress(&c);
  std::vector<uint8_t> out(memory, memory + size);
  std::free(memory);
  jpeg_destroy_compress(&c);
  return out;
}

// What a reader answered, its pixels copied out (the reader's released).
struct Read {
  int16_t answer = -1;
  int32_t width = 0, height = 0, channels = 0, depth = 0;
  int64_t stride = 0;
  std::vector<uint8_t> samples;
  // Compares the stride and samples as well, so both ways of reading must lay their rows out
  // alike. For a refused picture the other fields keep their zeros and only the answers count.
  bool operator==(const Read &) const = default;
};

Read taken(int16_t answer, QXE_PicturePixels &pixels) {
  Read r;
  r.answer = answer;
  // A truncated picture still brings pixels to copy and release. For the other answers the
  // structure is not looked at.
  if (answer == 0 || answer == QXE_PICTURE_TRUNCATED) {
    r.width = pixels.width, r.height = pixels.height;
    r.channels = pixels.channels, r.depth = pixels.depth, r.stride = pixels.stride;
    const auto *from = static_cast<const uint8_t *>(pixels.samples);
    // Takes whole strides, any padding included, and must come before the release, after which the
    // samples are gone.
    r.samples.assign(from, from + r.stride * r.height);
    qxtex::releasePicture(&pixels, nullptr);
  }
  return r;
}

Read byPath(const std::string &file) {
  // The product is 4,294,705,156, past the range of int, so the first factor makes it 64 bits
  // wide.
  const QXE_PictureBound bound = {32767, 32767, uint64_t{4} * 32767 * 32767};
  QXE_PicturePixels pixels{};
  return taken(qxtex::readPicture(file.c_str(), &bound, &pixels, nullptr), pixels);
}

// The bytes in a heap block of exactly their size, so that the sanitizers
// catch a read past the end.
Read byBytes(const std::vector<uint8_t> &bytes) {
  const QXE_PictureBound bound = {32767, 32767, uint64_t{4} * 32767 * 32767};
  // An empty input still gets a block of one byte, so the reader is handed a real pointer with a
  // length of 0. The block lives until the samples have been copied out.
  std::unique_ptr<uint8_t, decltype(&std::free)> block(
      static_cast<uint8_t *>(std::malloc(bytes.empty() ? 1 : bytes.size())), &std::free);
  if (!bytes.empty()) std::memcpy(block.get(), bytes.data(), bytes.size());
  QXE_PicturePixels pixels{};
  return taken(qxtex::readPictureFromBytes(block.get(), bytes.size(), &bound, &pixels, nullptr),
               pixels);
}

// The process's pixel limit for one test.
struct PixelLimit {
  explicit PixelLimit(int64_t pixels) { qxtex::setPicturePixelLimit(pixels); }
  // Goes back to no limit, not to the limit before it, so two of these must not be nested.
  ~PixelLimit() { qxtex::setPicturePixelLimit(0); }
};

using ReadersTest = TempDir;

TEST_F(ReadersTest, BytesReadAsTheFileReads) {
  const struct {
    const char *what;
    std::vector<uint8_t> bytes;
    int32_t channels, depth;
  } cases[] = {
      {"PNG, RGB", pngOf(13, 7, PNG_FORMAT_RGB), 3, 8},
      {"PNG, RGBA", pngOf(5, 9, PNG_FORMAT_RGBA), 4, 8},
      {"PNG, grey", pngOf(17, 3, PNG_FORMAT_GRAY), 1, 8},
      {"PNG, 16-bit RGBA", pngOf(6, 4, PNG_FORMAT_LINEAR_RGB_ALPHA), 4, 16},
      {"PNG, a colour map", pngOf(9, 8, PNG_FORMAT_RGB_COLORMAP), 3, 8},
      {"JPEG, colour", jpegOf(21, 10, false, false), 3, 8},
      {"JPEG, grey", jpegOf(8, 19, true, false), 1, 8},
      {"JPEG, progressive", jpegOf(30, 17, false, true), 3, 8},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The name has no extension, so the format must be found from the content.
    writeBytes(path("p"), c.bytes);
    const Read file = byPath(path("p"));
    EXPECT_EQ(file.answer, 0);
    EXPECT_EQ(file.channels, c.channels);
    // For the colour map case this asks for 3 channels: the indices are expanded to colours.
    EXPECT_EQ(file.depth, c.depth);
    EXPECT_FALSE(file.samples.empty());
    EXPECT_EQ(byBytes(c.bytes), file);
  }
}

TEST_F(ReadersTest, DamagedBytesFailAsTheFileFails) {
  const std::vector<uint8_t> png = pngOf(40, 30, PNG_FORMAT_RGB);
  const std::vector<uint8_t> jpeg = jpegOf(40, 30, false, false);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
  for (const auto &[format, full] : {std::pair{"PNG", png}, std::pair{"JPEG", jpeg}}) {
    // For the PNG, 8 leaves just the signature, and 33 = 8 + 4 + 4 + 13 + 4 ends right after the
    // header chunk. The others cut inside the signature, inside chunks or one byte before the end.
    for (size_t cut : {size_t{0}, size_t{2}, size_t{3}, size_t{8}, size_t{16}, size_t{33},
                       size_t{60}, full.size() / 2, full.size() - 1})
      cases.emplace_back(std::string(format) + " cut at " + std::to_string(cut),
                         std::vector<uint8_t>(full.begin(), full.begin() + ptrdiff_t(cut)));
    // In the PNG, byte 12 begins the first chunk's type, byte 18 lies in the width and byte 25 is
    // the colour type. Changing byte 18 turns the width 40 into 23080.
    for (size_t at : {size_t{12}, size_t{18}, size_t{25}, full.size() / 3}) {
      std::vector<uint8_t> flipped = full;
      flipped[at] ^= 0x5A;
      cases.emplace_back(std::string(format) + " with byte " + std::to_string(at) + " changed",
                         flipped);
    }
  }
  for (const auto &[what, bytes] : cases) {
    SCOPED_TRACE(what);
    writeBytes(path("p"), bytes);
    const Read file = byPath(path("p"));
    // What matters first is that both ways agree, damage and all. The check after it limits the
    // answers to those that fit a damaged file; a refusal for size is not among them.
    EXPECT_EQ(byBytes(bytes), file);
    EXPECT_TRUE(file.answer == 0 || file.answer == QXE_PICTURE_TRUNCATED ||
                file.answer == QXE_PICTURE_DAMAGED || file.answer == QXE_PICTURE_UNKNOWN_FORMAT)
        << file.answer;
  }
}

// A PNG whose header says width x height over a few bytes of image data, after
// `padding` bytes of an ancillary chunk that the reader skips: a file large
// enough for the reader's rule on what a file's size justifies.
std::vector<uint8_t> pngHeaderOf(uint32_t width, uint32_t height, size_t padding) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto chunk = [&](const char *type, const std::vector<uint8_t> &data) {
    const auto put32 = [&](uint32_t v) {
      // PNG numbers are stored with the high byte first: 32767 is written as 00 00 7F FF.
      for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
    };
    put32(static_cast<uint32_t>(data.size()));
    // The checksum covers the type and the data but not the length, so its start is noted after
    // the length is written.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(
        static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
  };
  // Sides, bit depth and colour type are filled in below. The three bytes left at zero stand for
  // the standard compression and filtering and no interlacing.
  std::vector<uint8_t> header(13);
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<uint8_t>(width >> (24 - 8 * i));
    header[4 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
  }
  header[8] = 8; // bits
  header[9] = 2; // RGB
  chunk("IHDR", header);
  // The lower-case first letter of the type marks the chunk as ancillary, which lets a decoder
  // that does not know it pass over it.
  if (padding) chunk("prVt", std::vector<uint8_t>(padding));
  chunk("IDAT", {0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
  chunk("IEND", {});
  return out;
}

// A JPEG of the pattern whose frame header says width x height.
std::vector<uint8_t> jpegHeaderOf(uint16_t width, uint16_t height) {
  std::vector<uint8_t> bytes = jpegOf(16, 16, false, false);
  // Starts after the two-byte marker that opens the file. The bound keeps i + 8, the last byte
  // changed, inside the data.
  for (size_t i = 2; i + 9 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) { // the baseline frame: length, bits, sides
      // The height stands before the width in a JPEG frame header. Only the header changes; the
      // compressed data is still that of a 16 x 16 picture.
      bytes[i + 5] = static_cast<uint8_t>(height >> 8), bytes[i + 6] = static_cast<uint8_t>(height);
      bytes[i + 7] = static_cast<uint8_t>(width >> 8), bytes[i + 8] = static_cast<uint8_t>(width);
      return bytes;
    }
  }
  ADD_FAILURE() << "no frame header";
  return bytes;
}

TEST_F(ReadersTest, ThePixelLimitRefusesAPictureFromItsHeader) {
  ASSERT_EQ(qxtex::picturePixelLimit(), 0) << "no limit by default";
  // Real pictures of 300 x 200: taken up to the limit, refused past it.
  const std::vector<uint8_t> pictures[] = {pngOf(300, 200, PNG_FORMAT_GRAY),
                                           jpegOf(300, 200, true, false)};
  for (const std::vector<uint8_t> &bytes : pictures) {
    writeBytes(path("p"), bytes);
    {
      // Exactly 60,000 pixels, so the limit itself is still allowed. The block ends this limit
      // before the next one is set.
      const PixelLimit limit(300 * 200);
      EXPECT_EQ(qxtex::picturePixelLimit(), 300 * 200);
      EXPECT_EQ(byPath(path("p")).answer, 0);
      EXPECT_EQ(byBytes(bytes).answer, 0);
    }
    // One pixel fewer than the picture has, which is enough for both readers to refuse it.
    const PixelLimit limit(300 * 200 - 1);
    EXPECT_EQ(byPath(path("p")).answer, QXE_PICTURE_TOO_LARGE);
    EXPECT_EQ(byBytes(bytes).answer, QXE_PICTURE_TOO_LARGE);
  }
  // Headers of 32767 x 32767 pixels. The PNG's 3 MiB would justify the 3 GiB
  // of its pixels (a picture of one colour packs as tightly): only the limit
  // refuses it before the reader takes them.
  const PixelLimit limit(int64_t{4096} * 4096);
  // Both headers claim 1,073,676,289 pixels against a limit of 16,777,216.
  const std::vector<uint8_t> bombs[] = {pngHeaderOf(32767, 32767, size_t{3} << 20),
                                        jpegHeaderOf(32767, 32767)};
  for (const std::vector<uint8_t> &bytes : bombs) {
    writeBytes(path("bomb"), bytes);
    EXPECT_EQ(byPath(path("bomb")).answer, QXE_PICTURE_TOO_LARGE);
    EXPECT_EQ(byBytes(bytes).answer, QXE_PICTURE_TOO_LARGE);
  }
  // Negative limits are none.
  qxtex::setPicturePixelLimit(-5);
  // A negative value reads back as 0, not as the number given.
  EXPECT_EQ(qxtex::picturePixelLimit(), 0);
}

// Holds what the opener hands out and what it was asked. The bytes are passed by pointer without a
// copy, so this object has to outlive the drawing that uses it.
struct Served {
  std::vector<uint8_t> bytes;
  std::vector<std::string> names;
  int releases = 0;
};

// Gives the same bytes for whatever name is asked and notes the name. The release callback frees
// nothing and only counts; it captures nothing, which lets it convert to a plain function pointer,
// and finds its counter through the release context.
int16_t serveBytes(void *context, const char *name, const void **bytes, size_t *size,
                   QXE_PictureBytesReleaseProc *release, void **releaseContext) {
  auto &s = *static_cast<Served *>(context);
  s.names.push_back(name);
  *bytes = s.bytes.data();
  *size = s.bytes.size();
  *release = [](void *c, const void *, size_t) { ++static_cast<Served *>(c)->releases; };
  *releaseContext = &s;
  return 0;
}

// Keeps only the reason; the context is the vector it is added to.
void noteReason(int16_t, const char *, int16_t reason, const char *, void *context) {
  static_cast<std::vector<int16_t> *>(context)->push_back(reason);
}

TEST_F(ReadersTest, TheLibraryDrawsOpenedBytesAsTheFile) {
  ASSERT_TRUE(libraryStarted());
  // The readers are installed for the process, not for this texture, and are taken out again at
  // the end of the test.
  qxtex::installPictureReaders();
  QX_Texture *texture = QX_AllocTexture();
  QX_PixMap *map = QX_AllocPixMap(24, 16);
  ASSERT_TRUE(texture && map);
  int16_t kind = QX_COLOR_KIND_IMAGE_MAP;
  QX_SetAttr(texture, 0, 0, QX_ATTR_COLOR_KIND, &kind);
  std::vector<int16_t> reasons;
  QXE_SetPictureReport(texture, noteReason, &reasons);
  ASSERT_EQ(QXE_SetPictureFolder(texture, dir_.c_str()), QX_OK);
  // Clears the earlier reports first, so the reasons seen afterwards belong to this drawing alone.
  // Each call prepares and cleans up anew, so the picture is fetched again each time.
  const auto draw = [&] {
    reasons.clear();
    QX_RenderPrepare(texture, map);
    QX_DrawTexture(texture, map, 1, 0, nullptr);
    QX_RenderCleanup(texture);
    return picturePixels(map, 24, 16).rgb;
  };
  const struct {
    const char *name;
    std::vector<uint8_t> bytes;
  } cases[] = {{"p.png", pngOf(13, 7, PNG_FORMAT_RGBA)}, {"p.jpg", jpegOf(20, 9, false, true)}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(path(c.name), c.bytes);
    char field[128] = {};
    std::strcpy(field, c.name);
    QX_SetAttr(texture, 0, 0, QX_ATTR_PICTURE_FILE, field);
    // Without an opener the library reads the picture from the folder, which gives the drawing
    // that the opened bytes must match.
    QXE_SetPictureOpener(texture, nullptr, nullptr);
    // This local name hides the function byPath for the rest of the loop body.
    const std::vector<unsigned char> byPath = draw();
    EXPECT_TRUE(reasons.empty());
    Served served;
    served.bytes = c.bytes;
    ASSERT_EQ(QXE_SetPictureOpener(texture, serveBytes, &served), QX_OK);
    EXPECT_EQ(draw(), byPath);
    EXPECT_TRUE(reasons.empty());
    // One drawing asks the opener once, with the folder and the name already joined.
    EXPECT_EQ(served.names, std::vector<std::string>{path(c.name)});
    // Each successful opening is paired with one release; a missing one would leak the host's
    // bytes, and a second could free them twice.
    EXPECT_EQ(served.releases, 1);
    // The host's limit refuses it, reported as too large.
    {
      // The pictures have 13 * 7 = 91 and 20 * 9 = 180 pixels, so 50 refuses both.
      const PixelLimit limit(50);
      draw();
      EXPECT_EQ(reasons, std::vector<int16_t>{QXE_PICTURE_TOO_LARGE});
    }
    // Takes the opener away before served goes out of scope, since the texture would otherwise
    // keep a pointer to it.
    QXE_SetPictureOpener(texture, nullptr, nullptr);
  }
  QX_FreeTexture(texture);
  QX_FreePixMap(map);
  QXE_SetPictureReader(nullptr, nullptr, nullptr);
  QXE_SetPictureBytesReader(nullptr, nullptr, nullptr);
}

} // namespace
