// What QXE_GetAttrInfo says drawing reads, against drawings: for every colour
// kind, every bump kind, the texture and the lights, each settable attribute
// is changed on its own from a texture where everything can show; the picture
// changes exactly when the attribute is said to be read.

#include "bmp_files.h"
#include "library_setup.h"
#include "qx32100.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int16_t kSide = 20;

struct TextureDeleter {
  void operator()(QX_Texture *t) const { QX_FreeTexture(t); }
};
using TexturePtr = std::unique_ptr<QX_Texture, TextureDeleter>;

template <typename T> void set(QX_Texture *t, int16_t scope, int16_t sub, int16_t id, T value) {
  ASSERT_EQ(QX_SetAttr(t, scope, sub, id, &value), -1) << "id " << id << " scope " << scope;
}

void setText(QX_Texture *t, int16_t scope, int16_t id, const char *text) {
  char buffer[128] = {};
  std::strncpy(buffer, text, sizeof buffer - 1);
  ASSERT_EQ(QX_SetAttr(t, scope, 0, id, buffer), -1);
}

// Every setting away from its default where a default would hide another's
// effect: turned axes (so that translation along z reaches x and y), some
// variance and contrast, the middle marble type and sub-modes, a map with a
// pin low enough for every shader's values to reach beyond it, pictures of
// another size than the drawing, a bevel.
void colourLayer(QX_Texture *t, int16_t index, int16_t kind) {
  set<int16_t>(t, index, 0, QX_ATTR_COLOR_KIND, kind);
  set<int16_t>(t, index, 0, QX_ATTR_TRANSFER_MODE, QX_TRANSFER_BLEND_50);
  set(t, index, 0, QX_ATTR_ROTATION_X, 20.0);
  set(t, index, 0, QX_ATTR_ROTATION_Y, 10.0);
  set(t, index, 0, QX_ATTR_ROTATION_Z, 5.0);
  set(t, index, 0, QX_ATTR_VARIANCE, 0.3);
  set(t, index, 0, QX_ATTR_CONTRAST, 0.5);
  set<int16_t>(t, index, 0, QX_ATTR_VARIATION, QX_MARBLE_CLOUDY_STREAKS);
  set<int16_t>(t, index, 0, QX_ATTR_WASH_TYPE, 1);
  set(t, index, 0, QX_ATTR_FOREGROUND, QX_Rgba{0.7, 0.3, 0.2, 1.0});
  setText(t, index, QX_ATTR_PICTURE_FILE, "a.bmp");
  const QX_Rgba from{0.1, 0.2, 0.9, 1.0}, to{0.95, 0.9, 0.1, 1.0};
  const QX_Rgba left{0.9, 0.2, 0.1, 1.0}, right{0.1, 0.8, 0.3, 1.0};
  QX_ModifyPin(t, index, 0, nullptr, &from, &from);
  QX_ModifyPin(t, index, 1, nullptr, &to, &to);
  ASSERT_EQ(QX_InsertPin(t, index, 0.35, &left, &right), 1);
}

enum class Subject { Color, Bump, Global, Lights };

// The texture for a subject: layer 0 of the kind over a gradient wash
// (colours), or a gradient wash lit through the bump layer of the kind
// (bump), or under a bevel and two lights (texture, lights).
TexturePtr baseTexture(Subject subject, int16_t kind) {
  TexturePtr t(QX_AllocTexture());
  if (!t || QX_AddColorLayer(t.get()) != 1) return nullptr;
  colourLayer(t.get(), 1, QX_COLOR_KIND_GRADIENT_WASH);
  set<int16_t>(t.get(), 1, 0, QX_ATTR_WASH_TYPE, QX_WASH_RIGHT);
  set<int16_t>(t.get(), 1, 0, QX_ATTR_TRANSFER_MODE, QX_TRANSFER_REPLACE);
  colourLayer(t.get(), 0, subject == Subject::Color ? kind : QX_COLOR_KIND_GRADIENT_WASH);
  const bool lit = subject != Subject::Color;
  set(t.get(), QX_SCOPE_LIGHTS, 1, QX_ATTR_LIGHT_STATE, int16_t{lit});
  set(t.get(), QX_SCOPE_LIGHTS, 2, QX_ATTR_LIGHT_STATE, int16_t{lit});
  set(t.get(), QX_SCOPE_LIGHTS, 2, QX_ATTR_LIGHT_LOCATION, QX_Rgba{2.0, -3.0, 4.0, 0.0});
  set(t.get(), QX_SCOPE_LIGHTS, 0, QX_ATTR_METALLICITY, 0.3);
  if (subject == Subject::Bump) {
    set<int16_t>(t.get(), QX_SCOPE_BUMP, 0, QX_ATTR_BUMP_KIND, kind);
    set(t.get(), QX_SCOPE_BUMP, 0, QX_ATTR_ROTATION_X, 20.0);
    set(t.get(), QX_SCOPE_BUMP, 0, QX_ATTR_ROTATION_Y, 10.0);
    set(t.get(), QX_SCOPE_BUMP, 0, QX_ATTR_ROTATION_Z, 5.0);
    setText(t.get(), QX_SCOPE_BUMP, QX_ATTR_PICTURE_FILE, "a.bmp");
  }
  if (subject == Subject::Global) {
    set<int16_t>(t.get(), QX_SCOPE_GLOBAL, 0, QX_ATTR_GEOMETRY, QX_GEOMETRY_BEVEL);
    set(t.get(), QX_SCOPE_GLOBAL, 0, QX_ATTR_BEVEL_WIDTH, 0.2);
  }
  return t;
}

// The picture of a texture, bytes of its pixel map's DIB block. The drawing
// on one thread seeds the random draws of every row anew, so equal settings
// give equal pictures.
std::vector<unsigned char> draw(QX_Texture *t) {
  QX_PixMap *map = QX_AllocPixMap(kSide, kSide);
  if (!map) return {};
  QX_RenderPrepare(t, map);
  EXPECT_EQ(QXE_DrawTextureThreads(t, map, 1, 1, 1, nullptr, nullptr), 0);
  QX_RenderCleanup(t);
  void *dib = nullptr;
  QX_GetPlatformBuffer(map, &dib);
  const size_t bytes = 40 + size_t{(3 * kSide + 3) / 4 * 4} * kSide;
  std::vector<unsigned char> picture(static_cast<unsigned char *>(dib),
                                     static_cast<unsigned char *>(dib) + bytes);
  QX_FreePixMap(map);
  return picture;
}

// Another value for a double: far enough to show, where the setting lives.
double moved(int16_t id, double v) {
  switch (id) {
  case QX_ATTR_ROTATION_X:
  case QX_ATTR_ROTATION_Y:
  case QX_ATTR_ROTATION_Z:
    return v + 40.0;
  case QX_ATTR_TILING:
    return 1.0; // only exactly 1.0 tiles
  case QX_ATTR_LIGHT_LOCATION:
  case QX_ATTR_LIGHT_LOCATION_X:
  case QX_ATTR_LIGHT_LOCATION_Y:
  case QX_ATTR_LIGHT_LOCATION_Z:
    return v + 7.0;
  default:
    return v > 0.5 ? v - 0.37 : v + 0.37;
  }
}

// Another value for a 16-bit setting.
int16_t movedShort(int16_t id, int16_t v) {
  switch (id) {
  case QX_ATTR_COLOR_KIND:
    return v == QX_COLOR_KIND_CLOUDS ? QX_COLOR_KIND_MARBLE : QX_COLOR_KIND_CLOUDS;
  case QX_ATTR_BUMP_KIND:
    return v == QX_BUMP_KIND_WAVES ? QX_BUMP_KIND_BUMPS : QX_BUMP_KIND_WAVES;
  case QX_ATTR_TRANSFER_MODE:
    return QX_TRANSFER_ADD;
  case QX_ATTR_LIGHT_STATE:
    return v ? QX_LIGHT_OFF : QX_LIGHT_ON;
  default:
    return static_cast<int16_t>(v + 1);
  }
}

// Changes one attribute of the texture; false when it takes no value.
bool change(QX_Texture *t, int16_t id, int16_t scope, const QXE_AttrInfo &info) {
  const int16_t sub = info.sub == QXE_SUB_PIN ? 1 : info.sub == QXE_SUB_LIGHT ? 2 : 0;
  unsigned char buffer[200] = {};
  if (QX_GetAttr(t, scope, sub, id, buffer) != -1) return false;
  switch (info.setType) {
  case QXE_VALUE_INT16: {
    int16_t v;
    if (info.getType == QXE_VALUE_DOUBLE) {
      double d;
      std::memcpy(&d, buffer, sizeof d);
      v = static_cast<int16_t>(d);
    } else {
      std::memcpy(&v, buffer, sizeof v);
    }
    v = movedShort(id, v);
    std::memcpy(buffer, &v, sizeof v);
    break;
  }
  case QXE_VALUE_DOUBLE:
  case QXE_VALUE_POINT3:
  case QXE_VALUE_RGBA:
    for (int i = 0; i < info.setSize / 8; ++i) {
      double v;
      std::memcpy(&v, buffer + 8 * i, sizeof v);
      v = moved(id, v);
      std::memcpy(buffer + 8 * i, &v, sizeof v);
    }
    break;
  case QXE_VALUE_TEXT:
  case QXE_VALUE_CHARS:
    std::strcpy(reinterpret_cast<char *>(buffer), id == QX_ATTR_PICTURE_FILE ? "b.bmp" : "Moved");
    break;
  default:
    return false;
  }
  return QX_SetAttr(t, scope, sub, id, buffer) == -1;
}

class AttrReads : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    // Two pictures unlike each other and smaller than the drawing.
    for (const char *name : {"a.bmp", "b.bmp"}) {
      qx::test::BmpRecipe recipe;
      recipe.width = 7;
      recipe.height = 5;
      recipe.pixels = qx::test::makePixels(7, 5, 24);
      if (name[0] == 'b')
        for (uint32_t &p : recipe.pixels) p ^= 0x5A3C7E;
      qx::test::writeFile(name, qx::test::makeBmp(recipe));
    }
  }

  // Every settable attribute at the scope, changed alone from the subject's
  // texture: the picture changes exactly when the info says it is read.
  void check(Subject subject, int16_t kind, int16_t scope) {
    SCOPED_TRACE(testing::Message() << "kind " << kind << " scope " << scope);
    TexturePtr base = baseTexture(subject, kind);
    ASSERT_TRUE(base);
    const std::vector<unsigned char> before = draw(base.get());
    int read = 0;
    for (int16_t id = 0; id < QX_ATTR_COUNT; ++id) {
      QXE_AttrInfo info;
      ASSERT_EQ(QXE_GetAttrInfo(id, kind, scope, &info), 1);
      if (!(info.access & QXE_CAN_SET)) continue;
      TexturePtr t = baseTexture(subject, kind);
      if (!change(t.get(), id, scope, info)) continue;
      const bool changed = draw(t.get()) != before;
      EXPECT_EQ(changed, info.read == 1) << "id " << id << " (" << info.name << ")";
      read += info.read;
    }
    EXPECT_GT(read, 0);
  }

private:
  qx::test::TempDirectory dir_;
};

TEST_F(AttrReads, EveryColourKind) {
  for (int kind = -1; kind <= QX_COLOR_KIND_COUNT; ++kind)
    check(Subject::Color, static_cast<int16_t>(kind), 0);
  check(Subject::Color, 300, 0);
}

TEST_F(AttrReads, EveryBumpKind) {
  for (int kind = -1; kind <= QX_BUMP_KIND_COUNT; ++kind)
    check(Subject::Bump, static_cast<int16_t>(kind), QX_SCOPE_BUMP);
}

TEST_F(AttrReads, TheTextureAndTheLights) {
  check(Subject::Global, 0, QX_SCOPE_GLOBAL);
  check(Subject::Lights, 0, QX_SCOPE_LIGHTS);
}

} // namespace
