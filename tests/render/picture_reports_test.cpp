// The picture folder and the picture report of a texture, through the QXE_
// calls: which pictures every way of drawing reports, on which thread, with
// which names and reasons; where relative names are looked up; and how the
// settings live with their texture (never stored, never loaded, handed on
// when a texture takes another's place).

#include "bmp_files.h"
#include "frame/kinds.h"
#include "frame/texture.h"
#include "render/memory_balance.h"
#include "render/pixmap.h"

#include "qx32100.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qx {
namespace {

struct Report {
  int16_t layer;
  std::string file;
  int16_t reason;
  std::string text;
  std::thread::id thread;
  bool operator==(const Report &o) const {
    return layer == o.layer && file == o.file && reason == o.reason && text == o.text &&
           thread == o.thread;
  }
};

std::ostream &operator<<(std::ostream &out, const Report &r) {
  return out << "{layer " << r.layer << ", \"" << r.file << "\", reason " << r.reason << ", \""
             << r.text << "\"}";
}

void record(int16_t layer, const char *file, int16_t reason, const char *text, void *context) {
  static_cast<std::vector<Report> *>(context)->push_back(
      {layer, file, reason, text, std::this_thread::get_id()});
}

Report expected(int16_t layer, const char *file, int16_t reason) {
  return {layer, file, reason, QXE_PictureReasonText(reason), std::this_thread::get_id()};
}

// A 2 x 2 picture whose top-left pixel is (blue 10, green 20, red 30).
std::vector<uint8_t> smallPicture() {
  test::BmpRecipe s;
  s.width = 2, s.height = 2;
  s.pixels = {0x1E140A, 0x010203, 0x040506, 0x070809};
  return test::makeBmp(s);
}

void setName(char (&field)[128], const char *name) {
  std::memset(field, 0, sizeof field);
  std::strcpy(field, name);
}

// Four Image Map layers, one of them readable, and a Bump Map whose file is
// cut short, lights off.
class PictureReports : public MemoryBalance {
protected:
  void SetUp() override {
    MemoryBalance::SetUp();
    ASSERT_TRUE(dir_.ok());
    test::writeFile("good.bmp", smallPicture());
    std::vector<uint8_t> cut = smallPicture();
    for (int i = 0; i < 4; ++i) cut.pop_back(); // the end of the top row
    test::writeFile("cut.bmp", cut);
    texture_ = QX_AllocTexture();
    ASSERT_NE(texture_, nullptr);
    for (int i = 0; i < 3; ++i) QX_AddColorLayer(texture_);
    const char *names[] = {"absent.bmp", "good.bmp", "", "good.bmp"};
    for (int16_t i = 0; i < 4; ++i) {
      GetLayer(texture_, i)->kind = kColorImageMap;
      setName(GetLayer(texture_, i)->pictureFile, names[i]);
    }
    texture_->bump.kind = kBumpMap;
    setName(texture_->bump.pictureFile, "cut.bmp");
    for (Light &l : texture_->lights) l.state = 0;
    map_ = QX_AllocPixMap(6, 12);
    ASSERT_NE(map_, nullptr);
  }
  void TearDown() override {
    QX_RenderCleanup(texture_);
    QX_FreeTexture(texture_);
    QX_FreePixMap(map_);
    MemoryBalance::TearDown();
  }
  // The reports of one drawing of the first layers' picture files.
  std::vector<Report> once() const {
    return {expected(0, "absent.bmp", QXE_PICTURE_NOT_FOUND), expected(2, "", QXE_PICTURE_NO_NAME),
            expected(-1, "cut.bmp", QXE_PICTURE_TRUNCATED)};
  }
  test::TempDirectory dir_;
  QX_Texture *texture_ = nullptr;
  QX_PixMap *map_ = nullptr;
};

TEST_F(PictureReports, EveryWayOfDrawingReportsOnItsOwnThread) {
  std::vector<Report> reports;
  ASSERT_EQ(QXE_SetPictureReport(texture_, record, &reports), QX_OK);
  std::vector<QX_Rgba> pixels(6 * 12);
  struct Way {
    const char *what;
    std::function<void()> draw;
    int drawings; // picture loadings the way makes
  } ways[] = {
      {"QX_DrawTexture", [&] { QX_DrawTexture(texture_, map_, 1, 0, nullptr); }, 1},
      {"QXE_DrawTextureEx, coarse", [&] { QXE_DrawTextureEx(texture_, map_, 3, 1, nullptr, this); },
       1},
      {"QXE_DrawTextureThreads on four threads",
       [&] { QXE_DrawTextureThreads(texture_, map_, 1, 1, 4, nullptr, nullptr); }, 1},
      {"QXE_DrawTextureFloat on three threads",
       [&] {
         QXE_DrawTextureFloat(texture_, map_, 1, 1, 3, pixels.data(), QXE_PIXELS_DOUBLE, nullptr,
                              nullptr);
       },
       1},
      {"QX_DrawTextureContinue: at the start only",
       [&] {
         int16_t last;
         while (QX_DrawTextureContinue(texture_, map_, 1, 5, &last)) {
         }
       },
       1},
      {"QX_DrawTextureStrip: at every strip",
       [&] {
         QX_PixMap *strip = QX_AllocPixMap(6, 5);
         for (int16_t i = 0; QX_DrawTextureStrip(texture_, strip, 6, 12, i, nullptr); ++i) {
         }
         QX_FreePixMap(strip);
       },
       3},
  };
  for (const Way &way : ways) {
    SCOPED_TRACE(way.what);
    QX_RenderPrepare(texture_, map_);
    reports.clear();
    way.draw();
    const std::vector<Report> one = once();
    std::vector<Report> want;
    for (int i = 0; i < way.drawings; ++i) want.insert(want.end(), one.begin(), one.end());
    EXPECT_EQ(reports, want);
    QX_RenderCleanup(texture_);
  }
  // Without a report nothing is called.
  ASSERT_EQ(QXE_SetPictureReport(texture_, nullptr, &reports), QX_OK);
  QX_RenderPrepare(texture_, map_);
  reports.clear();
  QX_DrawTexture(texture_, map_, 1, 0, nullptr);
  EXPECT_TRUE(reports.empty());
}

TEST_F(PictureReports, ReasonTexts) {
  std::set<std::string> texts;
  for (int16_t reason = QXE_PICTURE_NO_NAME; reason <= QXE_PICTURE_BAD_OPENER; ++reason) {
    const char *text = QXE_PictureReasonText(reason);
    ASSERT_NE(text, nullptr);
    EXPECT_STRNE(text, "unknown reason") << reason;
    texts.insert(text);
  }
  EXPECT_EQ(texts.size(), size_t{QXE_PICTURE_BAD_OPENER});
  for (int16_t reason : {0, -1, 16, 32767})
    EXPECT_STREQ(QXE_PictureReasonText(reason), "unknown reason");
}

// The colour a drawing gives pixel (0, 0) through the top layer alone.
std::array<double, 3> topLeft(QX_Texture *texture, QX_PixMap *map) {
  QX_RenderPrepare(texture, map);
  QX_DrawTexture(texture, map, 1, 0, nullptr);
  QX_RenderCleanup(texture);
  std::array<double, 3> c;
  QX_GetPixel(map, 0, 0, &c[0], &c[1], &c[2]);
  return c;
}

TEST_F(PictureReports, RelativeNamesComeFromThePictureFolder) {
  ASSERT_EQ(mkdir("pics", 0700), 0);
  test::writeFile("pics/p.bmp", smallPicture());
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  while (texture_->layerCount > 1) QX_DeleteColorLayer(texture_, 1);
  texture_->bump.kind = kBumpNone;
  std::vector<Report> reports;
  QXE_SetPictureReport(texture_, record, &reports);
  const std::array<double, 3> black{0, 0, 0}, picture{30 / 255.0, 20 / 255.0, 10 / 255.0};
  struct Case {
    const char *folder, *name;
    int16_t result;
    const char *stored; // QXE_GetPictureFolder afterwards
    std::array<double, 3> colour;
    std::vector<Report> reports;
  } cases[] = {
      {nullptr, "p.bmp", QX_OK, "", black, {expected(0, "p.bmp", QXE_PICTURE_NOT_FOUND)}},
      {"pics", "p.bmp", QX_OK, "pics", picture, {}},
      {"pics/", "p", QX_OK, "pics/", black, {expected(0, "pics/p.BMP", QXE_PICTURE_NOT_FOUND)}},
      {"elsewhere",
       "p.bmp",
       QX_OK,
       "elsewhere",
       black,
       {expected(0, "elsewhere/p.bmp", QXE_PICTURE_NOT_FOUND)}},
      {"", "pics/p.bmp", QX_OK, "", picture, {}},
      {"elsewhere", "", QX_OK, "elsewhere", black, {expected(0, "", QXE_PICTURE_NO_NAME)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << (c.folder ? c.folder : "(null)") << " + " << c.name);
    EXPECT_EQ(QXE_SetPictureFolder(texture_, c.folder), c.result);
    EXPECT_STREQ(QXE_GetPictureFolder(texture_), c.stored);
    setName(GetLayer(texture_, 0)->pictureFile, c.name);
    reports.clear();
    EXPECT_EQ(topLeft(texture_, map_), c.colour);
    EXPECT_EQ(reports, c.reports);
  }
  // An absolute folder; an absolute name looks in no folder.
  const std::string absolute = std::string(here) + "/pics";
  ASSERT_EQ(QXE_SetPictureFolder(texture_, absolute.c_str()), QX_OK);
  setName(GetLayer(texture_, 0)->pictureFile, "p.bmp");
  EXPECT_EQ(topLeft(texture_, map_), picture);
  QXE_SetPictureFolder(texture_, "elsewhere");
  setName(GetLayer(texture_, 0)->pictureFile, (absolute + "/p.bmp").c_str());
  EXPECT_EQ(topLeft(texture_, map_), picture);

  // A folder too long to take any name after it is refused, the setting kept.
  const std::string longest(3967, 'f'), tooLong(3968, 'f');
  EXPECT_EQ(QXE_SetPictureFolder(texture_, tooLong.c_str()), QX_ERR_BAD_RANGE);
  EXPECT_STREQ(QXE_GetPictureFolder(texture_), "elsewhere");
  EXPECT_EQ(QXE_SetPictureFolder(texture_, longest.c_str()), QX_OK);
  EXPECT_EQ(QXE_GetPictureFolder(texture_), longest);
  // The folder read back can be given again.
  EXPECT_EQ(QXE_SetPictureFolder(texture_, QXE_GetPictureFolder(texture_)), QX_OK);
  EXPECT_EQ(QXE_GetPictureFolder(texture_), longest);

  EXPECT_EQ(QXE_SetPictureFolder(nullptr, "pics"), QX_ERR_NO_TEXTURE);
  EXPECT_EQ(QXE_SetPictureReport(nullptr, record, nullptr), QX_ERR_NO_TEXTURE);
  EXPECT_STREQ(QXE_GetPictureFolder(nullptr), "");
}

TEST_F(PictureReports, SettingsBelongToTheirTextureAndAreNeverStored) {
  int32_t size = QX_GetDataBlockSize(texture_, 0, nullptr);
  std::vector<uint8_t> before(static_cast<size_t>(size)), after(before.size());
  ASSERT_EQ(QX_Texture2DataBlock(texture_, before.data(), &size, 0, nullptr), 0);
  std::vector<Report> reports;
  ASSERT_EQ(QXE_SetPictureFolder(texture_, "pics"), QX_OK);
  ASSERT_EQ(QXE_SetPictureReport(texture_, record, &reports), QX_OK);
  ASSERT_EQ(QX_Texture2DataBlock(texture_, after.data(), &size, 0, nullptr), 0);
  EXPECT_EQ(before, after) << "the settings are not stored";

  // A texture read from a data block or a cookie has none.
  QX_Texture *read = QX_DataBlock2Texture(after.data(), size, 0, nullptr);
  ASSERT_NE(read, nullptr);
  EXPECT_STREQ(QXE_GetPictureFolder(read), "");
  QX_TextureCookie *cookie = QX_Texture2Cookie(texture_);
  ASSERT_NE(cookie, nullptr);
  QX_Texture *fromCookie = QX_Cookie2Texture(cookie);
  ASSERT_NE(fromCookie, nullptr);
  EXPECT_STREQ(QXE_GetPictureFolder(fromCookie), "");
  QX_FreeTexture(fromCookie);

  // Another texture's folder is its own.
  ASSERT_EQ(QXE_SetPictureFolder(read, "other"), QX_OK);
  EXPECT_STREQ(QXE_GetPictureFolder(texture_), "pics");

  // Element transfers copy none; kind 0 hands the target's settings to the
  // texture that takes its place, as does a cookie applied whole.
  QX_Texture *source = QX_DataBlock2Texture(after.data(), size, 0, nullptr);
  QX_Texture *target = texture_;
  ASSERT_EQ(QX_ApplyTextureElements(&source, &target, 4, 0, nullptr) >= 0, true);
  EXPECT_EQ(source, nullptr);
  EXPECT_STREQ(QXE_GetPictureFolder(target), "pics");
  QX_Texture *old = texture_;
  QX_ApplyTextureElements(&read, &texture_, 0, 0, nullptr);
  EXPECT_NE(texture_, old);
  EXPECT_STREQ(QXE_GetPictureFolder(texture_), "pics");
  QX_ApplyCookie(cookie, &texture_, 0);
  EXPECT_STREQ(QXE_GetPictureFolder(texture_), "pics");
  QX_FreeTextureCookie(cookie);
  // The report came along: the missing pictures of the applied texture are
  // reported to it.
  QX_RenderPrepare(texture_, map_);
  reports.clear();
  QX_DrawTexture(texture_, map_, 1, 0, nullptr);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports[0], expected(0, "pics/absent.bmp", QXE_PICTURE_NOT_FOUND));
}

TEST_F(PictureReports, OutOfMemoryLeavesTheSettingAsItWas) {
  std::vector<Report> reports;
  memFailAfter(1);
  EXPECT_EQ(QXE_SetPictureFolder(texture_, "pics"), QX_ERR_NO_MEMORY);
  EXPECT_STREQ(QXE_GetPictureFolder(texture_), "");
  memFailAfter(1);
  EXPECT_EQ(QXE_SetPictureReport(texture_, record, &reports), QX_ERR_NO_MEMORY);
  memFailAfter(0);
  QX_RenderPrepare(texture_, map_);
  QX_DrawTexture(texture_, map_, 1, 0, nullptr);
  EXPECT_TRUE(reports.empty());
  // Clearing a setting the texture never had takes no memory.
  memFailAfter(1, true);
  EXPECT_EQ(QXE_SetPictureFolder(texture_, nullptr), QX_OK);
  EXPECT_EQ(QXE_SetPictureReport(texture_, nullptr, nullptr), QX_OK);
  memFailAfter(0);
}

} // namespace
} // namespace qx
