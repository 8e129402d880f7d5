// The PNG writer against another reader: libpng reads back every sample of
// pictures whose sizes fall on and beside the edges of the bands, at both
// depths; the bytes are the same on any number of threads; the image data is
// one zlib stream; and a write that fails is an error, never a file that
// looks complete.

#include "errors.h"
#include "png_bands.h"
#include "png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A picture's samples in the writer's source layout: 8-bit blue, green, red,
// or 16-bit red, green, blue.
struct Source {
  int width, height, depth;
  std::vector<unsigned char> bytes8;
  std::vector<uint16_t> samples16;

  size_t rowSamples() const { return 3 * static_cast<size_t>(width); }
  // The sample of channel c (0 red, 1 green, 2 blue) of pixel (x, y).
  unsigned sample(int x, int y, int c) const {
    size_t at = static_cast<size_t>(y) * rowSamples() + 3 * static_cast<size_t>(x);
    return depth == 8 ? bytes8[at + 2 - c] : samples16[at + c];
  }
};

// Runs of one colour on the left (what the run matching finds), noise on the
// right (what it cannot), and rows that differ from the one above.
Source pattern(int width, int height, int depth) {
  Source s{width, height, depth, {}, {}};
  const size_t n = s.rowSamples() * height;
  uint32_t h = 12345;
  for (size_t i = 0; i < n; ++i) {
    const size_t x = i % s.rowSamples() / 3, y = i / s.rowSamples();
    h = h * 1103515245u + 12345u;
    const uint32_t run = static_cast<uint32_t>(y / 3 * 37 + i % 3 * 91);
    const uint32_t v = x < static_cast<size_t>(width) / 2 ? run : h >> 8;
    if (depth == 8)
      s.bytes8.push_back(static_cast<unsigned char>(v));
    else
      s.samples16.push_back(static_cast<uint16_t>(v * 257u));
  }
  return s;
}

// The PNG of s as the writer makes it on `threads` threads.
// colour: tagged sRGB; else a data map without a colour chunk.
std::vector<unsigned char> encode(const Source &s, int threads, bool colour = true) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&buffer, &size);
  EXPECT_NE(out, nullptr);
  {
    qxtex::PngWriter png(out, s.width, s.height, "mem", s.depth, threads, colour);
    for (int y = 0; y < s.height; ++y) {
      const size_t at = static_cast<size_t>(y) * s.rowSamples();
      if (s.depth == 8)
        png.writeRow(s.bytes8.data() + at);
      else
        png.writeRow16(s.samples16.data() + at);
    }
    png.finish();
  }
  std::fclose(out);
  std::vector<unsigned char> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

// libpng's reading of a PNG: the samples, red, green, blue, top-down (16-bit
// ones as values), or the reason it could not.
struct Decoded {
  int width = 0, height = 0, depth = 0;
  std::vector<unsigned> samples;
  std::string error;
};

Decoded decode(const std::vector<unsigned char> &png) {
  Decoded d;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    d.error = image.message;
    return d;
  }
  d.width = static_cast<int>(image.width);
  d.height = static_cast<int>(image.height);
  // 16-bit files without a colour space chunk read as linear: the values as
  // they are.
  d.depth = (image.format & PNG_FORMAT_FLAG_LINEAR) ? 16 : 8;
  image.format = d.depth == 16 ? PNG_FORMAT_LINEAR_RGB : PNG_FORMAT_RGB;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    d.error = image.message;
    return d;
  }
  const size_t n = 3 * static_cast<size_t>(d.width) * d.height;
  for (size_t i = 0; i < n; ++i) {
    if (d.depth == 8) {
      d.samples.push_back(pixels[i]);
    } else {
      uint16_t v;
      std::memcpy(&v, pixels.data() + 2 * i, 2);
      d.samples.push_back(v);
    }
  }
  return d;
}

void expectSameSamples(const Decoded &d, const Source &s) {
  ASSERT_EQ(d.error, "");
  ASSERT_EQ(d.width, s.width);
  ASSERT_EQ(d.height, s.height);
  ASSERT_EQ(d.depth, s.depth);
  int wrong = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      for (int c = 0; c < 3; ++c) {
        unsigned got = d.samples[3 * (static_cast<size_t>(y) * s.width + x) + c];
        if (got != s.sample(x, y, c) && ++wrong <= 5)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << c << ": read " << got
                        << ", written " << s.sample(x, y, c);
      }
  EXPECT_EQ(wrong, 0);
}

struct Size {
  int width, height, depth;
};

void PrintTo(const Size &s, std::ostream *out) {
  *out << s.width << " x " << s.height << " at " << s.depth << " bits";
}

// A height of `bands` whole bands of the width and `more` rows (fewer when
// negative), so that the cases stay on the edges when the band size changes.
int heightOf(int width, int depth, int bands, int more) {
  return bands * qxtex::pngBandRows(width, depth) + more;
}

std::vector<Size> edgeSizes() {
  std::vector<Size> sizes = {{1, 1, 8}, {1, 1, 16}, {2, 3, 8}, {1, 32767, 8}};
  for (int depth : {8, 16}) {
    for (int width : {64, 333}) {
      sizes.push_back({width, heightOf(width, depth, 1, 0), depth});  // one band
      sizes.push_back({width, heightOf(width, depth, 1, 1), depth});  // and one row
      sizes.push_back({width, heightOf(width, depth, 2, -1), depth}); // a row short of two
      sizes.push_back({width, heightOf(width, depth, 3, 7), depth});  // a short last band
    }
    // The widest picture, whose bands are a few rows.
    sizes.push_back({32767, heightOf(32767, depth, 2, 1), depth});
  }
  return sizes;
}

class PngReadBack : public ::testing::TestWithParam<Size> {};

TEST_P(PngReadBack, LibpngReadsEverySample) {
  const Size size = GetParam();
  const Source s = pattern(size.width, size.height, size.depth);
  // Untagged, as a data map: libpng reads 16-bit samples without a colour
  // transform (an sRGB file would be decoded to linear light).
  expectSameSamples(decode(encode(s, 4, false)), s);
}

INSTANTIATE_TEST_SUITE_P(EdgesOfBands, PngReadBack, ::testing::ValuesIn(edgeSizes()),
                         [](const auto &info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height) + "_" +
                                  std::to_string(info.param.depth) + "bit";
                         });

TEST(PngWriter, BytesAreTheSameOnAnyNumberOfThreads) {
  for (Size size : {Size{333, heightOf(333, 8, 9, 5), 8}, Size{64, heightOf(64, 16, 5, 1), 16},
                    Size{7, 1, 8}}) {
    const Source s = pattern(size.width, size.height, size.depth);
    const std::vector<unsigned char> one = encode(s, 1);
    for (int threads : {0, 2, 3, 8, 15, 64}) {
      EXPECT_EQ(encode(s, threads), one) << size.width << "x" << size.height << " on " << threads;
    }
  }
}

TEST(PngWriter, EncodesOnThreadsUpToTheBands) {
  FILE *out = std::fopen("/dev/null", "wb");
  ASSERT_NE(out, nullptr);
  const int fiveBands = heightOf(300, 8, 5, 0);
  EXPECT_EQ(qxtex::PngWriter(out, 300, fiveBands, "p.png", 8, 8).threads(), 5);
  EXPECT_EQ(qxtex::PngWriter(out, 300, fiveBands, "p.png", 8, 3).threads(), 3);
  // One thread, or one band: the writer's own thread encodes.
  EXPECT_EQ(qxtex::PngWriter(out, 300, fiveBands, "p.png", 8, 1).threads(), 0);
  EXPECT_EQ(qxtex::PngWriter(out, 300, 2, "p.png", 8, 0).threads(), 0);
  std::fclose(out);
}

// The chunks of a PNG: type and data, after checking every length and CRC.
struct Chunk {
  std::string type;
  std::vector<unsigned char> data;
};

uint32_t get32(const unsigned char *at) {
  return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}

std::vector<Chunk> chunksOf(const std::vector<unsigned char> &png) {
  std::vector<Chunk> chunks;
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const uint32_t length = get32(&png[at]);
    if (at + 12 + length > png.size()) break;
    Chunk chunk{std::string(png.begin() + at + 4, png.begin() + at + 8),
                std::vector<unsigned char>(png.begin() + at + 8, png.begin() + at + 8 + length)};
    const uLong crc = crc32(0, &png[at + 4], 4 + length);
    EXPECT_EQ(crc, get32(&png[at + 8 + length])) << chunk.type << " at " << at;
    chunks.push_back(std::move(chunk));
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size()) << "bytes after the last whole chunk";
  return chunks;
}

TEST(PngWriter, ImageDataIsOneZlibStreamInAChunkABand) {
  const int width = 200, depth = 8, bands = 4;
  const Source s = pattern(width, heightOf(width, depth, bands - 1, 10), depth);
  const std::vector<unsigned char> png = encode(s, 3);
  const std::vector<Chunk> chunks = chunksOf(png);
  // IHDR, the colour space (sRGB, perceptual; gAMA 1 / 2.2), a band an IDAT,
  // IEND.
  ASSERT_EQ(chunks.size(), 4u + bands);
  EXPECT_EQ(chunks[0].type, "IHDR");
  EXPECT_EQ(chunks[1].type, "sRGB");
  EXPECT_EQ(chunks[1].data, std::vector<unsigned char>{0});
  EXPECT_EQ(chunks[2].type, "gAMA");
  EXPECT_EQ(chunks[2].data, (std::vector<unsigned char>{0, 0, 0xb1, 0x8f}));
  EXPECT_EQ(chunks.back().type, "IEND");
  EXPECT_TRUE(chunks.back().data.empty());
  std::vector<unsigned char> stream;
  for (size_t i = 3; i + 1 < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i].type, "IDAT");
    stream.insert(stream.end(), chunks[i].data.begin(), chunks[i].data.end());
  }
  // zlib checks the header and the Adler-32 of the whole in the trailer.
  const size_t filtered = qxtex::pngFilteredRowBytes(width, depth) * s.height;
  std::vector<unsigned char> out(filtered + 1);
  z_stream z{};
  ASSERT_EQ(inflateInit(&z), Z_OK);
  z.next_in = stream.data();
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END) << (z.msg ? z.msg : "");
  EXPECT_EQ(z.total_out, filtered);
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the end of the stream";
  inflateEnd(&z);
  // Row 0 is filtered None, every other row Up.
  for (int y = 0; y < s.height; ++y)
    ASSERT_EQ(out[y * qxtex::pngFilteredRowBytes(width, depth)], y == 0 ? 0 : 2) << "row " << y;
}

TEST(PngWriter, DataMapsCarryNoColourChunk) {
  for (int depth : {8, 16}) {
    const Source s = pattern(20, 3, depth);
    const std::vector<Chunk> tagged = chunksOf(encode(s, 1)), data = chunksOf(encode(s, 1, false));
    ASSERT_EQ(data.size(), tagged.size() - 2) << depth;
    EXPECT_EQ(data[0].type, "IHDR");
    EXPECT_EQ(data[1].type, "IDAT");
    // The same pixels: the image data and the header are those of the
    // tagged picture.
    EXPECT_EQ(data[0].data, tagged[0].data);
    EXPECT_EQ(data[1].data, tagged[3].data);
  }
}

// What the writer reports for a stream that takes no bytes (a full disk).
std::string failureOnFullDisk(bool buffered, int width, int height) {
  FILE *out = std::fopen("/dev/full", "wb");
  if (!out) return "cannot open /dev/full";
  if (!buffered) std::setvbuf(out, nullptr, _IONBF, 0);
  const Source s = pattern(width, height, 8);
  std::string error = "no error";
  try {
    qxtex::PngWriter png(out, width, height, "full.png", 8, 4);
    for (int y = 0; y < height; ++y) png.writeRow(s.bytes8.data() + y * s.rowSamples());
    png.finish();
  } catch (const qxtex::ToolError &e) {
    error = e.what();
  }
  std::fclose(out);
  return error;
}

TEST(PngWriter, AWriteThatFailsIsAnError) {
  // At once, on the signature; and at the bands, on many threads, once the
  // stream's buffer takes no more.
  EXPECT_EQ(failureOnFullDisk(false, 8, 8), "full.png: cannot write PNG: No space left on device");
  EXPECT_EQ(failureOnFullDisk(true, 500, heightOf(500, 8, 6, 0)),
            "full.png: cannot write PNG: No space left on device");
}

TEST(PngWriter, RowsMustNumberTheHeight) {
  FILE *out = std::fopen("/dev/null", "wb");
  ASSERT_NE(out, nullptr);
  const Source s = pattern(300, heightOf(300, 8, 5, 0), 8);
  {
    // Given up with bands handed over on many threads: the threads stop.
    qxtex::PngWriter png(out, s.width, s.height, "p.png", 8, 8);
    for (int y = 0; y < s.height - 1; ++y) png.writeRow(s.bytes8.data() + y * s.rowSamples());
    EXPECT_THROW(png.finish(), qxtex::ToolError);
  }
  {
    qxtex::PngWriter png(out, 300, 2, "p.png", 8, 8);
    png.writeRow(s.bytes8.data());
    png.writeRow(s.bytes8.data());
    EXPECT_THROW(png.writeRow(s.bytes8.data()), qxtex::ToolError);
  }
  std::fclose(out);
}

} // namespace
