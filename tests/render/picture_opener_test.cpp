// A host that opens a texture's pictures itself (QXE_SetPictureOpener): the
// opened bytes draw as the same file by path, the opener is asked for the
// final name (QXE_ResolvePictureName answers the same) on the drawing's
// calling thread, its failures are reported and draw no picture, every
// opened block is released exactly once whatever becomes of it, damaged
// bytes fail as the same file fails, and bytes that are no BMP go to the
// host's bytes reader and to no other.

#include "bmp_files.h"
#include "frame/kinds.h"
#include "frame/texture.h"
#include "render/memory_balance.h"

#include "qx32100.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qx {
namespace {

using test::BmpRecipe;

// An opener serving files from memory. Each block it hands over is a heap
// block of exactly the file's size, so that the sanitizers catch a read past
// its end.
struct Opener {
  std::map<std::string, std::vector<uint8_t>> files;
  int16_t answer = 0;     // for a served name; an unknown one is QXE_PICTURE_NOT_FOUND
  bool nullBytes = false; // answer 0 with no bytes but a size
  bool noRelease = false; // hand over no release (the block is then never freed: none is made)
  std::vector<std::string> names;
  std::vector<std::thread::id> threads;
  int opens = 0, releases = 0;
  std::set<const void *> outstanding;
  std::map<const void *, size_t> sizes;
};

void releaseServed(void *context, const void *bytes, size_t size) {
  auto &o = *static_cast<Opener *>(context);
  ++o.releases;
  if (!bytes) return; // the answer without bytes
  EXPECT_EQ(o.outstanding.erase(bytes), 1u) << "released once, the block handed over";
  EXPECT_EQ(size, o.sizes[bytes]);
  std::free(const_cast<void *>(bytes));
}

int16_t serve(void *context, const char *name, const void **bytes, size_t *size,
              QXE_PictureBytesReleaseProc *release, void **releaseContext) {
  auto &o = *static_cast<Opener *>(context);
  EXPECT_TRUE(*bytes == nullptr && *size == 0 && *release == nullptr && *releaseContext == nullptr)
      << "the outputs are zeroed before the call";
  o.names.push_back(name);
  o.threads.push_back(std::this_thread::get_id());
  const auto file = o.files.find(name);
  if (file == o.files.end()) return QXE_PICTURE_NOT_FOUND;
  if (o.answer != 0) return o.answer;
  ++o.opens;
  *size = file->second.size();
  if (o.nullBytes) {
    *size = 16;
  } else if (!o.noRelease) {
    void *block = std::malloc(file->second.empty() ? 1 : file->second.size());
    if (!file->second.empty()) std::memcpy(block, file->second.data(), file->second.size());
    *bytes = block;
    o.outstanding.insert(block);
    o.sizes[block] = file->second.size();
  } else {
    *bytes = file->second.empty() ? nullptr : file->second.data();
  }
  if (!o.noRelease) {
    *release = releaseServed;
    *releaseContext = &o;
  }
  return 0;
}

// A bytes reader answering one pixel of `colour` (red, green, blue), or
// `answer` when that is a failure; it keeps the bytes it was handed.
struct BytesReader {
  int16_t answer = 0;
  uint8_t colour[3] = {90, 60, 30};
  std::vector<std::vector<uint8_t>> handed;
  int releases = 0;
};

int16_t readBytes(const void *bytes, size_t size, const QXE_PictureBound *bound,
                  QXE_PicturePixels *pixels, void *context) {
  auto &r = *static_cast<BytesReader *>(context);
  EXPECT_NE(bytes, nullptr);
  EXPECT_EQ(bound->maxWidth, 32767);
  const auto *from = static_cast<const uint8_t *>(bytes);
  r.handed.emplace_back(from, from + size);
  if (r.answer != 0) return r.answer;
  *pixels = {1, 1, 3, 8, 3, r.colour, &r};
  return 0;
}

void releaseRead(QXE_PicturePixels *pixels, void *context) {
  EXPECT_EQ(pixels->owner, context);
  ++static_cast<BytesReader *>(context)->releases;
}

// A path reader that must not be asked for opened pictures.
int gPathReads = 0;
int16_t readPath(const char *, const QXE_PictureBound *, QXE_PicturePixels *, void *) {
  ++gPathReads;
  return QXE_PICTURE_UNKNOWN_FORMAT;
}

struct Report {
  int16_t layer;
  std::string file;
  int16_t reason;
  bool operator==(const Report &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Report &r) {
  return out << "{layer " << r.layer << ", \"" << r.file << "\", reason " << r.reason << "}";
}

void record(int16_t layer, const char *file, int16_t reason, const char *, void *context) {
  static_cast<std::vector<Report> *>(context)->push_back({layer, file, reason});
}

// A 5 x 3 picture of distinct colours, none black.
BmpRecipe grid() {
  BmpRecipe s;
  s.width = 5, s.height = 3;
  for (uint32_t i = 0; i < 15; ++i) s.pixels.push_back(0x102030u + i * 0x0A0B0Cu);
  return s;
}

// One Image Map layer reading "pic.bmp" into an 8 x 6 map, lights off, so
// that every pixel is the picture's; the Bump Map reads it too, when asked.
class PictureOpener : public MemoryBalance {
protected:
  void SetUp() override {
    MemoryBalance::SetUp();
    ASSERT_TRUE(dir_.ok());
    texture_ = QX_AllocTexture();
    map_ = QX_AllocPixMap(8, 6);
    ASSERT_TRUE(texture_ && map_);
    const int16_t kind = QX_COLOR_KIND_IMAGE_MAP, off = QX_LIGHT_OFF;
    QX_SetAttr(texture_, 0, 0, QX_ATTR_COLOR_KIND, const_cast<int16_t *>(&kind));
    name(0, "pic.bmp");
    for (int16_t light = 1; light <= 3; ++light)
      QX_SetAttr(texture_, QX_SCOPE_LIGHTS, light, QX_ATTR_LIGHT_STATE,
                 const_cast<int16_t *>(&off));
    QXE_SetPictureReport(texture_, record, &reports_);
  }
  void TearDown() override {
    QXE_SetPictureBytesReader(nullptr, nullptr, nullptr);
    QXE_SetPictureReader(nullptr, nullptr, nullptr);
    QX_RenderCleanup(texture_);
    QX_FreeTexture(texture_);
    QX_FreePixMap(map_);
    EXPECT_TRUE(opener_.outstanding.empty()) << "every opened block is released";
    MemoryBalance::TearDown();
  }
  void name(int16_t scope, const char *file) {
    char field[128] = {};
    std::strncpy(field, file, sizeof field - 1);
    QX_SetAttr(texture_, scope, 0, QX_ATTR_PICTURE_FILE, field);
  }
  void open() { ASSERT_EQ(QXE_SetPictureOpener(texture_, serve, &opener_), QX_OK); }
  // The Bump Map reads the picture too, under light 1; or no bump, no light.
  void bump(bool on) {
    const int16_t kind = on ? QX_BUMP_KIND_BUMP_MAP : QX_BUMP_KIND_NONE;
    const int16_t state = on ? QX_LIGHT_ON : QX_LIGHT_OFF;
    QX_SetAttr(texture_, QX_SCOPE_BUMP, 0, QX_ATTR_BUMP_KIND, const_cast<int16_t *>(&kind));
    name(QX_SCOPE_BUMP, "pic.bmp");
    QX_SetAttr(texture_, QX_SCOPE_LIGHTS, 1, QX_ATTR_LIGHT_STATE, const_cast<int16_t *>(&state));
  }
  // The map's pixels after a drawing; the reports are kept in reports_.
  std::vector<uint8_t> draw(const std::function<void()> &how = {}) {
    reports_.clear();
    QX_RenderPrepare(texture_, map_);
    QX_ClearPixMap(map_);
    if (how)
      how();
    else
      QX_DrawTexture(texture_, map_, 1, 0, nullptr);
    void *dib = nullptr;
    QX_GetPlatformBuffer(map_, &dib);
    const auto *rows = static_cast<const uint8_t *>(dib) + 40;
    return {rows, rows + 24 * 6}; // 8 pixels of 3 bytes: rows need no padding
  }
  static bool black(const std::vector<uint8_t> &pixels) {
    for (uint8_t b : pixels)
      if (b) return false;
    return true;
  }
  test::TempDirectory dir_;
  QX_Texture *texture_ = nullptr;
  QX_PixMap *map_ = nullptr;
  Opener opener_;
  std::vector<Report> reports_;
};

TEST_F(PictureOpener, OpenedBytesDrawAsTheSameFileByPath) {
  std::vector<std::pair<const char *, BmpRecipe>> pictures;
  pictures.emplace_back("24 bits", grid());
  BmpRecipe indexed;
  indexed.bitCount = 8, indexed.width = 7, indexed.height = 5;
  indexed.palette = test::makePalette(256);
  indexed.pixels = test::makePixels(7, 5, 8);
  pictures.emplace_back("8 bits and a table", indexed);
  BmpRecipe coded = indexed;
  coded.compression = 1;
  coded.pixels.clear();
  coded.codes = {7, 1, 0, 0, 3, 9, 2, 0, 0, 4, 1, 2, 3, 4, 0, 0, 7, 200, 0, 1};
  pictures.emplace_back("run-length codes", coded);
  BmpRecipe masked = grid();
  masked.bitCount = 16, masked.topDown = true, masked.headerSize = 124, masked.compression = 3;
  masked.masks = {0xF800, 0x07E0, 0x001F};
  masked.pixels = test::makePixels(5, 3, 16);
  pictures.emplace_back("16 bits top down, 124-byte header", masked);
  BmpRecipe core = indexed;
  core.headerSize = 12;
  pictures.emplace_back("core header", core);
  for (const auto &[what, recipe] : pictures) {
    for (bool cut : {false, true}) {
      for (bool bump : {false, true}) {
        SCOPED_TRACE(testing::Message() << what << (cut ? ", cut short" : "")
                                        << (bump ? ", and as the Bump Map" : ""));
        std::vector<uint8_t> bytes = test::makeBmp(recipe);
        if (cut) bytes.resize((bytes.size() + test::rowsOffset(recipe)) / 2);
        test::writeFile("pic.bmp", bytes);
        this->bump(bump);
        QXE_SetPictureOpener(texture_, nullptr, nullptr);
        const std::vector<uint8_t> byPath = draw();
        const std::vector<Report> pathReports = reports_;
        ASSERT_FALSE(black(byPath));
        // Served from memory under the same name, the file gone.
        ASSERT_EQ(unlink("pic.bmp"), 0);
        opener_.files = {{"pic.bmp", bytes}};
        open();
        EXPECT_EQ(draw(), byPath);
        EXPECT_EQ(reports_, pathReports);
        EXPECT_EQ(draw([&] { QXE_DrawTextureThreads(texture_, map_, 1, 1, 3, nullptr, nullptr); }),
                  byPath);
        EXPECT_EQ(reports_, pathReports);
      }
    }
  }
  EXPECT_EQ(opener_.releases, opener_.opens);
}

TEST_F(PictureOpener, TheOpenerIsAskedForTheFinalNameOnTheCallingThread) {
  opener_.files = {};
  open();
  const std::string x123(123, 'x'), x124(124, 'x');
  const struct Case {
    const char *folder, *name;
    std::string final, field; // the name asked for; the layer's field afterwards
  } cases[] = {
      {nullptr, "pic.bmp", "pic.bmp", "pic.bmp"},
      {"pics", "pic", "pics/pic.BMP", "pic.BMP"},
      {"pics/", "pic", "pics/pic.BMP", "pic.BMP"},
      {"pics", "sub.d/pic", "pics/sub.d/pic", "sub.d/pic"}, // a dot in a folder counts
      {"pics", "/elsewhere/pic", "/elsewhere/pic.BMP", "/elsewhere/pic.BMP"},
      {"", "pic.png", "pic.png", "pic.png"},
      {"/abs", x123.c_str(), "/abs/" + x123 + ".BMP", x123 + ".BMP"}, // 127 characters
      {"/abs", x124.c_str(), "/abs/" + x124, x124},                   // no room for the extension
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << (c.folder ? c.folder : "(none)") << " + " << c.name);
    ASSERT_EQ(QXE_SetPictureFolder(texture_, c.folder), QX_OK);
    name(0, c.name);
    char resolved[QXE_PICTURE_NAME_BYTES];
    ASSERT_EQ(QXE_ResolvePictureName(texture_, c.name, resolved, sizeof resolved), QX_OK);
    EXPECT_EQ(resolved, c.final);
    opener_.names.clear();
    opener_.threads.clear();
    draw([&] { QXE_DrawTextureThreads(texture_, map_, 1, 1, 4, nullptr, nullptr); });
    EXPECT_EQ(opener_.names, std::vector<std::string>{c.final});
    EXPECT_EQ(opener_.threads, std::vector<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(reports_, (std::vector<Report>{{0, c.final, QXE_PICTURE_NOT_FOUND}}));
    char field[128] = {};
    QX_GetAttr(texture_, 0, 0, QX_ATTR_PICTURE_FILE, field);
    EXPECT_EQ(field, c.field);
    // The name with its extension resolves to the same file.
    ASSERT_EQ(QXE_ResolvePictureName(texture_, field, resolved, sizeof resolved), QX_OK);
    EXPECT_EQ(resolved, c.final);
  }
  // A layer naming no file is reported without asking.
  opener_.names.clear();
  name(0, "");
  draw();
  EXPECT_TRUE(opener_.names.empty());
  EXPECT_EQ(reports_, (std::vector<Report>{{0, "", QXE_PICTURE_NO_NAME}}));
}

TEST_F(PictureOpener, ResolvingRefusesWhatNamesNoFileAndBuffersTooSmall) {
  ASSERT_EQ(QXE_SetPictureFolder(texture_, "pics"), QX_OK);
  const std::string long200(200, 'y');
  const struct Case {
    const char *what;
    QX_Texture *texture;
    const char *name;
    bool buffer;
    size_t size;
    int16_t result;
    const char *answer; // what the buffer holds
  } cases[] = {
      {"a picture", texture_, "p", true, 64, QX_OK, "pics/p.BMP"},
      {"exactly the room", texture_, "p", true, 11, QX_OK, "pics/p.BMP"},
      {"one byte short", texture_, "p", true, 10, QX_ERR_BAD_RANGE, ""},
      {"one byte", texture_, "p", true, 1, QX_ERR_BAD_RANGE, ""},
      {"no room at all", texture_, "p", true, 0, QX_ERR_BAD_RANGE, "untouched"},
      {"no buffer", texture_, "p", false, 64, QX_ERR_BAD_RANGE, nullptr},
      {"an empty name", texture_, "", true, 64, QX_ERR_BAD_RANGE, ""},
      {"no name", texture_, nullptr, true, 64, QX_ERR_BAD_RANGE, ""},
      {"no texture", nullptr, "p", true, 64, QX_ERR_NO_TEXTURE, "untouched"},
      {"a name beyond a field's length", texture_, long200.c_str(), true, 4096, QX_OK, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    char buffer[4096];
    std::strcpy(buffer, "untouched");
    EXPECT_EQ(QXE_ResolvePictureName(c.texture, c.name, c.buffer ? buffer : nullptr, c.size),
              c.result);
    if (c.answer) {
      EXPECT_STREQ(buffer, c.answer);
    }
  }
  char buffer[QXE_PICTURE_NAME_BYTES];
  ASSERT_EQ(QXE_ResolvePictureName(texture_, long200.c_str(), buffer, sizeof buffer), QX_OK);
  EXPECT_EQ(buffer, "pics/" + long200.substr(0, 127)) << "the field's 127 characters";
  // The longest folder and the longest name fit QXE_PICTURE_NAME_BYTES.
  const std::string folder(3967, 'f'), longest(127, 'n');
  ASSERT_EQ(QXE_SetPictureFolder(texture_, folder.c_str()), QX_OK);
  ASSERT_EQ(QXE_ResolvePictureName(texture_, longest.c_str(), buffer, sizeof buffer), QX_OK);
  EXPECT_EQ(std::strlen(buffer), size_t{QXE_PICTURE_NAME_BYTES - 1});
}

TEST_F(PictureOpener, FailuresAreReportedAndDrawNoPicture) {
  // The file is there: an opener's failure never falls back to the path.
  test::writeFile("pic.bmp", test::makeBmp(grid()));
  opener_.files = {{"pic.bmp", test::makeBmp(grid())}};
  open();
  const struct Case {
    const char *what;
    int16_t answer;
    bool nullBytes;
    int16_t reason;
    int releases;
  } cases[] = {
      {"not found", QXE_PICTURE_NOT_FOUND, false, QXE_PICTURE_NOT_FOUND, 0},
      {"not a file", QXE_PICTURE_NOT_A_FILE, false, QXE_PICTURE_NOT_A_FILE, 0},
      {"unreadable", QXE_PICTURE_UNREADABLE, false, QXE_PICTURE_UNREADABLE, 0},
      {"too large", QXE_PICTURE_TOO_LARGE, false, QXE_PICTURE_TOO_LARGE, 0},
      {"out of memory", QXE_PICTURE_NO_MEMORY, false, QXE_PICTURE_NO_MEMORY, 0},
      {"refused", QXE_PICTURE_REFUSED, false, QXE_PICTURE_REFUSED, 0},
      {"a reason of a decoder's", QXE_PICTURE_DAMAGED, false, QXE_PICTURE_BAD_OPENER, 0},
      {"no reason at all", -1, false, QXE_PICTURE_BAD_OPENER, 0},
      {"a number past the reasons", 999, false, QXE_PICTURE_BAD_OPENER, 0},
      {"bytes missing", 0, true, QXE_PICTURE_BAD_OPENER, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    opener_.answer = c.answer;
    opener_.nullBytes = c.nullBytes;
    const int releases = opener_.releases;
    EXPECT_TRUE(black(draw()));
    EXPECT_EQ(reports_, (std::vector<Report>{{0, "pic.bmp", c.reason}}));
    EXPECT_EQ(opener_.releases - releases, c.releases);
    EXPECT_STRNE(QXE_PictureReasonText(c.reason), "unknown reason");
  }
  // No opener: the file by path again.
  ASSERT_EQ(QXE_SetPictureOpener(texture_, nullptr, &opener_), QX_OK);
  opener_.names.clear();
  EXPECT_FALSE(black(draw()));
  EXPECT_TRUE(opener_.names.empty());
  EXPECT_TRUE(reports_.empty());
}

TEST_F(PictureOpener, EveryOpenedBlockIsReleasedOnceBeforeTheDrawingDraws) {
  opener_.files = {{"pic.bmp", test::makeBmp(grid())}};
  std::vector<uint8_t> damaged = test::makeBmp(grid());
  damaged.resize(30); // inside the info header
  opener_.files["cut.bmp"] = damaged;
  opener_.files["pic.png"] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  open();
  BytesReader reader;
  std::vector<double> values(8 * 6 * 4);
  // Blocks still held when the first row is reported.
  size_t heldAtFirstRow = 99;
  const QXE_ProgressProcEx stopAtFirstRow = [](int16_t, int16_t, QX_PixMap *, void *c) {
    auto *fixture = static_cast<std::pair<Opener *, size_t *> *>(c);
    if (*fixture->second == 99) *fixture->second = fixture->first->outstanding.size();
    return int16_t{1};
  };
  std::pair<Opener *, size_t *> progressContext{&opener_, &heldAtFirstRow};
  const struct Way {
    const char *what;
    const char *file;
    bool bytesReader;
    std::function<void()> draw;
    int opens;
  } ways[] = {
      {"a whole drawing", "pic.bmp", false, {}, 1},
      {"on four threads, stopped at its first row", "pic.bmp", false,
       [&] { QXE_DrawTextureThreads(texture_, map_, 1, 1, 4, stopAtFirstRow, &progressContext); },
       1},
      {"float values", "pic.bmp", false,
       [&] {
         QXE_DrawTextureFloat(texture_, map_, 1, 0, 2, values.data(), QXE_PIXELS_DOUBLE, nullptr,
                              nullptr);
       },
       1},
      {"a continued drawing", "pic.bmp", false,
       [&] {
         int16_t last;
         while (QX_DrawTextureContinue(texture_, map_, 1, 2, &last)) {
         }
       },
       1},
      {"strips", "pic.bmp", false,
       [&] {
         QX_PixMap *strip = QX_AllocPixMap(8, 2);
         for (int16_t i = 0; QX_DrawTextureStrip(texture_, strip, 8, 6, i, nullptr); ++i) {
         }
         QX_FreePixMap(strip);
       },
       3},
      {"a damaged picture", "cut.bmp", false, {}, 1},
      {"no BMP and no bytes reader", "pic.png", false, {}, 1},
      {"no BMP, through the bytes reader", "pic.png", true, {}, 1},
  };
  for (const Way &way : ways) {
    SCOPED_TRACE(way.what);
    name(0, way.file);
    QXE_SetPictureBytesReader(way.bytesReader ? readBytes : nullptr, releaseRead, &reader);
    const int opens = opener_.opens, releases = opener_.releases;
    opener_.threads.clear();
    draw(way.draw);
    EXPECT_EQ(opener_.opens - opens, way.opens);
    EXPECT_EQ(opener_.releases - releases, way.opens);
    EXPECT_TRUE(opener_.outstanding.empty());
    for (std::thread::id thread : opener_.threads) EXPECT_EQ(thread, std::this_thread::get_id());
  }
  EXPECT_EQ(heldAtFirstRow, 0u) << "released before any row is drawn";
  EXPECT_EQ(reader.releases, 1);
  // An opener that hands over no release keeps its bytes: nothing is called.
  opener_.noRelease = true;
  name(0, "pic.bmp");
  const int releases = opener_.releases;
  EXPECT_FALSE(black(draw()));
  EXPECT_EQ(opener_.releases, releases);
}

TEST_F(PictureOpener, RunningOutOfMemoryStillReleasesEveryBlock) {
  opener_.files = {{"pic.bmp", test::makeBmp(grid())}};
  open();
  QX_RenderPrepare(texture_, map_);
  for (int32_t n = 1;; ++n) {
    SCOPED_TRACE(testing::Message() << "allocation " << n);
    const int opens = opener_.opens, releases = opener_.releases;
    reports_.clear();
    memFailAfter(n);
    QX_DrawTexture(texture_, map_, 1, 0, nullptr);
    const bool failed = memFailures() > 0;
    memFailAfter(0);
    EXPECT_EQ(opener_.opens - opens, 1);
    EXPECT_EQ(opener_.releases - releases, 1);
    EXPECT_TRUE(opener_.outstanding.empty());
    if (!failed) {
      EXPECT_TRUE(reports_.empty());
      break;
    }
    EXPECT_EQ(reports_, (std::vector<Report>{{0, "pic.bmp", QXE_PICTURE_NO_MEMORY}}));
    ASSERT_LT(n, 50);
  }
}

TEST_F(PictureOpener, DamagedAndTruncatedBytesFailAsTheSameFileFails) {
  BmpRecipe s;
  s.bitCount = 8, s.width = 6, s.height = 4;
  s.coloursUsed = 40;
  s.palette = test::makePalette(40);
  s.pixels = test::makePixels(6, 4, 8);
  for (uint32_t &p : s.pixels) p %= 40;
  const std::vector<uint8_t> full = test::makeBmp(s);
  const size_t tableEnd = 14 + 40 + 4 * 40, rowsAt = test::rowsOffset(s);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
  for (size_t cut :
       {size_t{0}, size_t{1}, size_t{2}, size_t{13}, size_t{14}, size_t{17}, size_t{30}, size_t{53},
        size_t{54}, tableEnd - 1, tableEnd, rowsAt + 5, full.size() - 1})
    cases.emplace_back("cut at " + std::to_string(cut),
                       std::vector<uint8_t>(full.begin(), full.begin() + ptrdiff_t(cut)));
  const auto changed = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> bytes = full;
    bytes[at] = value;
    return bytes;
  };
  cases.emplace_back("bits offset far past the end", changed(13, 0x7F));
  cases.emplace_back("run-length codes of 4 bits for 8-bit pixels", changed(30, 2));
  cases.emplace_back("no width", changed(18, 0));
  cases.emplace_back("an unknown header size", changed(14, 41));
  cases.emplace_back("more colours than the bit count has", changed(47, 1));
  cases.emplace_back("a compression the reader does not take", changed(30, 4));
  opener_.files.clear();
  open();
  for (const auto &[what, bytes] : cases) {
    SCOPED_TRACE(what);
    test::writeFile("pic.bmp", bytes);
    QXE_SetPictureOpener(texture_, nullptr, nullptr);
    const std::vector<uint8_t> byPath = draw();
    const std::vector<Report> pathReports = reports_;
    ASSERT_EQ(unlink("pic.bmp"), 0);
    opener_.files = {{"pic.bmp", bytes}};
    open();
    EXPECT_EQ(draw(), byPath);
    EXPECT_EQ(reports_, pathReports);
  }
  EXPECT_EQ(opener_.releases, opener_.opens);
}

TEST_F(PictureOpener, BytesThatAreNoBmpGoToTheBytesReaderAndToNoOther) {
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 1, 2};
  opener_.files = {{"pic.png", png}, {"empty.png", {}}, {"pic.bmp", test::makeBmp(grid())}};
  open();
  BytesReader reader;
  QXE_SetPictureReader(readPath, nullptr, nullptr);
  gPathReads = 0;
  name(0, "pic.png");

  // Without a bytes reader the picture is no BMP, as a file without a reader.
  draw();
  EXPECT_EQ(reports_, (std::vector<Report>{{0, "pic.png", QXE_PICTURE_NOT_BMP}}));
  EXPECT_EQ(gPathReads, 0) << "the path reader never sees an opened picture";

  ASSERT_EQ(QXE_SetPictureBytesReader(readBytes, releaseRead, &reader), QX_OK);
  const std::vector<uint8_t> pixels = draw();
  ASSERT_EQ(reader.handed.size(), 1u);
  EXPECT_EQ(reader.handed[0], png);
  EXPECT_TRUE(reports_.empty());
  EXPECT_EQ(reader.releases, 1);
  // The reader's one pixel draws as a BMP of it.
  BmpRecipe one;
  one.pixels = {0x5A3C1E};
  opener_.files["one.bmp"] = test::makeBmp(one);
  name(0, "one.bmp");
  EXPECT_EQ(draw(), pixels);
  name(0, "pic.png");

  // Its answers are taken as the path reader's are.
  const struct {
    int16_t answer, reason;
  } answers[] = {{QXE_PICTURE_UNKNOWN_FORMAT, QXE_PICTURE_UNKNOWN_FORMAT},
                 {QXE_PICTURE_DAMAGED, QXE_PICTURE_DAMAGED},
                 {QXE_PICTURE_TOO_LARGE, QXE_PICTURE_TOO_LARGE},
                 {QXE_PICTURE_NOT_BMP, QXE_PICTURE_BAD_READER},
                 {-5, QXE_PICTURE_BAD_READER}};
  for (const auto &a : answers) {
    reader.answer = a.answer;
    EXPECT_TRUE(black(draw())) << a.answer;
    EXPECT_EQ(reports_, (std::vector<Report>{{0, "pic.png", a.reason}})) << a.answer;
  }
  reader.answer = 0;

  // Empty bytes reach it as bytes too; a BMP never does.
  reader.handed.clear();
  name(0, "empty.png");
  draw();
  ASSERT_EQ(reader.handed.size(), 1u);
  EXPECT_TRUE(reader.handed[0].empty());
  name(0, "pic.bmp");
  EXPECT_FALSE(black(draw()));
  EXPECT_EQ(reader.handed.size(), 1u);

  // Without an opener a file that is no BMP goes to the path reader alone.
  QXE_SetPictureOpener(texture_, nullptr, nullptr);
  test::writeFile("pic.png", png);
  name(0, "pic.png");
  draw();
  EXPECT_EQ(gPathReads, 1);
  EXPECT_EQ(reader.handed.size(), 1u);
  EXPECT_EQ(opener_.releases, opener_.opens);
}

TEST_F(PictureOpener, TheOpenerBelongsToItsTextureAndIsNeverStored) {
  int32_t size = QX_GetDataBlockSize(texture_, 0, nullptr);
  std::vector<uint8_t> before(static_cast<size_t>(size)), after(before.size());
  ASSERT_EQ(QX_Texture2DataBlock(texture_, before.data(), &size, 0, nullptr), 0);
  opener_.files = {{"pic.bmp", test::makeBmp(grid())}};
  open();
  ASSERT_EQ(QX_Texture2DataBlock(texture_, after.data(), &size, 0, nullptr), 0);
  EXPECT_EQ(before, after);
  // A texture read back has none: it opens by path (and finds nothing).
  QX_Texture *read = QX_DataBlock2Texture(after.data(), size, 0, nullptr);
  ASSERT_NE(read, nullptr);
  QX_Texture *mine = texture_;
  texture_ = read;
  QXE_SetPictureReport(texture_, record, &reports_);
  draw();
  EXPECT_EQ(reports_, (std::vector<Report>{{0, "pic.bmp", QXE_PICTURE_NOT_FOUND}}));
  QX_RenderCleanup(texture_);
  // Kind 0 hands the opener on to the texture that takes the place.
  texture_ = mine;
  QX_ApplyTextureElements(&read, &texture_, 0, 0, nullptr);
  ASSERT_EQ(texture_, read);
  const int opens = opener_.opens;
  EXPECT_FALSE(black(draw()));
  EXPECT_EQ(opener_.opens, opens + 1);

  EXPECT_EQ(QXE_SetPictureOpener(nullptr, serve, &opener_), QX_ERR_NO_TEXTURE);
  // A texture without settings takes memory for its first.
  QX_Texture *fresh = QX_AllocTexture();
  memFailAfter(1);
  EXPECT_EQ(QXE_SetPictureOpener(fresh, serve, &opener_), QX_ERR_NO_MEMORY);
  memFailAfter(1, true);
  EXPECT_EQ(QXE_SetPictureOpener(fresh, nullptr, nullptr), QX_OK) << "clearing takes none";
  memFailAfter(0);
  QX_FreeTexture(fresh);
}

} // namespace
} // namespace qx
