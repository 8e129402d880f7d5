// Picture loading: stretching, centring and tiling by pixel values, onto
// whole maps and onto the part of a frame that a strip's map holds; the
// ".BMP" extension and the name field's bound; the picture folder;
// unreadable files and why; running out of memory; and loading every
// picture map of a prepared texture, for a whole drawing and for strips.

#include "render/pictures.h"

#include "bmp_files.h"
#include "render/memory_balance.h"
#include "render/prepare.h"

#include "qx32100.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qx {
namespace {

using test::Bgr;
using test::BmpRecipe;

// A 24-bit picture whose pixel at row r, column c is (blue 10r + c + 1,
// green 100 + r, red 200 + c): never black, never white.
BmpRecipe grid(int32_t width, int32_t height) {
  BmpRecipe s;
  s.width = width;
  s.height = height;
  for (int32_t r = 0; r < height; ++r)
    for (int32_t c = 0; c < width; ++c)
      s.pixels.push_back(
          static_cast<uint32_t>((200 + c) << 16 | (100 + r) << 8 | (10 * r + c + 1)));
  return s;
}

Bgr gridColor(int r, int c) {
  return {static_cast<uint8_t>(10 * r + c + 1), static_cast<uint8_t>(100 + r),
          static_cast<uint8_t>(200 + c)};
}

Bgr mapPixel(const PixMap *map, int x, int y) {
  const unsigned char *p = pixelAddress(map, x, y);
  return {p[0], p[1], p[2]};
}

// Compares the map with rows of tokens: "rc" the grid picture's pixel at row
// r, column c; "--" black; "WW" white.
void expectMap(const PixMap *map, const std::vector<std::string> &rows) {
  ASSERT_EQ(map->height, static_cast<int16_t>(rows.size()));
  for (int y = 0; y < map->height; ++y) {
    std::istringstream line(rows[static_cast<size_t>(y)]);
    std::string token;
    for (int x = 0; x < map->width; ++x) {
      ASSERT_TRUE(line >> token) << "row " << y << " is short";
      Bgr want = token == "--"   ? Bgr{0, 0, 0}
                 : token == "WW" ? Bgr{255, 255, 255}
                                 : gridColor(token[0] - '0', token[1] - '0');
      EXPECT_EQ(mapPixel(map, x, y), want) << "map pixel (" << x << ", " << y << ") " << token;
    }
  }
}

void fillWhite(PixMap *map) {
  fillBlock(map, std::max(map->width, map->height), 0, 0, 1.0, 1.0, 1.0);
}

std::vector<std::string> allWhite(int w, int h) {
  std::string row;
  for (int x = 0; x < w; ++x) row += x ? " WW" : "WW";
  return std::vector<std::string>(static_cast<size_t>(h), row);
}

class Pictures : public MemoryBalance {
protected:
  void SetUp() override {
    MemoryBalance::SetUp();
    ASSERT_TRUE(dir_.ok());
    map_ = pixmapNew(3, 2);
    ASSERT_NE(map_, nullptr);
    fillWhite(map_);
    test::writeFile("p.bmp", test::makeBmp(grid(2, 2)));
  }
  void TearDown() override {
    pixmapFree(map_);
    MemoryBalance::TearDown();
  }
  test::TempDirectory dir_;
  PixMap *map_ = nullptr;
};

// ---- mapping -----------------------------------------------------------------

TEST_F(Pictures, MappingModesByPixel) {
  struct Case {
    const char *what;
    int32_t pw, ph;
    int16_t mw, mh, mode;
    std::vector<std::string> rows;
  } cases[] = {
      {"stretch 2x2 on 4x4: source row 0 lands in map rows 0 and 1",
       2,
       2,
       4,
       4,
       0,
       {"00 00 01 01", "00 00 01 01", "10 10 11 11", "10 10 11 11"}},
      {"stretch 4x4 on 3x2", 4, 4, 3, 2, 0, {"00 01 02", "20 21 22"}},
      {"centre 3x3 on 5x5: a black ring",
       3,
       3,
       5,
       5,
       1,
       {"-- -- -- -- --", "-- 00 01 02 --", "-- 10 11 12 --", "-- 20 21 22 --", "-- -- -- -- --"}},
      {"centre 4x2 on 3x3", 4, 2, 3, 3, 1, {"01 02 03", "11 12 13", "-- -- --"}},
      {"centre 5x5 on 2x2", 5, 5, 2, 2, 1, {"11 12", "21 22"}},
      {"tile 2x2 on 5x3", 2, 2, 5, 3, 2, {"00 01 00 01 00", "10 11 10 11 10", "00 01 00 01 00"}},
      {"tile (-1) 3x1 on 4x2", 3, 1, 4, 2, -1, {"00 01 02 00", "00 01 02 00"}},
      {"mode 5 draws nothing", 2, 2, 3, 2, 5, allWhite(3, 2)},
      {"mode 3 draws nothing", 2, 2, 3, 2, 3, allWhite(3, 2)},
      {"mode -2 draws nothing", 2, 2, 3, 2, -2, allWhite(3, 2)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = test::makeBmp(grid(c.pw, c.ph));
    unsigned char *dib = decodeBmp(bytes.data(), bytes.size());
    ASSERT_NE(dib, nullptr);
    PixMap *map = pixmapNew(c.mw, c.mh);
    ASSERT_NE(map, nullptr);
    fillWhite(map);
    const int64_t cells = int64_t{c.mw} * c.mh;
    for (int64_t i = 0; i < cells; ++i) map->alphaPlane[i] = static_cast<unsigned char>(i * 7 + 3);
    EXPECT_EQ(mapPicture(map, dib, c.mode), 1);
    expectMap(map, c.rows);
    for (int64_t i = 0; i < cells; ++i)
      ASSERT_EQ(map->alphaPlane[i], static_cast<unsigned char>(i * 7 + 3)) << "alpha " << i;
    pixmapFree(map);
    freeDib(dib);
  }
}

TEST_F(Pictures, AMapHoldingPartOfAFrameHoldsThoseRowsOfTheWholeMapping) {
  // Every mode, onto frames larger and smaller than the picture: a map that
  // holds the frame's rows from `top` on holds what a map of the whole frame
  // holds there; its pixels beyond the frame are left alone.
  const std::vector<uint8_t> bytes = test::makeBmp(grid(7, 5));
  unsigned char *dib = decodeBmp(bytes.data(), bytes.size());
  ASSERT_NE(dib, nullptr);
  for (int16_t mode : {0, 1, 2, -1, 5})
    for (auto [fw, fh] : {std::pair{9, 11}, std::pair{3, 4}, std::pair{7, 5}}) {
      PixMap *whole = pixmapNew(static_cast<int16_t>(fw), static_cast<int16_t>(fh));
      ASSERT_NE(whole, nullptr);
      fillWhite(whole);
      ASSERT_EQ(mapPicture(whole, dib, mode), 1);
      for (int32_t top = 0; top <= fh + 1; ++top)
        for (int16_t rows : {1, 3}) {
          SCOPED_TRACE(testing::Message() << "mode " << mode << ", frame " << fw << "x" << fh
                                          << ", rows " << top << ".." << top + rows - 1);
          PixMap *part = pixmapNew(static_cast<int16_t>(fw + 2), rows);
          ASSERT_NE(part, nullptr);
          fillWhite(part);
          ASSERT_EQ(mapPicture(part, dib, mode, PictureFrame{fw, fh, top}), 1);
          for (int y = 0; y < rows; ++y)
            for (int x = 0; x < fw + 2; ++x) {
              const bool inFrame = x < fw && top + y < fh;
              const Bgr want = inFrame ? mapPixel(whole, x, top + y) : Bgr{255, 255, 255};
              ASSERT_EQ(mapPixel(part, x, y), want) << "pixel (" << x << ", " << y << ")";
            }
          pixmapFree(part);
        }
      pixmapFree(whole);
    }
  freeDib(dib);
}

TEST_F(Pictures, PicturePathsTakeRelativeNamesFromTheFolder) {
  struct Case {
    const char *folder, *name, *path;
  } cases[] = {
      {nullptr, "p.bmp", "p.bmp"},
      {"", "sub/p.bmp", "sub/p.bmp"},
      {"pics", "p.bmp", "pics/p.bmp"},
      {"pics/", "p.bmp", "pics/p.bmp"},
      {"/srv/pics", "a/p.bmp", "/srv/pics/a/p.bmp"},
      {"/", "p.bmp", "/p.bmp"},
      {"pics", "/abs/p.bmp", "/abs/p.bmp"},
      {"../up", "./p.bmp", "../up/./p.bmp"},
  };
  for (const Case &c : cases) {
    char path[kPicturePathBytes];
    EXPECT_TRUE(picturePath(c.folder, c.name, path)) << c.name;
    EXPECT_STREQ(path, c.path);
  }
  // The longest folder leaves room for the longest name.
  const std::string folder(kPictureFolderMax, 'f'), name(kPictureFileBytes - 1, 'n');
  char path[kPicturePathBytes];
  EXPECT_TRUE(picturePath(folder.c_str(), name.c_str(), path));
  EXPECT_EQ(std::string(path), folder + "/" + name);
  const std::string longer(kPicturePathBytes, 'f');
  EXPECT_FALSE(picturePath(longer.c_str(), "p.bmp", path));
  EXPECT_STREQ(path, "");
}

// ---- loading one picture -----------------------------------------------------

TEST_F(Pictures, ThePictureFolderAndWhyAPictureIsNotRead) {
  ASSERT_EQ(mkdir("pics", 0700), 0);
  ASSERT_EQ(mkdir("pics/folder.bmp", 0700), 0);
  test::writeFile("pics/q.bmp", test::makeBmp(grid(2, 2)));
  test::writeFile("pics/stone.BMP", test::makeBmp(grid(2, 2)));
  test::writeFile("pics/text.bmp",
                  {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '\n', 0, 0, 0});
  BmpRecipe jpeg = grid(2, 2);
  jpeg.compression = 4;
  test::writeFile("pics/jpeg.bmp", test::makeBmp(jpeg));
  BmpRecipe masks = grid(2, 2);
  masks.bitCount = 24;
  masks.compression = 3;
  test::writeFile("pics/masks.bmp", test::makeBmp(masks));
  std::vector<uint8_t> cut = test::makeBmp(grid(2, 2));
  cut.resize(cut.size() - 9);
  test::writeFile("pics/cut.bmp", cut);
  BmpRecipe twoBits = grid(2, 2);
  twoBits.bitCount = 2;
  test::writeFile("pics/two.bmp", test::makeBmp(twoBits));
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  const std::string absolute = std::string(here) + "/pics/q.bmp";
  struct Case {
    const char *name, *folder;
    int16_t result, reason;
    const char *path;
    std::vector<std::string> map;
  } cases[] = {
      {"q.bmp", "pics", QX_OK, 0, "pics/q.bmp", {"00 00 01", "10 10 11"}},
      {"stone", "pics/", QX_OK, 0, "pics/stone.BMP", {"00 00 01", "10 10 11"}},
      {absolute.c_str(), "elsewhere", QX_OK, 0, absolute.c_str(), {"00 00 01", "10 10 11"}},
      {"q.bmp", nullptr, QX_ERR_SHORT_READ, QXE_PICTURE_NOT_FOUND, "q.bmp", allWhite(3, 2)},
      {"q.bmp", "nowhere", QX_ERR_SHORT_READ, QXE_PICTURE_NOT_FOUND, "nowhere/q.bmp",
       allWhite(3, 2)},
      {"folder.bmp", "pics", QX_ERR_SHORT_READ, QXE_PICTURE_NOT_A_FILE, "pics/folder.bmp",
       allWhite(3, 2)},
      {"text.bmp", "pics", QX_ERR_SHORT_READ, QXE_PICTURE_NOT_BMP, "pics/text.bmp", allWhite(3, 2)},
      {"jpeg.bmp", "pics", QX_ERR_SHORT_READ, QXE_PICTURE_UNSUPPORTED, "pics/jpeg.bmp",
       allWhite(3, 2)},
      {"masks.bmp", "pics", QX_ERR_SHORT_READ, QXE_PICTURE_DAMAGED, "pics/masks.bmp",
       allWhite(3, 2)},
      // Read in part: drawn, and reported all the same.
      {"cut.bmp", "pics", QX_OK, QXE_PICTURE_TRUNCATED, "pics/cut.bmp", {"-- -- --", "10 10 11"}},
      {"two.bmp", "pics", QX_OK, QXE_PICTURE_BLACK, "pics/two.bmp", {"-- -- --", "-- -- --"}},
      {"", "pics", QX_ERR_NO_TEXTURE, QXE_PICTURE_NO_NAME, "", allWhite(3, 2)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " in " << (c.folder ? c.folder : "(none)"));
    fillWhite(map_);
    char field[kPictureFileBytes] = {};
    std::strcpy(field, c.name);
    PictureLoad load;
    load.folder = c.folder;
    EXPECT_EQ(loadPicture(map_, field, sizeof field, kMappingStretch, &load), c.result);
    EXPECT_EQ(load.reason, c.reason);
    EXPECT_STREQ(load.path, c.path);
    expectMap(map_, c.map);
  }
}

TEST_F(Pictures, MissingMapOrName) {
  char name[kPictureFileBytes] = "p.bmp";
  char empty[kPictureFileBytes] = "";
  EXPECT_EQ(loadPicture(nullptr, name, sizeof name, 0), QX_ERR_NO_TEXTURE);
  EXPECT_EQ(loadPicture(map_, nullptr, kPictureFileBytes, 0), QX_ERR_NO_TEXTURE);
  EXPECT_EQ(loadPicture(map_, name, 0, 0), QX_ERR_NO_TEXTURE);
  EXPECT_EQ(loadPicture(map_, empty, sizeof empty, 0), QX_ERR_NO_TEXTURE);
  EXPECT_STREQ(empty, "") << "an empty name is not given the extension";
  expectMap(map_, allWhite(3, 2));
}

TEST_F(Pictures, NameWithoutADotIsGivenTheExtensionInItsField) {
  test::writeFile("stone.BMP", test::makeBmp(grid(2, 2)));
  char field[kPictureFileBytes] = "stone";
  EXPECT_EQ(loadPicture(map_, field, sizeof field, kMappingTile), QX_OK);
  EXPECT_STREQ(field, "stone.BMP");
  expectMap(map_, {"00 01 00", "10 11 10"});
  // The stored name keeps its extension from then on.
  EXPECT_EQ(loadPicture(map_, field, sizeof field, kMappingStretch), QX_OK);
  EXPECT_STREQ(field, "stone.BMP");
  // The extension is given before the file is looked for.
  char missing[kPictureFileBytes] = "nothing";
  EXPECT_EQ(loadPicture(map_, missing, sizeof missing, 0), QX_ERR_SHORT_READ);
  EXPECT_STREQ(missing, "nothing.BMP");
}

TEST_F(Pictures, ADotInADirectoryPartCounts) {
  ASSERT_EQ(mkdir("old.pics", 0700), 0);
  test::writeFile("old.pics/stone", test::makeBmp(grid(2, 2)));
  char field[kPictureFileBytes] = "old.pics/stone";
  EXPECT_EQ(loadPicture(map_, field, sizeof field, kMappingStretch), QX_OK);
  EXPECT_STREQ(field, "old.pics/stone");
  expectMap(map_, {"00 00 01", "10 10 11"});
}

TEST_F(Pictures, LongNamesStayWithinTheField) {
  const std::vector<uint8_t> bytes = test::makeBmp(grid(2, 2));
  // 123 characters: room for the extension and the terminator.
  const std::string n123(123, 'a');
  test::writeFile(n123 + ".BMP", bytes);
  char field[kPictureFileBytes] = {};
  std::memcpy(field, n123.data(), n123.size());
  EXPECT_EQ(loadPicture(map_, field, sizeof field, 0), QX_OK);
  EXPECT_EQ(std::string(field), n123 + ".BMP");
  // 124 characters: used unchanged.
  const std::string n124(124, 'b');
  test::writeFile(n124, bytes);
  std::memset(field, 0, sizeof field);
  std::memcpy(field, n124.data(), n124.size());
  EXPECT_EQ(loadPicture(map_, field, sizeof field, 0), QX_OK);
  EXPECT_EQ(std::string(field), n124);
  // A field without a terminator names its first 127 characters and is left
  // as it is.
  test::writeFile(std::string(127, 'c'), bytes);
  char full[kPictureFileBytes];
  std::memset(full, 'c', sizeof full);
  EXPECT_EQ(loadPicture(map_, full, sizeof full, 0), QX_OK);
  for (size_t i = 0; i < sizeof full; ++i) ASSERT_EQ(full[i], 'c') << i;
  // A smaller field bounds the name and the extension alike.
  char small[8] = "abc";
  test::writeFile("abc.BMP", bytes);
  EXPECT_EQ(loadPicture(map_, small, 8, 0), QX_OK);
  EXPECT_STREQ(small, "abc.BMP");
  char tooSmall[8] = "abcd";
  EXPECT_EQ(loadPicture(map_, tooSmall, 8, 0), QX_ERR_SHORT_READ); // "abcd" does not exist
  EXPECT_STREQ(tooSmall, "abcd");
}

TEST_F(Pictures, UnreadablePictureLeavesTheMapAsItWas) {
  BmpRecipe compressed = grid(2, 2);
  compressed.compression = 1;
  test::writeFile("packed.bmp", test::makeBmp(compressed));
  test::writeFile("short.bmp", {'B', 'M', 0, 0});
  for (const char *name : {"absent.bmp", "packed.bmp", "short.bmp"}) {
    char field[kPictureFileBytes] = {};
    std::strcpy(field, name);
    EXPECT_EQ(loadPicture(map_, field, sizeof field, 0), QX_ERR_SHORT_READ) << name;
    expectMap(map_, allWhite(3, 2));
  }
}

TEST_F(Pictures, OutOfMemoryWhileReadingIsAReadFailure) {
  char field[kPictureFileBytes] = "p.bmp";
  const int32_t pointers = memoryStats().pointerCount, blocks = platformBlockCount();
  memFailAfter(1);
  EXPECT_EQ(loadPicture(map_, field, sizeof field, 0), QX_ERR_SHORT_READ);
  EXPECT_EQ(memoryStats().pointerCount, pointers);
  EXPECT_EQ(platformBlockCount(), blocks);
  expectMap(map_, allWhite(3, 2));
}

TEST_F(Pictures, UnknownModeLoadsAndDrawsNothing) {
  char field[kPictureFileBytes] = "p.bmp";
  EXPECT_EQ(loadPicture(map_, field, sizeof field, 5), QX_OK);
  expectMap(map_, allWhite(3, 2));
}

// ---- every picture map of a texture ------------------------------------------

TEST_F(Pictures, LoadPicturesFillsThePreparedPictureMaps) {
  Texture *texture = QX_AllocTexture();
  PixMap *target = QX_AllocPixMap(4, 4);
  ASSERT_NE(texture, nullptr);
  ASSERT_NE(target, nullptr);
  QX_AddColorLayer(texture);
  QX_AddColorLayer(texture);
  ColorLayer *one = GetLayer(texture, 1), *two = GetLayer(texture, 2);
  one->kind = kColorImageMap;
  std::strcpy(one->pictureFile, "one");
  one->pictureMapping = kMappingStretch;
  two->kind = kColorImageMap;
  std::strcpy(two->pictureFile, "absent.bmp");
  two->pictureMapping = kMappingStretch;
  texture->bump.kind = kBumpMap;
  std::strcpy(texture->bump.pictureFile, "bump.bmp");
  texture->bump.pictureMapping = kMappingTile;
  test::writeFile("one.BMP", test::makeBmp(grid(2, 2)));
  test::writeFile("bump.bmp", test::makeBmp(grid(3, 2)));

  EXPECT_EQ(loadPictures(texture), 1) << "unprepared: nothing to load";
  QX_RenderPrepare(texture, target);
  RenderState *state = texture->sample.renderState;
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(loadPictures(texture), 1);
  const std::vector<std::string> stretched = {"00 00 01 01", "00 00 01 01", "10 10 11 11",
                                              "10 10 11 11"};
  expectMap(state->pictures[1], stretched);
  EXPECT_STREQ(one->pictureFile, "one.BMP");
  expectMap(state->pictures[2], {"-- -- -- --", "-- -- -- --", "-- -- -- --", "-- -- -- --"});
  // The bump picture map is two pixels larger each way and tiled the same.
  expectMap(state->bumpPicture, {"00 01 02 00 01 02", "10 11 12 10 11 12", "00 01 02 00 01 02",
                                 "10 11 12 10 11 12", "00 01 02 00 01 02", "10 11 12 10 11 12"});

  // After a layer is deleted without a new preparation, index 1 names the
  // layer whose file is missing (its map keeps its pixels) and index 2 no
  // layer at all.
  ASSERT_EQ(DeleteLayer(texture, 1), 1);
  EXPECT_EQ(loadPictures(texture), 1);
  expectMap(state->pictures[1], stretched);

  QX_RenderCleanup(texture);
  QX_FreeTexture(texture);
  QX_FreePixMap(target);
  EXPECT_EQ(loadPictures(nullptr), 1);
}

TEST_F(Pictures, StripPicturesHoldTheirRowsOfTheWholePicture) {
  // Prepared for a map smaller than the strips: the picture maps grow to a
  // strip's width and rows (the Bump Map's two more each way) and hold the
  // rows of the picture laid onto the whole 5 x 6 frame.
  Texture *texture = QX_AllocTexture();
  PixMap *target = QX_AllocPixMap(2, 1);
  ASSERT_NE(texture, nullptr);
  ASSERT_NE(target, nullptr);
  ColorLayer *layer = GetLayer(texture, 0);
  layer->kind = kColorImageMap;
  std::strcpy(layer->pictureFile, "p.bmp");
  texture->bump.kind = kBumpMap;
  std::strcpy(texture->bump.pictureFile, "p.bmp");
  texture->bump.pictureMapping = kMappingTile;
  test::writeFile("p.bmp", test::makeBmp(grid(3, 3)));
  QX_RenderPrepare(texture, target);
  RenderState *state = texture->sample.renderState;
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(loadStripPictures(texture, 5, 6, 2, 3), 1);
  // Stretched over 5 x 6: rows 2..4 come from picture rows 1, 1, 2.
  expectMap(state->pictures[0], {"10 10 11 11 12", "10 10 11 11 12", "20 20 21 21 22"});
  // Tiled over 7 x 8: rows 2..6.
  expectMap(state->bumpPicture,
            {"20 21 22 20 21 22 20", "00 01 02 00 01 02 00", "10 11 12 10 11 12 10",
             "20 21 22 20 21 22 20", "00 01 02 00 01 02 00"});
  // The last strip: the rows past the picture are left alone.
  fillWhite(state->pictures[0]);
  EXPECT_EQ(loadStripPictures(texture, 5, 6, 4, 3), 1);
  expectMap(state->pictures[0], {"20 20 21 21 22", "20 20 21 21 22", "WW WW WW WW WW"});

  // A strip whose picture cannot be read shows black.
  std::strcpy(layer->pictureFile, "absent.bmp");
  EXPECT_EQ(loadStripPictures(texture, 5, 6, 0, 3), 1);
  expectMap(state->pictures[0], {"-- -- -- -- --", "-- -- -- -- --", "-- -- -- -- --"});
  // Nor when the map cannot grow for it.
  std::strcpy(layer->pictureFile, "p.bmp");
  fillWhite(state->pictures[0]);
  PixMap *before = state->pictures[0];
  memFailAfter(1, true);
  EXPECT_EQ(loadStripPictures(texture, 9, 6, 0, 4), 1);
  memFailAfter(0);
  EXPECT_EQ(state->pictures[0], before);
  expectMap(state->pictures[0], {"-- -- -- -- --", "-- -- -- -- --", "-- -- -- -- --"});

  QX_RenderCleanup(texture);
  QX_FreeTexture(texture);
  QX_FreePixMap(target);
}

} // namespace
} // namespace qx
