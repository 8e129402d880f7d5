// The host's picture reader: which files go to it (those the BMP reader
// finds are no BMP, and only those), what its answers are reported as, the
// pixels it answers in every form drawn exactly as the same picture in a BMP,
// the contract its pixels are held to, and its pixels released exactly once
// on every path, out of memory included.

#include "render/picture_reader.h"

#include "bmp_files.h"
#include "render/memory_balance.h"
#include "render/pictures.h"

#include "qx32100.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace qx {
namespace {

using test::Bgr;
using test::BmpRecipe;

// A reader answering from memory: `answer` with `shape` and `samples`.
struct FakeReader {
  // Zero tells the library that pixels were handed over; the other values the tests use are
  // failures, except for the truncated answer.
  int16_t answer = 0;
  QXE_PicturePixels shape{};
  std::vector<uint8_t> samples;
  // When false, the record goes back with null samples although the vector may hold bytes.
  bool giveSamples = true;
  // Tests compare these two counts: a call that hands over pixels must be matched by one release,
  // and a failed answer by none.
  int calls = 0, releases = 0;
  std::string path;
  QXE_PictureBound bound{};
};

// Fills the record from the FakeReader behind `context` whatever the answer is, so a failing
// answer also comes with non-null pointers and the library has to go by the answer alone. The
// samples stay owned by the FakeReader's vector; nothing is allocated here.
int16_t fakeRead(const char *path, const QXE_PictureBound *bound, QXE_PicturePixels *pixels,
                 void *context) {
  auto &f = *static_cast<FakeReader *>(context);
  ++f.calls;
  f.path = path;
  f.bound = *bound;
  EXPECT_EQ(pixels->samples, nullptr) << "the record is zeroed before the call";
  *pixels = f.shape;
  // This and the owner must follow the copy of `shape`, whose own pointers are null and would
  // overwrite them.
  pixels->samples = f.giveSamples ? f.samples.data() : nullptr;
  pixels->owner = &f;
  return f.answer;
}

// Frees nothing, since the vector owns the samples; it counts the release and checks that the
// owner mark came back unchanged.
void fakeRelease(QXE_PicturePixels *pixels, void *context) {
  auto &f = *static_cast<FakeReader *>(context);
  EXPECT_EQ(pixels->owner, &f) << "release gets the record the reader filled";
  ++f.releases;
}

// The pixel at row r, column c of the test picture: never black, never white.
Bgr gridColor(int r, int c) {
  // The order is blue, green, red. Rows up to 7 keep green within a byte (100 + 20 * 7 = 240); row
  // 8 would wrap to 4 and break the pattern.
  return {static_cast<uint8_t>(10 * r + c + 1), static_cast<uint8_t>(100 + 20 * r),
          static_cast<uint8_t>(200 + c)};
}

BmpRecipe gridBmp(int32_t width, int32_t height) {
  BmpRecipe s;
  s.width = width;
  s.height = height;
  for (int32_t r = 0; r < height; ++r)
    for (int32_t c = 0; c < width; ++c) {
      const Bgr g = gridColor(r, c);
      // Packed as 0xRRGGBB: pixel (0, 0) has blue 1, green 100 and red 200, which gives 0xC86401.
      s.pixels.push_back(static_cast<uint32_t>(g.red << 16 | g.green << 8 | g.blue));
    }
  return s;
}

// The grid as reader samples: `channels` of `depth` bits, rows `pad` bytes
// longer than their samples (filled with 0xEE). Grey pictures hold the
// green channel (the BMP to compare with is then grey too), alpha is opaque,
// and 16-bit samples are v * 257, which is v again in 8 bits.
struct Form {
  const char *name;
  int32_t channels, depth, pad;
};

// Appends one sample in the machine's own byte order. Only depths 8 and 16 are handled: any other
// value is written as 16 bits.
void putSample(std::vector<uint8_t> &out, uint32_t v, int32_t depth) {
  if (depth == 8) {
    out.push_back(static_cast<uint8_t>(v));
    return;
  }
  // Multiplying by 257 repeats the byte: 200 becomes 51400, or 0xC8C8, and 255 becomes 65535, the
  // largest value that fits.
  const auto wide = static_cast<uint16_t>(v * 257);
  uint8_t bytes[2];
  std::memcpy(bytes, &wide, 2);
  out.insert(out.end(), bytes, bytes + 2);
}

// Replaces the samples and the shape but leaves the answer and the counters alone, so a test can
// switch forms and still count over the whole run.
void gridSamples(FakeReader &f, const Form &form, int32_t width, int32_t height) {
  f.samples.clear();
  for (int32_t r = 0; r < height; ++r) {
    for (int32_t c = 0; c < width; ++c) {
      const Bgr g = gridColor(r, c);
      if (form.channels >= 3) {
        // Reader samples run red, green, blue, the reverse of the order in Bgr.
        for (uint32_t v : {g.red, g.green, g.blue}) putSample(f.samples, v, form.depth);
      } else {
        putSample(f.samples, g.green, form.depth);
      }
      if (form.channels == 2 || form.channels == 4) putSample(f.samples, 255, form.depth);
    }
    // The last row is padded too, so the buffer holds exactly stride * height bytes.
    f.samples.insert(f.samples.end(), static_cast<size_t>(form.pad), 0xEE);
  }
  f.shape.width = width;
  f.shape.height = height;
  f.shape.channels = form.channels;
  f.shape.depth = form.depth;
  // The stride is in bytes: three RGB pixels of 16 bits with a pad of 5 take 3 * 3 * 2 + 5 = 23.
  // Being odd, it also puts the second row's 16-bit samples at an odd offset.
  f.shape.stride = int64_t{width} * form.channels * (form.depth / 8) + form.pad;
}

// Spreads the green byte over all three channels, 0xC86401 becoming 0x646464, to match the channel
// that gridSamples writes for grey forms.
BmpRecipe greyBmp(int32_t width, int32_t height) {
  BmpRecipe s = gridBmp(width, height);
  for (uint32_t &p : s.pixels) {
    const uint32_t g = p >> 8 & 0xFF;
    p = g << 16 | g << 8 | g;
  }
  return s;
}

// Copies row by row through pixelAddress, three bytes a pixel, so that anything lying between rows
// stays out of the comparison.
std::vector<uint8_t> mapBytes(const PixMap *map) {
  std::vector<uint8_t> out;
  for (int y = 0; y < map->height; ++y) {
    const unsigned char *p = pixelAddress(map, 0, y);
    out.insert(out.end(), p, p + 3 * map->width);
  }
  return out;
}

class PictureReader : public MemoryBalance {
protected:
  void SetUp() override {
    // The base takes its counts first, before the map exists; TearDown therefore has to free the
    // map before the base compares them.
    MemoryBalance::SetUp();
    ASSERT_TRUE(dir_.ok());
    map_ = pixmapNew(5, 4);
    ASSERT_NE(map_, nullptr);
    // The file must exist, because a missing one is reported without asking the reader. Its
    // contents only need to be no BMP: fakeRead never opens it.
    test::writeFile("p.png", {0x89, 'P', 'N', 'G', 'n', 'o', 't', ' ', 'a', ' ', 'B', 'M', 'P'});
    QXE_SetPictureReader(fakeRead, fakeRelease, &reader_);
  }
  void TearDown() override {
    // The registration points at reader_, which dies with the fixture, so it is withdrawn here.
    QXE_SetPictureReader(nullptr, nullptr, nullptr);
    pixmapFree(map_);
    MemoryBalance::TearDown();
  }
  // Loads the named file onto the map (white first); the reason.
  // With failAt, the allocation failure hook is set to it for the load.
  int16_t load(const char *name, int16_t mapping = kMappingStretch, int32_t failAt = 0) {
    // A block of 5 from the corner covers the whole 5 x 4 map, so what an earlier load drew cannot
    // pass for the result of this one.
    fillBlock(map_, 5, 0, 0, 1.0, 1.0, 1.0);
    char field[kPictureFileBytes] = {};
    std::strcpy(field, name);
    PictureLoad how;
    // Set last, so that the count starts with the load's own requests. The hook is still set on
    // return; a caller passing failAt turns it off itself.
    memFailAfter(failAt);
    loadPicture(map_, field, sizeof field, mapping, &how);
    return how.reason;
  }
  test::TempDirectory dir_;
  PixMap *map_ = nullptr;
  FakeReader reader_;
};

TEST_F(PictureReader, EveryFormDrawsAsTheSamePictureInABmp) {
  const Form forms[] = {{"grey 8", 1, 8, 0},          {"grey and alpha 8", 2, 8, 3},
                        {"RGB 8", 3, 8, 0},           {"RGBA 8", 4, 8, 1},
                        {"grey 16", 1, 16, 2},        {"grey and alpha 16", 2, 16, 0},
                        {"RGB 16, padded", 3, 16, 5}, {"RGBA 16", 4, 16, 0}};
  for (const Form &form : forms) {
    // Sides that neither divide nor are divided by the map's, so that
    // stretching, centring and tiling all pick pixels unevenly.
    gridSamples(reader_, form, 3, 7);
    test::writeFile("same.bmp", test::makeBmp(form.channels >= 3 ? gridBmp(3, 7) : greyBmp(3, 7)));
    for (int16_t mapping :
         {int16_t{kMappingStretch}, int16_t{kMappingCentre}, int16_t{kMappingTile}}) {
      ASSERT_EQ(load("same.bmp", mapping), 0);
      // Copied out because the next load whitens and redraws the same map.
      const std::vector<uint8_t> bmp = mapBytes(map_);
      EXPECT_EQ(load("p.png", mapping), 0) << form.name;
      EXPECT_EQ(mapBytes(map_), bmp) << form.name << ", mapping " << mapping;
    }
  }
  // Eight forms in three mappings make 24 calls and 24 releases; the BMP loads add to neither.
  EXPECT_EQ(reader_.releases, reader_.calls);
}

TEST_F(PictureReader, SixteenBitsRoundToTheNearestAndAlphaGoesOverBlack) {
  // Samples are listed red first and `want` blue first. For 16 bits, 32767 * 255 / 65535 is
  // 127.498 and gives 127, while 32768 gives 127.502 and so 128. Alpha scales towards black: 200 *
  // 128 / 255 is 100.4, drawn as 100.
  struct Case {
    const char *name;
    int32_t channels, depth;
    std::vector<uint16_t> samples;
    Bgr want;
  } cases[] = {
      {"16-bit ends", 3, 16, {65535, 0, 257}, {1, 0, 255}},
      {"16-bit either side of a half", 3, 16, {32767, 32768, 128}, {0, 128, 127}},
      {"grey 16", 1, 16, {32896}, {128, 128, 128}},
      {"RGBA 8, half opaque", 4, 8, {200, 100, 50, 128}, {25, 50, 100}},
      {"RGBA 8, transparent white", 4, 8, {255, 255, 255, 0}, {0, 0, 0}},
      {"grey and alpha 8", 2, 8, {255, 51}, {51, 51, 51}},
      {"RGBA 16, half opaque", 4, 16, {65535, 32768, 0, 32768}, {0, 64, 128}},
  };
  for (const Case &c : cases) {
    reader_.samples.clear();
    for (uint16_t v : c.samples) {
      if (c.depth == 8) {
        reader_.samples.push_back(static_cast<uint8_t>(v));
      } else {
        uint8_t bytes[2];
        std::memcpy(bytes, &v, 2);
        reader_.samples.insert(reader_.samples.end(), bytes, bytes + 2);
      }
    }
    // One pixel with a tight stride, for instance 4 * 16 / 8 = 8 bytes for RGBA 16. The two null
    // pointers are filled in by fakeRead.
    reader_.shape = {1,       1,      c.channels, c.depth, int64_t{c.channels} * c.depth / 8,
                     nullptr, nullptr};
    ASSERT_EQ(load("p.png"), 0) << c.name;
    // The single pixel is stretched over the whole map, so the corner farthest from the origin
    // shows it as well.
    const unsigned char *p = pixelAddress(map_, 4, 3);
    EXPECT_EQ((Bgr{p[0], p[1], p[2]}), c.want) << c.name;
  }
}

TEST_F(PictureReader, AnswersBecomeReasons) {
  gridSamples(reader_, {"RGB", 3, 8, 0}, 2, 2);
  const struct {
    int16_t answer, reason;
  } cases[] = {
      {QXE_PICTURE_UNKNOWN_FORMAT, QXE_PICTURE_UNKNOWN_FORMAT},
      {QXE_PICTURE_TOO_LARGE, QXE_PICTURE_TOO_LARGE},
      {QXE_PICTURE_UNSUPPORTED, QXE_PICTURE_UNSUPPORTED},
      {QXE_PICTURE_DAMAGED, QXE_PICTURE_DAMAGED},
      {QXE_PICTURE_NO_MEMORY, QXE_PICTURE_NO_MEMORY},
      {QXE_PICTURE_NOT_FOUND, QXE_PICTURE_NOT_FOUND},
      {QXE_PICTURE_NOT_A_FILE, QXE_PICTURE_NOT_A_FILE},
      {QXE_PICTURE_UNREADABLE, QXE_PICTURE_UNREADABLE},
      // Answers a reader may not give are its fault.
      {QXE_PICTURE_NOT_BMP, QXE_PICTURE_BAD_READER},
      {QXE_PICTURE_NO_NAME, QXE_PICTURE_BAD_READER},
      {QXE_PICTURE_BLACK, QXE_PICTURE_BAD_READER},
      {QXE_PICTURE_BAD_READER, QXE_PICTURE_BAD_READER},
      {-1, QXE_PICTURE_BAD_READER},
      {32767, QXE_PICTURE_BAD_READER},
  };
  for (const auto &c : cases) {
    reader_.answer = c.answer;
    EXPECT_EQ(load("p.png"), c.reason) << "answer " << c.answer;
    EXPECT_EQ(mapBytes(map_), std::vector<uint8_t>(5 * 4 * 3, 255))
        << "a failed picture leaves the map as it was";
  }
  EXPECT_EQ(reader_.releases, 0) << "a failure hands over no pixels";
  // A truncated picture is drawn, and reported.
  reader_.answer = QXE_PICTURE_TRUNCATED;
  // Tiling puts the picture's first pixel at the map's first, so the colour to expect there is
  // simply gridColor(0, 0).
  EXPECT_EQ(load("p.png", kMappingTile), QXE_PICTURE_TRUNCATED);
  const unsigned char *p = pixelAddress(map_, 0, 0);
  EXPECT_EQ((Bgr{p[0], p[1], p[2]}), gridColor(0, 0));
  EXPECT_EQ(reader_.releases, 1);
}

TEST_F(PictureReader, PixelsOutsideTheContractAreRefusedAndStillReleased) {
  // Taken from the library so that the oversized cases stay exactly one past its limit if that
  // changes.
  const QXE_PictureBound bound = pictureBound();
  const struct {
    const char *name;
    int32_t width, height, channels, depth;
    int64_t stride;
    bool samples;
  } cases[] = {
      {"no samples", 2, 2, 3, 8, 6, false},
      {"no width", 0, 2, 3, 8, 6, true},
      {"negative height", 2, -2, 3, 8, 6, true},
      {"wider than the bound", bound.maxWidth + 1, 1, 1, 8, bound.maxWidth + 1, true},
      {"higher than the bound", 1, bound.maxHeight + 1, 1, 8, 1, true},
      {"five channels", 1, 1, 5, 8, 5, true},
      {"no channels", 1, 1, 0, 8, 1, true},
      {"12-bit samples", 1, 1, 3, 12, 6, true},
      {"a stride shorter than a row", 2, 2, 3, 8, 5, true},
      {"a negative stride", 2, 2, 3, 8, -6, true},
      {"more bytes than the bound", 30000, 30000, 4, 16, 240000, true},
  };
  // Far fewer bytes than some shapes claim, 30000 rows of 240000 bytes being 7.2 billion, so a
  // refusal has to come from the shape before any sample is read.
  reader_.samples.assign(64, 0);
  for (const auto &c : cases) {
    reader_.shape = {c.width, c.height, c.channels, c.depth, c.stride, nullptr, nullptr};
    reader_.giveSamples = c.samples;
    // The answer stays 0 throughout, so the library owes one release for each refusal, even where
    // the samples are null.
    const int releases = reader_.releases;
    EXPECT_EQ(load("p.png"), QXE_PICTURE_BAD_READER) << c.name;
    EXPECT_EQ(reader_.releases, releases + 1) << c.name;
  }
}

TEST_F(PictureReader, TheReaderIsAskedWithThePathAndTheBound) {
  gridSamples(reader_, {"RGB", 3, 8, 0}, 2, 2);
  ASSERT_EQ(mkdir("pics", 0700), 0);
  test::writeFile("pics/photo.jpeg", {0xFF, 0xD8, 0xFF, 0xE0});
  char field[kPictureFileBytes] = "photo.jpeg";
  PictureLoad how;
  how.folder = "pics";
  EXPECT_EQ(loadPicture(map_, field, sizeof field, kMappingStretch, &how), QX_OK);
  EXPECT_STREQ(field, "photo.jpeg") << "a name with an extension keeps it";
  EXPECT_EQ(reader_.path, "pics/photo.jpeg");
  EXPECT_EQ(reader_.bound.maxWidth, kPictureSideMax);
  EXPECT_EQ(reader_.bound.maxHeight, kPictureSideMax);
  // The 64-bit 4 comes first so that the whole product is computed in 64 bits.
  EXPECT_EQ(reader_.bound.maxBytes, uint64_t{4} * kPictureSideMax * kPictureSideMax);
  // A name without a dot is still looked for as a BMP name.
  test::writeFile("pics/bare.BMP", {'n', 'o', 't', ' ', 'B', 'M', 'P'});
  char bare[kPictureFileBytes] = "bare";
  // `how` still names the folder "pics". The extension is added to find the file, and since its
  // contents are no BMP it goes to the reader despite its name.
  EXPECT_EQ(loadPicture(map_, bare, sizeof bare, kMappingStretch, &how), QX_OK);
  EXPECT_EQ(reader_.path, "pics/bare.BMP");
  EXPECT_EQ(reader_.releases, 2);
}

TEST_F(PictureReader, BmpFilesAndFilesThatCannotBeOpenedNeverReachIt) {
  test::writeFile("real.bmp", test::makeBmp(gridBmp(2, 2)));
  // It starts with the BMP letters, so it counts as a damaged BMP and not as a file for the
  // reader.
  test::writeFile("cut.bmp", {'B', 'M', 0, 0});
  BmpRecipe packed = gridBmp(2, 2);
  packed.compression = 4; // a BMP holding a JPEG: the BMP reader's to refuse
  test::writeFile("packed.bmp", test::makeBmp(packed));
  ASSERT_EQ(mkdir("folder.png", 0700), 0);
  const struct {
    const char *name;
    int16_t reason;
  } cases[] = {{"real.bmp", 0},
               {"cut.bmp", QXE_PICTURE_DAMAGED},
               {"packed.bmp", QXE_PICTURE_UNSUPPORTED},
               {"absent.png", QXE_PICTURE_NOT_FOUND},
               {"folder.png", QXE_PICTURE_NOT_A_FILE}};
  for (const auto &c : cases) EXPECT_EQ(load(c.name), c.reason) << c.name;
  EXPECT_EQ(reader_.calls, 0);
}

TEST_F(PictureReader, WithoutAReaderAFileThatIsNoBmpIsReportedAsBefore) {
  // The release function and context are still given: the null read function alone means that no
  // reader is set.
  QXE_SetPictureReader(nullptr, fakeRelease, &reader_);
  EXPECT_FALSE(pictureReaderSet());
  EXPECT_EQ(load("p.png"), QXE_PICTURE_NOT_BMP);
  EXPECT_EQ(reader_.calls, 0);
}

TEST_F(PictureReader, RunningOutOfMemoryAfterTheReaderAnsweredReleasesItsPixels) {
  gridSamples(reader_, {"RGBA 16", 4, 16, 0}, 3, 2);
  // Every allocation of the load fails in turn, then none does.
  for (int32_t n = 1;; ++n) {
    const int32_t pointers = memoryStats().pointerCount, blocks = platformBlockCount();
    const int calls = reader_.calls, releases = reader_.releases;
    const int16_t reason = load("p.png", kMappingStretch, n);
    // Read while the hook is still set for this load; it tells a round with a failed request from
    // one that had fewer than n requests.
    const bool failed = memFailures() > 0;
    memFailAfter(0);
    // Both differences are 0 when memory ran out before the reader was asked, and equal again once
    // it has answered.
    EXPECT_EQ(reader_.releases - releases, reader_.calls - calls) << "allocation " << n;
    EXPECT_EQ(memoryStats().pointerCount, pointers) << "allocation " << n;
    EXPECT_EQ(platformBlockCount(), blocks) << "allocation " << n;
    if (!failed) {
      EXPECT_EQ(reason, 0);
      break;
    }
    EXPECT_EQ(reason, QXE_PICTURE_NO_MEMORY) << "allocation " << n;
    // Stops the loop if failures never cease.
    ASSERT_LT(n, 100);
  }
  // The successful last round accounts for one call, so a second proves that some request failed
  // after the reader had been asked.
  EXPECT_GT(reader_.calls, 1);
}

} // namespace
} // namespace qx
