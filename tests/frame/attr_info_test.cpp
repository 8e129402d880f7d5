// QXE_GetAttrInfo against what the library does: a name for every id and
// kind, the types and sizes that get and set really move, the scopes and sub
// numbers they accept, the parameter descriptions of every kind, and the
// named values against the name lookups and the menus.

#include "qx32100.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

struct TextureDeleter {
  void operator()(QX_Texture *t) const { QX_FreeTexture(t); }
};
using TexturePtr = std::unique_ptr<QX_Texture, TextureDeleter>;

QXE_AttrInfo infoOf(int16_t id, int16_t kind, int16_t scope) {
  QXE_AttrInfo info;
  std::memset(&info, 0x5A, sizeof info);
  EXPECT_EQ(QXE_GetAttrInfo(id, kind, scope, &info), 1) << id << " " << kind << " " << scope;
  return info;
}

constexpr int16_t kScopes[] = {0, QX_SCOPE_BUMP, QX_SCOPE_GLOBAL, QX_SCOPE_LIGHTS};

int16_t scopeBit(int16_t scope) {
  switch (scope) {
  case QX_SCOPE_BUMP:
    return QXE_IN_BUMP;
  case QX_SCOPE_GLOBAL:
    return QXE_IN_GLOBAL;
  case QX_SCOPE_LIGHTS:
    return QXE_IN_LIGHTS;
  default:
    return QXE_IN_LAYER;
  }
}

// The bytes a value form takes, texts aside.
int16_t sizeOfForm(int16_t type) {
  switch (type) {
  case QXE_VALUE_INT16:
    return 2;
  case QXE_VALUE_DOUBLE:
    return 8;
  case QXE_VALUE_POINT3:
    return 24;
  case QXE_VALUE_RGBA:
    return 32;
  default:
    return 0;
  }
}

// A sub that names something at the place: pin 1 of a layer's map (the
// middle pin of makeTexture's maps), light 2.
int16_t goodSub(const QXE_AttrInfo &info) {
  return info.sub == QXE_SUB_PIN ? 1 : info.sub == QXE_SUB_LIGHT ? 2 : 0;
}

constexpr unsigned char kFill = 0xC3;

// Two colour layers, each map with a pin in the middle, which keeps both its
// colours and may move.
TexturePtr makeTexture() {
  TexturePtr t(QX_AllocTexture());
  if (!t || QX_AddColorLayer(t.get()) != 1) return nullptr;
  const QX_Rgba grey{0.5, 0.5, 0.5, 1.0};
  for (int16_t layer = 0; layer < 2; ++layer) QX_InsertPin(t.get(), layer, 0.5, &grey, &grey);
  return t;
}

// ---- names ------------------------------------------------------------------------------

TEST(AttrInfo, NamesEveryIdForEveryKindAtEveryScope) {
  for (int16_t id = 0; id < QX_ATTR_COUNT; ++id) {
    const char *named = QX_GetAttrName(id);
    for (int16_t scope : {int16_t{0}, int16_t{5}, int16_t{QX_SCOPE_BUMP}, int16_t{QX_SCOPE_GLOBAL},
                          int16_t{QX_SCOPE_LIGHTS}}) {
      for (int kind = -3; kind <= 40; ++kind) {
        const QXE_AttrInfo info = infoOf(id, static_cast<int16_t>(kind), scope);
        ASSERT_NE(info.name, nullptr);
        EXPECT_NE(info.name[0], '\0');
        if (named) {
          EXPECT_STREQ(info.name, named) << id;
        }
      }
    }
  }
  EXPECT_STREQ(infoOf(QX_ATTR_PICTURE_FILE, 0, 0).name, "Picture File");
  EXPECT_STREQ(infoOf(QX_ATTR_ALL_RANDOMNESS, 0, QX_SCOPE_LIGHTS).name, "Randomness (All Lights)");
  // QX_GetAttrName itself still names no id 65.
  EXPECT_EQ(QX_GetAttrName(QX_ATTR_PICTURE_FILE), nullptr);
  EXPECT_EQ(QX_GetAttrName(QX_ATTR_ALL_RANDOMNESS), nullptr);
}

TEST(AttrInfo, RefusesUnknownIdsAndScopesLeavingTheInfoAlone) {
  struct Case {
    int16_t id, scope;
  };
  for (const Case c : {Case{-1, 0}, Case{QX_ATTR_COUNT, 0}, Case{INT16_MIN, 0}, Case{0, -4},
                       Case{QX_ATTR_TURBULENCE, INT16_MIN}}) {
    QXE_AttrInfo info;
    std::memset(&info, kFill, sizeof info);
    EXPECT_EQ(QXE_GetAttrInfo(c.id, 0, c.scope, &info), 0) << c.id << " " << c.scope;
    const auto *bytes = reinterpret_cast<const unsigned char *>(&info);
    for (size_t i = 0; i < sizeof info; ++i) ASSERT_EQ(bytes[i], kFill);
  }
  EXPECT_EQ(QXE_GetAttrInfo(QX_ATTR_NAME, 0, 0, nullptr), 0);
}

// ---- what get and set move --------------------------------------------------------------

// Every id at every scope: the access answers as get and set do, get writes
// exactly its form's bytes (or, for texts, no more than the field's size),
// set reads no byte beyond its size, and the value comes back as it went in.
TEST(AttrInfo, TypesAndSizesAreWhatGetAndSetMove) {
  TexturePtr reader = makeTexture();
  ASSERT_TRUE(reader);
  for (int16_t id = 0; id < QX_ATTR_COUNT; ++id) {
    int16_t seenScopes = 0;
    for (int16_t scope : kScopes) {
      SCOPED_TRACE(testing::Message() << "id " << id << " scope " << scope);
      const QXE_AttrInfo info = infoOf(id, 0, scope);
      const int16_t sub = goodSub(info);
      unsigned char got[200];
      std::memset(got, kFill, sizeof got);
      const bool gets = QX_GetAttr(reader.get(), scope, sub, id, got) == -1;
      EXPECT_EQ(gets, (info.access & QXE_CAN_GET) != 0);
      if (gets) seenScopes |= scopeBit(scope);
      if (!info.access) {
        EXPECT_EQ(info.getType, QXE_VALUE_NONE);
        EXPECT_EQ(info.setType, QXE_VALUE_NONE);
        EXPECT_EQ(info.read, 0);
        EXPECT_EQ(info.title, 0);
        continue;
      }
      // Get: the form's bytes are written, none after them.
      if (info.getType == QXE_VALUE_TEXT || info.getType == QXE_VALUE_CHARS) {
        EXPECT_TRUE(info.getSize == 32 || info.getSize == 128) << info.getSize;
      } else {
        EXPECT_EQ(info.getSize, sizeOfForm(info.getType));
      }
      for (int i = info.getSize; i < 200; ++i) ASSERT_EQ(got[i], kFill) << "byte " << i;
      if (info.getType != QXE_VALUE_TEXT) {
        // A fixed-size value fills its bytes whatever was there.
        unsigned char again[200];
        std::memset(again, 0x3C, sizeof again);
        QX_GetAttr(reader.get(), scope, sub, id, again);
        EXPECT_EQ(std::memcmp(got, again, info.getSize), 0);
      }

      // Set: the value in the set form, followed by bytes that must not count.
      TexturePtr a = makeTexture(), b = makeTexture();
      ASSERT_TRUE(a && b);
      unsigned char value[200], other[200];
      std::memset(value, 0x11, sizeof value);
      std::memset(other, 0x77, sizeof other);
      switch (info.setType) {
      case QXE_VALUE_INT16: {
        const int16_t v = 1;
        std::memcpy(value, &v, 2);
        break;
      }
      case QXE_VALUE_DOUBLE:
      case QXE_VALUE_POINT3:
      case QXE_VALUE_RGBA:
        for (int i = 0; i < info.setSize / 8; ++i) {
          const double v = 0.25 + 0.125 * i;
          std::memcpy(value + 8 * i, &v, 8);
        }
        break;
      case QXE_VALUE_TEXT:
      case QXE_VALUE_CHARS:
        std::memcpy(value, "Text", 5);
        break;
      default:
        break;
      }
      std::memcpy(other, value, info.setSize);
      const bool sets = QX_SetAttr(a.get(), scope, sub, id, value) == -1;
      EXPECT_EQ(sets, (info.access & QXE_CAN_SET) != 0);
      EXPECT_EQ(QX_SetAttr(b.get(), scope, sub, id, other) == -1, sets);
      if (!sets || info.getType == QXE_VALUE_NONE) continue;
      unsigned char fromA[200], fromB[200];
      std::memset(fromA, 0, sizeof fromA);
      std::memset(fromB, 0, sizeof fromB);
      ASSERT_EQ(QX_GetAttr(a.get(), scope, sub, id, fromA), -1);
      ASSERT_EQ(QX_GetAttr(b.get(), scope, sub, id, fromB), -1);
      EXPECT_EQ(std::memcmp(fromA, fromB, info.getSize), 0) << "set read past its size";
      if (info.getType == info.setType) {
        const bool text = info.setType == QXE_VALUE_TEXT || info.setType == QXE_VALUE_CHARS;
        EXPECT_EQ(std::memcmp(fromA, value, text ? 5 : info.setSize), 0)
            << "the value did not come back";
      } else {
        // Set takes a 16-bit value, get answers it as a double.
        ASSERT_EQ(info.getType, QXE_VALUE_DOUBLE);
        ASSERT_EQ(info.setType, QXE_VALUE_INT16);
        double back;
        std::memcpy(&back, fromA, 8);
        EXPECT_EQ(back, 1.0);
      }
    }
    EXPECT_EQ(infoOf(id, 0, 0).scopes, seenScopes) << "id " << id;
  }
}

// QX_GetAttrType keeps its own answers where the forms are others.
TEST(AttrInfo, QX_GetAttrTypeKeepsItsOwnTypeCodes) {
  struct Case {
    int16_t id, scope, typeCode, getType, setType;
  };
  const Case cases[] = {
      {QX_ATTR_GEOMETRY, QX_SCOPE_GLOBAL, QX_TYPE_DOUBLE, QXE_VALUE_INT16, QXE_VALUE_INT16},
      {QX_ATTR_LIGHT_STATE, QX_SCOPE_LIGHTS, QX_TYPE_DOUBLE, QXE_VALUE_DOUBLE, QXE_VALUE_INT16},
      {QX_ATTR_LIGHT_TYPE, QX_SCOPE_LIGHTS, QX_TYPE_DOUBLE, QXE_VALUE_DOUBLE, QXE_VALUE_INT16},
      {QX_ATTR_NAME, 0, QX_TYPE_DOUBLE, QXE_VALUE_TEXT, QXE_VALUE_TEXT},
      {QX_ATTR_NAME, QX_SCOPE_GLOBAL, QX_TYPE_DOUBLE, QXE_VALUE_CHARS, QXE_VALUE_CHARS},
      {QX_ATTR_PICTURE_FILE, QX_SCOPE_BUMP, QX_TYPE_DOUBLE, QXE_VALUE_TEXT, QXE_VALUE_TEXT},
      {QX_ATTR_WASH_TYPE, 0, QX_TYPE_INT16, QXE_VALUE_INT16, QXE_VALUE_INT16},
      {QX_ATTR_LIGHT_LOCATION, QX_SCOPE_LIGHTS, QX_TYPE_POINT3, QXE_VALUE_POINT3, QXE_VALUE_POINT3},
      {QX_ATTR_PIN_COLOR_LEFT, 0, QX_TYPE_RGBA, QXE_VALUE_RGBA, QXE_VALUE_RGBA},
      {QX_ATTR_FOREGROUND_ALPHA, 0, QX_TYPE_DOUBLE, QXE_VALUE_DOUBLE, QXE_VALUE_NONE},
      {QX_ATTR_TILING, QX_SCOPE_GLOBAL, QX_TYPE_DOUBLE, QXE_VALUE_DOUBLE, QXE_VALUE_NONE},
      {QX_ATTR_USER_VALUE_5, 0, QX_TYPE_DOUBLE, QXE_VALUE_NONE, QXE_VALUE_NONE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(QX_GetAttrType(c.id), c.typeCode);
    const QXE_AttrInfo info = infoOf(c.id, 0, c.scope);
    EXPECT_EQ(info.getType, c.getType);
    EXPECT_EQ(info.setType, c.setType);
  }
  EXPECT_EQ(infoOf(QX_ATTR_NAME, 0, 0).getSize, 32);
  EXPECT_EQ(infoOf(QX_ATTR_PICTURE_FILE, 0, 0).getSize, 128);
  EXPECT_EQ(infoOf(QX_ATTR_USER_VALUE_5, 0, 0).access, QXE_CAN_GET | QXE_CAN_SET);
  EXPECT_EQ(infoOf(QX_ATTR_USER_VALUE_4, 0, 0).scopes, 0);
}

// The sub number: pins need one that names a pin, the per-light ids a light
// 1..3; other ids take any.
TEST(AttrInfo, SubNamesAPinOrALight) {
  TexturePtr t = makeTexture();
  for (int16_t id = 0; id < QX_ATTR_COUNT; ++id) {
    for (int16_t scope : kScopes) {
      const QXE_AttrInfo info = infoOf(id, 0, scope);
      if (!(info.access & QXE_CAN_GET)) continue;
      SCOPED_TRACE(testing::Message() << "id " << id << " scope " << scope);
      unsigned char buffer[200];
      const auto gets = [&](int16_t sub) {
        return QX_GetAttr(t.get(), scope, sub, id, buffer) == -1;
      };
      switch (info.sub) {
      case QXE_SUB_PIN:
        EXPECT_TRUE(gets(0) && gets(2));
        EXPECT_FALSE(gets(-1) || gets(3));
        break;
      case QXE_SUB_LIGHT:
        EXPECT_TRUE(gets(1) && gets(2) && gets(3));
        EXPECT_FALSE(gets(0) || gets(4));
        break;
      default:
        EXPECT_TRUE(gets(0) && gets(-7) && gets(9));
        break;
      }
    }
  }
}

// ---- descriptions -----------------------------------------------------------------------

// The span of a menu's values as the parameter descriptions write them.
bool spanOf(const std::string &menu, double *lo, double *hi) {
  bool any = false;
  size_t at = 0;
  while (at <= menu.size()) {
    size_t end = menu.find(';', at);
    if (end == std::string::npos) end = menu.size();
    const std::string entry = menu.substr(at, end - at);
    const size_t colon = entry.rfind(':');
    double v;
    if (colon != std::string::npos) {
      const char *first = entry.data() + colon + 1, *last = entry.data() + entry.size();
      auto [ptr, ec] = std::from_chars(first, last, v);
      if (ec == std::errc() && ptr == last && !(entry.starts_with("(-:") && v == 999.0)) {
        *lo = any ? std::min(*lo, v) : v;
        *hi = any ? std::max(*hi, v) : v;
        any = true;
      }
    }
    at = end + 1;
  }
  return any;
}

struct Subject {
  int16_t scope, kind;
};

std::vector<Subject> everySubject() {
  std::vector<Subject> all{{QX_SCOPE_GLOBAL, 0}, {QX_SCOPE_LIGHTS, 0}};
  for (int16_t k = 0; k < QX_BUMP_KIND_COUNT; ++k) all.push_back({QX_SCOPE_BUMP, k});
  for (int16_t k = 0; k < QX_COLOR_KIND_COUNT; ++k) all.push_back({0, k});
  return all;
}

// Each description of the table belongs to one kind (the lighting's to the
// texture and the lights), lies in the kind's group, and gives its menu and
// that menu's span; every one but "Surface Shading" sets an attribute.
TEST(AttrInfo, DescriptionsAreThoseOfTheKindsGroup) {
  std::map<int32_t, std::string> claimed; // title id -> who claims it
  std::set<int32_t> groups;
  for (const Subject &s : everySubject()) {
    for (int16_t id = 0; id < QX_ATTR_COUNT; ++id) {
      const QXE_AttrInfo info = infoOf(id, s.kind, s.scope);
      if (info.group) groups.insert(info.group);
      if (!info.title) {
        EXPECT_EQ(info.menu, nullptr);
        continue;
      }
      SCOPED_TRACE(testing::Message() << "id " << id << " kind " << s.kind << " scope " << s.scope);
      EXPECT_GE(info.title, info.group);
      EXPECT_LT(info.title, info.group + 3 * info.groupSize);
      EXPECT_EQ((info.title - info.group) % 3, 0);
      ASSERT_NE(QXE_LoadString(info.title), nullptr);
      ASSERT_NE(info.menu, nullptr);
      EXPECT_STREQ(info.menu, QXE_LoadString(info.title + 2));
      double lo = 0, hi = 0;
      ASSERT_TRUE(spanOf(info.menu, &lo, &hi));
      EXPECT_EQ(info.hasRange, 1);
      EXPECT_EQ(info.minimum, lo);
      EXPECT_EQ(info.maximum, hi);
      const std::string who =
          std::to_string(s.scope < 0 && s.scope != QX_SCOPE_BUMP ? -2 : s.scope) + "/" +
          std::to_string(s.scope < -1 ? 0 : s.kind);
      auto [it, fresh] = claimed.emplace(info.title, who);
      if (!fresh) {
        EXPECT_EQ(it->second, who) << "title " << info.title << " claimed twice";
      }
    }
  }
  // 15 groups: the lighting, bump kinds 1..6, colour kinds 2..9.
  EXPECT_EQ(groups.size(), 15u);
  for (int32_t title = 28937; title <= 29093; title += 3) {
    if (title == 28943) {
      EXPECT_STREQ(QXE_LoadString(title), "Surface Shading");
      EXPECT_EQ(claimed.count(title), 0u);
    } else {
      EXPECT_EQ(claimed.count(title), 1u) << QXE_LoadString(title);
    }
  }
}

TEST(AttrInfo, DescriptionsOfSomeKinds) {
  struct Case {
    int16_t id, kind, scope;
    const char *title;
  };
  const Case cases[] = {
      {QX_ATTR_TURBULENCE, QX_COLOR_KIND_CLOUDS, 0, "Turbulence (Whispyness)"},
      {QX_ATTR_VARIANCE, QX_COLOR_KIND_WOOD, 0, "Variation in Grain"},
      {QX_ATTR_VARIATION, QX_COLOR_KIND_MARBLE, 0, "Marble Type"},
      {QX_ATTR_ROTATION_Z, QX_COLOR_KIND_AGATE, 0, "Rotation"},
      {QX_ATTR_CONTRAST, QX_COLOR_KIND_CHECKERS, 0, "Contrast"},
      {QX_ATTR_WASH_TYPE, QX_COLOR_KIND_GRADIENT_WASH, 0, "Wash Type & Direction"},
      {QX_ATTR_AMPLITUDE, QX_BUMP_KIND_DENTS, QX_SCOPE_BUMP, "Depth"},
      {QX_ATTR_PICTURE_MAPPING, QX_BUMP_KIND_BUMP_MAP, QX_SCOPE_BUMP, "Image Mapping"},
      {QX_ATTR_PHASE, QX_BUMP_KIND_RIPPLES, QX_SCOPE_BUMP, "Phase"},
      {QX_ATTR_BEVEL_WIDTH, 0, QX_SCOPE_GLOBAL, "Bevel Width"},
      {QX_ATTR_ROUGHNESS, 0, QX_SCOPE_LIGHTS, "Surface Roughness"},
  };
  for (const Case &c : cases) {
    const QXE_AttrInfo info = infoOf(c.id, c.kind, c.scope);
    ASSERT_NE(info.title, 0) << c.title;
    EXPECT_STREQ(QXE_LoadString(info.title), c.title);
  }
  // Undescribed: another kind's parameter, a kind without descriptions, an
  // angle not about z, an id refused at the scope.
  EXPECT_EQ(infoOf(QX_ATTR_CONTRAST, QX_COLOR_KIND_CLOUDS, 0).title, 0);
  EXPECT_EQ(infoOf(QX_ATTR_TURBULENCE, QX_COLOR_KIND_CELLULAR, 0).title, 0);
  EXPECT_EQ(infoOf(QX_ATTR_TURBULENCE, QX_COLOR_KIND_CELLULAR, 0).group, 0);
  EXPECT_EQ(infoOf(QX_ATTR_ROTATION_X, QX_COLOR_KIND_CLOUDS, 0).title, 0);
  EXPECT_EQ(infoOf(QX_ATTR_BEVEL_WIDTH, 0, QX_SCOPE_LIGHTS).title, 0);
  const QXE_AttrInfo rotation = infoOf(QX_ATTR_ROTATION_Z, QX_BUMP_KIND_RIPPLES, QX_SCOPE_BUMP);
  EXPECT_EQ(rotation.minimum, -180.0); // the menu's last entry, "180ø Righ", has no value
  EXPECT_EQ(rotation.maximum, 90.0);
}

// ---- named values -----------------------------------------------------------------------

TEST(AttrInfo, KindValuesAreTheNamesTheLookupsAnswer) {
  TexturePtr t(QX_AllocTexture());
  const QXE_AttrInfo colour = infoOf(QX_ATTR_COLOR_KIND, 0, 0);
  ASSERT_EQ(colour.valueCount, QX_COLOR_KIND_COUNT);
  for (int16_t k = 0; k < colour.valueCount; ++k) {
    EXPECT_EQ(colour.values[k].value, k);
    ASSERT_EQ(QX_SetAttr(t.get(), 0, 0, QX_ATTR_COLOR_KIND, &k), -1);
    EXPECT_STREQ(colour.values[k].name, QX_GetColorLayerName(t.get(), 0));
    EXPECT_NE(colour.values[k].label[0], '\0');
  }
  const QXE_AttrInfo bump = infoOf(QX_ATTR_BUMP_KIND, 0, QX_SCOPE_BUMP);
  ASSERT_EQ(bump.valueCount, QX_BUMP_KIND_COUNT);
  for (int16_t k = 0; k < bump.valueCount; ++k) {
    EXPECT_EQ(bump.values[k].value, k);
    ASSERT_EQ(QX_SetAttr(t.get(), QX_SCOPE_BUMP, 0, QX_ATTR_BUMP_KIND, &k), -1);
    EXPECT_STREQ(bump.values[k].name, QX_GetBumpLayerName(t.get()));
  }
  // Labels tell apart what names do not.
  EXPECT_STREQ(colour.values[QX_COLOR_KIND_SPHERICAL_RINGS].name, "Waves");
  EXPECT_STREQ(colour.values[QX_COLOR_KIND_SPHERICAL_RINGS].label, "Spherical Rings");
  EXPECT_STREQ(bump.values[QX_BUMP_KIND_CELLULAR].name, "Unused");
  EXPECT_STREQ(bump.values[QX_BUMP_KIND_CELLULAR].label, "Cellular Relief");
  EXPECT_EQ(colour.hasRange, 1);
  EXPECT_EQ(colour.maximum, QX_COLOR_KIND_COUNT - 1);
}

// Where a description's menu offers the choices of a 16-bit setting, its
// labels are the names of the values.
TEST(AttrInfo, ChoiceMenusNameTheValues) {
  struct Case {
    int16_t id, kind, scope;
  };
  for (const Case c : {Case{QX_ATTR_WASH_TYPE, QX_COLOR_KIND_GRADIENT_WASH, 0},
                       Case{QX_ATTR_VARIATION, QX_COLOR_KIND_MARBLE, 0},
                       Case{QX_ATTR_PICTURE_MAPPING, QX_BUMP_KIND_BUMP_MAP, QX_SCOPE_BUMP}}) {
    SCOPED_TRACE(c.id);
    const QXE_AttrInfo info = infoOf(c.id, c.kind, c.scope);
    ASSERT_NE(info.menu, nullptr);
    ASSERT_GT(info.valueCount, 0);
    std::string menu = info.menu;
    int entries = 0;
    for (size_t at = 0; at < menu.size(); ++entries) {
      size_t end = std::min(menu.find(';', at), menu.size());
      const std::string entry = menu.substr(at, end - at);
      const std::string label = entry.substr(0, entry.rfind(':'));
      const int value = std::stoi(entry.substr(entry.rfind(':') + 1));
      bool found = false;
      for (int16_t i = 0; i < info.valueCount; ++i)
        if (info.values[i].value == value) found = std::string(info.values[i].name) == label;
      EXPECT_TRUE(found) << entry;
      at = end + 1;
    }
    EXPECT_GE(info.valueCount, entries);
  }
  // The Picture Mapping Mode of the image map names the same choices.
  const QXE_AttrInfo image = infoOf(QX_ATTR_PICTURE_MAPPING, QX_COLOR_KIND_IMAGE_MAP, 0);
  ASSERT_EQ(image.valueCount, 3);
  EXPECT_STREQ(image.values[QX_MAPPING_CENTER].name, "Center Image on Grey");
  // Sub-modes have names of their own; elsewhere the setting has no named values.
  EXPECT_EQ(infoOf(QX_ATTR_WASH_TYPE, QX_COLOR_KIND_CELLULAR, 0).valueCount, 7);
  EXPECT_EQ(infoOf(QX_ATTR_PICTURE_MAPPING, QX_BUMP_KIND_CELLULAR, QX_SCOPE_BUMP).valueCount, 6);
  EXPECT_EQ(infoOf(QX_ATTR_WASH_TYPE, QX_COLOR_KIND_CLOUDS, 0).values, nullptr);
  EXPECT_EQ(infoOf(QX_ATTR_TURBULENCE, QX_COLOR_KIND_CLOUDS, 0).valueCount, 0);
  const QXE_AttrInfo states = infoOf(QX_ATTR_LIGHT_STATE, 0, QX_SCOPE_LIGHTS);
  ASSERT_EQ(states.valueCount, 2);
  EXPECT_STREQ(states.values[QX_LIGHT_ON].name, "on");
}

} // namespace
