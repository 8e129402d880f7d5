// The parameter-description string table as a host reads it through QXE_LoadString.
#include "qx32100.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Both ends belong to the range: 29135 - 28937 + 1 gives 199 entries.
constexpr int32_t kFirstId = 28937;
constexpr int32_t kLastId = 29135;
// Up to here the ids come in threes, 28937 + 3k for a title, then its help and its menu. (29095 -
// 28937 + 1) / 3 makes 53 triples; the 40 ids after them stand outside this pattern.
constexpr int32_t kLastTripleId = 29095; // menu of the last parameter triple

// Building a std::string from a null pointer is undefined, so a missing entry becomes a visible
// marker that fails the comparison instead of crashing the test.
std::string text(int32_t id) {
  const char *s = QXE_LoadString(id);
  return s ? std::string(s) : std::string("<NULL>");
}

// Strict UTF-8 decoding (no overlong forms, surrogates or code points past U+10FFFF).
// Answers false on any malformed sequence.
bool decodeUtf8(std::string_view s, std::u32string &out) {
  out.clear();
  for (std::size_t i = 0; i < s.size();) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    int extra;
    char32_t cp, min;
    // The lead byte fixes how many continuation bytes follow and leaves its payload bits in cp,
    // while min is the smallest code point that needs that length. A stray continuation byte such
    // as 0x80 matches no branch and is refused.
    if (b0 < 0x80)
      extra = 0, cp = b0, min = 0;
    else if ((b0 & 0xE0) == 0xC0)
      extra = 1, cp = b0 & 0x1F, min = 0x80;
    else if ((b0 & 0xF0) == 0xE0)
      extra = 2, cp = b0 & 0x0F, min = 0x800;
    else if ((b0 & 0xF8) == 0xF0)
      extra = 3, cp = b0 & 0x07, min = 0x10000;
    else
      return false;
    // i + extra is the index of the last byte needed. A lone C3 gives 0 + 1 >= 1 and is refused
    // before s[i + k] could read past the view.
    if (i + extra >= s.size()) return false; // sequence cut off by the end
    for (int k = 1; k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: C3 B8 starts with cp = 3 and becomes (3 << 6) | 0x38
      // = 0xF8.
      cp = (cp << 6) | (b & 0x3F);
    }
    // C0 B8 decodes to 0x38, below the minimum of 0x80 for two bytes, and ED A0 80 decodes to
    // 0xD800, the first surrogate; both pass the bit patterns above and are caught only here.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out.push_back(cp);
    i += extra + 1;
  }
  return true;
}

std::size_t utf16Length(const std::u32string &s) {
  std::size_t n = 0;
  for (char32_t c : s) n += c > 0xFFFF ? 2 : 1;
  return n;
}

std::vector<std::string> split(const std::string &s, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = s.find(sep, start)) != std::string::npos; start = at + 1)
    parts.push_back(s.substr(start, at - start));
  parts.push_back(s.substr(start));
  return parts;
}

// A menu value: a decimal number written with a point, optionally negative.
bool isMenuValue(const std::string &v) {
  // A leading minus moves the first digit position to 1. In "-45.0" the point is at 3 with digits
  // on both sides; "-.5" fails because dot equals i, "5." because nothing follows, and a second
  // point fails the digit check.
  std::size_t i = (!v.empty() && v[0] == '-') ? 1 : 0;
  const std::size_t dot = v.find('.');
  if (dot == std::string::npos || dot == i || dot + 1 == v.size()) return false;
  for (std::size_t k = i; k < v.size(); ++k)
    if (k != dot && (v[k] < '0' || v[k] > '9')) return false;
  return true;
}

struct MenuEntry {
  std::string label, value;
  bool operator==(const MenuEntry &) const = default;
};

std::vector<MenuEntry> menuEntries(int32_t id) {
  std::vector<MenuEntry> entries;
  // Only the first colon divides an entry, so "(-:999.0" becomes "(-" and "999.0". An entry
  // without a colon keeps an empty value, which isMenuValue refuses.
  for (const std::string &e : split(text(id), ';')) {
    const std::size_t colon = e.find(':');
    if (colon == std::string::npos)
      entries.push_back({e, ""});
    else
      entries.push_back({e.substr(0, colon), e.substr(colon + 1)});
  }
  return entries;
}

TEST(ParamStrings, EveryIdOfTheRangeHasTextAndNoOtherIdHas) {
  for (int32_t id = kFirstId; id <= kLastId; ++id) {
    const char *s = QXE_LoadString(id);
    ASSERT_NE(s, nullptr) << "id " << id;
    EXPECT_NE(s[0], '\0') << "id " << id;
  }
  // Includes ids whose low 16 bits fall inside the range.
  for (int32_t id : {INT32_MIN, -kFirstId, -1, 0, 1, kFirstId - 1, kLastId + 1, 65535, 65536,
                     kFirstId + 65536, kLastId - 65536, INT32_MAX})
    EXPECT_EQ(QXE_LoadString(id), nullptr) << "id " << id;
  // The same id answers the same constant text every time.
  EXPECT_EQ(QXE_LoadString(28954), QXE_LoadString(28954));
}

TEST(ParamStrings, EveryEntryIsUtf8OfAsciiAndLatinSmallOWithStroke) {
  std::u32string decoded;
  for (int32_t id = kFirstId; id <= kLastId; ++id) {
    ASSERT_TRUE(decodeUtf8(text(id), decoded)) << "id " << id;
    for (char32_t c : decoded)
      EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c == 0x00F8)
          << "id " << id << " has U+" << std::hex << static_cast<uint32_t>(c);
  }
}

TEST(ParamStrings, DecoderRejectsMalformedUtf8) {
  std::u32string decoded;
  // In order: an impossible lead byte, a sequence cut short, a wrong continuation byte, an
  // overlong form, a surrogate and a continuation byte without a lead.
  for (std::string_view bad : {"\xF8", "\xC3", "\xC3(", "\xC0\xB8", "\xED\xA0\x80", "a\x80"})
    EXPECT_FALSE(decodeUtf8(bad, decoded)) << bad;
  ASSERT_TRUE(decodeUtf8("9\xC3\xB8", decoded));
  EXPECT_EQ(decoded, U"9\u00F8");
}

// Entry 28966 has 34 code points, each one UTF-16 unit, although its four U+00F8 take two bytes
// each and make it 38 bytes long in UTF-8. Counting bytes would therefore give other numbers.
TEST(ParamStrings, LengthsInUtf16Units) {
  const struct {
    int32_t id;
    std::size_t length;
  } cases[] = {
      {28954, 162}, // the magnification menu with "Biigger"
      {28972, 120}, // the truncated rotation menu
      {28939, 70},  {28957, 127}, {28966, 34}, {29023, 199}, {29050, 55},
      {28938, 70},  {29021, 21},  {29096, 7},  {29135, 8},
  };
  std::u32string decoded;
  for (const auto &c : cases) {
    ASSERT_TRUE(decodeUtf8(text(c.id), decoded)) << "id " << c.id;
    EXPECT_EQ(utf16Length(decoded), c.length) << "id " << c.id;
  }
}

TEST(ParamStrings, ExactTexts) {
  const struct {
    int32_t id;
    const char *text;
  } cases[] = {
      {28937, "Ambient Lighting"},
      {28941, "This changes the sharpness of the specular hilight."},
      {28954, "Normal:1.0;(-:999.0;2 x Smaller:0.5;4 x Smaller:0.25;8 x Smaller:0.125;"
              "16 x Smaller:0.0625;(-:999.0;2 x Bigger:2.0;4 x Biigger:4.0;8 x Bigger:8.0;"
              "16 x Bigger:16.0"},
      {28957, "180\u00F8 Left:-180.0;90\u00F8 Left:-90.0;45\u00F8 Left:-45.0;(-:999.0;"
              "No Rotation:0.0;(-:999.0;45\u00F8 Right:45.0;90\u00F8 Right:90.0;"
              "180\u00F8 Right:180.0"},
      {28965, "This changes where is their cycle the waves are."},
      {28966, "0\u00F8:0.0;90\u00F8:0.25;180\u00F8:0.5;270\u00F8:0.75"},
      {28972, "180\u00F8 Left:-180.0;90\u00F8 Left:-90.0;45\u00F8 Left:-45.0;(-:999.0;"
              "No Rotation:0.0;(-:999.0;45\u00F8 Right:45.0;90\u00F8 Right:90.0;180\u00F8 Righ"},
      {28980, "This controls where in their cycle the ripple are."},
      {29021, "Wash Type & Direction"},
      {29050, "Sharp Bands:0.0;Cloudy Streaks:1.0;Whispy Splotches:2.0"},
      {29069, "Contrast"},
      {29070, "This controls the variation in checker color. 'Most' uses only 2 colors."},
      {29093, "Rotation"},
      {29092, "Normal:1.0;(-:999.0;2 x Smaller:0.5;4 x Smaller:0.25;8 x Smaller:0.125;"
              "16 x Smaller:0.0625;(-:999.0;2 x Bigger:2.0;4 x Bigger:4.0;8 x Bigger:8.0;"
              "16 x Bigger:16.0"},
      {29096, "General"},
      {29097, "User Defined"},
      {29098, "Jan"},
      {29109, "Dec"},
      {29110, "January"},
      {29121, "December"},
      {29122, "Fri"},
      {29128, "Thu"},
      {29129, "Friday"},
      {29135, "Thursday"},
  };
  for (const auto &c : cases) EXPECT_EQ(text(c.id), c.text) << "id " << c.id;
}

// Every byte of the table in id order: FNV-1a (64 bits) over each entry's UTF-8 bytes and its
// terminating zero. Any changed character anywhere in the table changes this value.
TEST(ParamStrings, WholeTableChecksum) {
  uint64_t h = 0xcbf29ce484222325u;
  for (int32_t id = kFirstId; id <= kLastId; ++id) {
    const char *s = QXE_LoadString(id);
    ASSERT_NE(s, nullptr);
    // The body runs before the test for zero, so the terminator is hashed as well; without it,
    // moving a character from the end of one entry to the start of the next would go unnoticed.
    do {
      h ^= static_cast<unsigned char>(*s);
      h *= 0x100000001b3u;
    } while (*s++ != '\0');
  }
  EXPECT_EQ(h, 0x4e3079ba0554cfa5u);
}

TEST(ParamStrings, TriplesAreTitleHelpAndMenu) {
  std::set<std::string> menus;
  for (int32_t title = kFirstId; title <= kLastTripleId; title += 3) {
    const std::string t = text(title), help = text(title + 1);
    EXPECT_EQ(t.find_first_of(";:"), std::string::npos) << "title " << title;
    EXPECT_EQ(help.back(), '.') << "help " << title + 1;
    const int32_t menu = title + 2;
    menus.insert(text(menu));
    const std::vector<MenuEntry> entries = menuEntries(menu);
    ASSERT_GE(entries.size(), 3u) << "menu " << menu;
    EXPECT_NE(entries.front().label, "(-") << "menu " << menu;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const MenuEntry &e = entries[i];
      // This menu stops in the middle of its last label, before the colon, so menuEntries gives
      // that entry an empty value which the general checks below would refuse.
      if (menu == 28972 && i + 1 == entries.size()) {
        EXPECT_EQ(e, (MenuEntry{"180\u00F8 Righ", ""})); // the entry without a value
        continue;
      }
      EXPECT_FALSE(e.label.empty()) << "menu " << menu << " entry " << i;
      EXPECT_TRUE(isMenuValue(e.value)) << "menu " << menu << " entry " << i << ": " << e.value;
      if (e.label == "(-") {
        EXPECT_EQ(e.value, "999.0") << "menu " << menu;
      }
    }
  }
  // Many of the 53 menus share one text, and the set keeps each text once.
  EXPECT_EQ(menus.size(), 19u);
  // The truncated rotation menu is the full one cut short.
  EXPECT_EQ(text(28957).rfind(text(28972), 0), 0u);
}

TEST(ParamStrings, MenusThatGiveTheLibrarysOwnValues) {
  const std::vector<MenuEntry> marble = {
      {"Sharp Bands", "0.0"}, {"Cloudy Streaks", "1.0"}, {"Whispy Splotches", "2.0"}};
  EXPECT_EQ(text(29048), "Marble Type");
  EXPECT_EQ(menuEntries(29050), marble);

  const std::vector<MenuEntry> mapping = {
      {"Stretch Image", "0.0"}, {"Center Image on Grey", "1.0"}, {"Tile Image", "2.0"}};
  EXPECT_EQ(text(29015), "Image Mapping");
  EXPECT_EQ(menuEntries(29017), mapping);

  const std::vector<MenuEntry> wash = menuEntries(29023);
  ASSERT_EQ(wash.size(), 14u);
  // In this menu the value is the entry's position, so reordering or dropping an entry fails here:
  // the last must be "13.0".
  for (std::size_t i = 0; i < wash.size(); ++i)
    EXPECT_EQ(wash[i].value, std::to_string(i) + ".0") << wash[i].label;
  EXPECT_EQ(wash.front().label, "Right");
  EXPECT_EQ(wash.back().label, "Lower-Right Radial");
}

} // namespace
