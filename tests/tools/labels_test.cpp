// Labels: the library's texts decoded from code page 437 and spelled right,
// the labels naming the attributes and values they label, and colour kinds
// 15 to 26 written by names of their own that read back, while the names
// recipes gave them before still read.

#include "attr_catalog.h"
#include "labels.h"
#include "library_start.h"
#include "param_groups.h"
#include "recipe.h"
#include "text.h"
#include "value_names.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using qxtex::labelOf;
using qxtex::Where;

constexpr Where kPlaces[] = {Where::Layer, Where::Bump, Where::Global, Where::Lighting,
                             Where::Light};

// Every text of the library that people are shown: the attributes' names at
// every place, the titles, help lines and menu entries of the parameter
// descriptions, and the names and labels of named values.
std::vector<std::string> libraryTexts() {
  std::vector<std::string> texts;
  for (Where where : kPlaces)
    for (const qxtex::Attr &attr : qxtex::attrsAt(where)) texts.push_back(attr.name);
  for (const qxtex::ParamGroup &group : qxtex::paramGroups()) {
    for (const qxtex::Param &p : qxtex::paramsOf(group)) {
      texts.insert(texts.end(), {p.title, p.help});
      for (const qxtex::MenuEntry &entry : p.menu) texts.push_back(entry.label);
    }
  }
  for (int16_t id = 0; id < QX_ATTR_COUNT; ++id) {
    for (const qxtex::NamedValue &v : qxtex::valueNamesOf(id)) texts.push_back(v.name);
    for (int16_t scope : {int16_t{0}, int16_t{QX_SCOPE_BUMP}, int16_t{QX_SCOPE_LIGHTS}}) {
      QXE_AttrInfo info{};
      if (QXE_GetAttrInfo(id, 0, scope, &info) != 1) continue;
      for (int16_t i = 0; i < info.valueCount; ++i)
        texts.insert(texts.end(), {info.values[i].name, info.values[i].label});
    }
  }
  return texts;
}

// Whether word stands in text as a word or phrase of its own.
bool holdsWord(const std::string &text, const std::string &word) {
  auto inWord = [](char c) {
    return static_cast<unsigned char>(c) >= 0x80 || std::isalnum(static_cast<unsigned char>(c));
  };
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const size_t end = at + word.size();
    if ((at == 0 || !inWord(text[at - 1])) && (end == text.size() || !inWord(text[end])))
      return true;
  }
  return false;
}

TEST(Labels, CodePage437IsDecodedWhetherTheByteComesAsACharacterOrAsItself) {
  const struct {
    const char *text, *decoded;
  } cases[] = {
      {"180\xC3\xB8 Left", "180\xC2\xB0 Left"}, // U+00F8 stands for byte 0xF8, the degree sign
      {"180\xF8 Left", "180\xC2\xB0 Left"},     // the byte itself
      {"\xC2\x80", "\xC3\x87"},                 // 0x80: C with cedilla
      {"\xC2\x9E", "\xE2\x82\xA7"},             // 0x9E: peseta sign
      {"\xC2\xB0\xC3\x9B", "\xE2\x96\x91\xE2\x96\x88"}, // 0xB0 light shade, 0xDB full block
      {"\xC3\xA0\xC3\xA1", "\xCE\xB1\xC3\x9F"},         // 0xE0 alpha, 0xE1 sharp s
      {"\xC3\xBF", "\xC2\xA0"},                         // 0xFF: no-break space
      {"\xE2\x80\x94", "\xE2\x80\x94"},                 // a character beyond U+00FF stays as it is
      {"a\xC3", "a\xE2\x94\x9C"}, // a lead byte cut short is a byte of its own
      {"Plain text: 0=off 1=on", "Plain text: 0=off 1=on"},
  };
  for (const auto &c : cases) EXPECT_EQ(qxtex::fromCodePage437(c.text), c.decoded) << c.text;
}

TEST(Labels, EveryByteOfTheCodePageHasACharacterOfItsOwn) {
  std::set<std::string> characters;
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const std::string raw(1, static_cast<char>(byte));
    const std::string decoded = qxtex::fromCodePage437(raw);
    EXPECT_EQ(qxtex::fromCodePage437(qxtex::latin1ToUtf8(raw)), decoded) << byte;
    EXPECT_GE(static_cast<unsigned char>(decoded[0]), 0x80) << byte;
    EXPECT_TRUE(characters.insert(decoded).second) << byte;
  }
}

TEST(Labels, TheLibraryTextsReadInPlainWordsSpelledRight) {
  ASSERT_TRUE(libraryStarted());
  const struct {
    const char *stored, *label;
  } fixed[] = {
      {"Forground Color", "Foreground Color"},
      {"Forground Color (Alpha)", "Foreground Color (Alpha)"},
      {"Pin Transparancy (Left)", "Pin Transparency (Left)"},
      {"Tiling (0=off 1=on)", "Tiling"},
      {"State (0=off 1=on)", "On"},
      {"Turbulence (Whispyness)", "Turbulence (Wispiness)"},
      {"Variation in Whispyness", "Variation in Wispiness"},
      {"Controls the turbulence of the clouds, which makes them more whispy-looking.",
       "Controls the turbulence of the clouds, which makes them more wispy-looking."},
      {"Whispy Splotches", "Wispy Splotches"},
      {"4 x Biigger", "4 x Bigger"},
      {"This changes the sharpness of the specular hilight.",
       "This changes the sharpness of the specular highlight."},
      {"This changes where is their cycle the waves are.",
       "This changes where in their cycle the waves are."},
      {"This controls where in their cycle the ripple are.",
       "This controls where in their cycle the ripples are."},
      {"180\xC3\xB8 Righ", "180\xC2\xB0 Right"},
      {"90\xC3\xB8", "90\xC2\xB0"},
      // Words that only hold a mended one stay as they are.
      {"Bright", "Bright"},
      {"Righteous Whispyer", "Righteous Whispyer"},
      {"State (0=off 1=on) of light 2", "State (0=off 1=on) of light 2"},
  };
  for (const auto &c : fixed) EXPECT_EQ(labelOf(c.stored), c.label) << c.stored;

  // No label of the library's texts keeps a raw tail, a code page's
  // character taken for another or a word that the table mends.
  for (const std::string &text : libraryTexts()) {
    const std::string label = labelOf(text);
    EXPECT_EQ(label.find("=off"), std::string::npos) << text;
    EXPECT_EQ(label.find("\xC3\xB8"), std::string::npos) << text;
    for (const qxtex::LabelFix &fix : qxtex::labelFixes())
      EXPECT_TRUE(fix.whole || !holdsWord(label, fix.from)) << text << ": " << fix.from;
  }
}

TEST(Labels, EveryMendingMendsATextOfTheLibrary) {
  ASSERT_TRUE(libraryStarted());
  const std::vector<std::string> texts = libraryTexts();
  for (const qxtex::LabelFix &fix : qxtex::labelFixes()) {
    bool used = false;
    for (const std::string &text : texts) {
      const std::string decoded = qxtex::fromCodePage437(text);
      used = used || (fix.whole ? decoded == fix.from : holdsWord(decoded, fix.from));
    }
    EXPECT_TRUE(used) << fix.from;
  }
}

TEST(Labels, NameTheirAttributesBesideTheStoredNames) {
  ASSERT_TRUE(libraryStarted());
  const struct {
    Where where;
    const char *typed, *stored;
  } cases[] = {
      {Where::Layer, "Foreground Color", "Forground Color"},
      {Where::Layer, "foreground color (red)", "Forground Color (Red)"},
      {Where::Layer, "Forground Color", "Forground Color"},
      {Where::Layer, "Pin Transparency (Right)", "Pin Transparancy (Right)"},
      {Where::Layer, "pin transparancy (right)", "Pin Transparancy (Right)"},
      {Where::Bump, "Tiling", "Tiling (0=off 1=on)"},
      {Where::Light, "On", "State (0=off 1=on)"},
      {Where::Light, "State", "State (0=off 1=on)"},
  };
  for (const auto &c : cases) {
    const qxtex::Attr *attr = qxtex::findAttr(c.where, c.typed);
    ASSERT_NE(attr, nullptr) << c.typed;
    EXPECT_EQ(attr->name, c.stored) << c.typed;
  }
  EXPECT_EQ(qxtex::findAttr(Where::Bump, "Foreground Color"), nullptr);
  EXPECT_EQ(qxtex::placesWithName("Foreground Color"), std::vector<Where>{Where::Layer});
  // A label names its own attribute, never another one of the place.
  for (Where where : kPlaces)
    for (const qxtex::Attr &attr : qxtex::attrsAt(where))
      EXPECT_EQ(qxtex::findAttr(where, attr.label), &attr) << attr.label;
}

TEST(Labels, NameTheValuesTheyLabel) {
  ASSERT_TRUE(libraryStarted());
  EXPECT_EQ(qxtex::valueByName(QX_ATTR_VARIATION, "Wispy Splotches"), 2);
  EXPECT_EQ(qxtex::valueByName(QX_ATTR_VARIATION, "whispy splotches"), 2);
  EXPECT_EQ(qxtex::valueByName(QX_ATTR_VARIATION, "Wispy"), std::nullopt);
}

// The kind of layer 0 of the recipe {"layers": [{"kind": kind}]}, and what
// its recipe writes for it.
std::pair<int16_t, qxtex::Json> kindRoundTrip(const qxtex::Json &kind) {
  qxtex::Json recipe = {{"layers", qxtex::Json::array({{{"kind", kind}}})}};
  qxtex::TexturePtr texture = qxtex::recipeToTexture(recipe, "r.json");
  int16_t read = -1;
  QX_GetAttr(texture.get(), 0, 0, QX_ATTR_COLOR_KIND, &read);
  return {read, qxtex::textureToRecipe(texture.get(), true)["layers"][0]["kind"]};
}

TEST(ColorKinds, FromFifteenOnWrittenByOwnNamesThatReadBack) {
  ASSERT_TRUE(libraryStarted());
  for (const qxtex::NamedValue &kind : qxtex::colorKinds()) {
    const auto [byNumber, written] = kindRoundTrip(kind.value);
    EXPECT_EQ(byNumber, kind.value);
    if (const qxtex::ColorKindNaming *host = qxtex::hostColorKind(kind.value)) {
      EXPECT_EQ(kind.name, host->name);
      EXPECT_EQ(written, host->name) << kind.value;
      EXPECT_NE(std::string(host->description), "") << kind.value;
    }
    if (written.is_number()) continue; // a name that another kind bears first (14's "-")
    EXPECT_EQ(written, kind.name) << kind.value;
    EXPECT_EQ(kindRoundTrip(written).first, kind.value) << kind.name;
  }
  // Where the library's label tells a kind apart, the host's name is that label.
  QXE_AttrInfo info{};
  ASSERT_EQ(QXE_GetAttrInfo(QX_ATTR_COLOR_KIND, 0, 0, &info), 1);
  for (const qxtex::ColorKindNaming &host : qxtex::hostColorKinds()) {
    const std::string label = info.values[host.kind].label;
    EXPECT_TRUE(label == "Black" || label == host.name) << host.kind << ": " << label;
  }
}

TEST(ColorKinds, TheNamesRecipesGaveThemBeforeStillRead) {
  ASSERT_TRUE(libraryStarted());
  const struct {
    const char *name;
    int16_t kind;
  } old[] = {
      {"None", QX_COLOR_KIND_NONE}, // never written for kind 15, which shared it
      {"Waves", QX_COLOR_KIND_SPHERICAL_RINGS},
      {"Ripples", QX_COLOR_KIND_RIDGED_MULTIFRACTAL},
      {"Wrinkles", QX_COLOR_KIND_COSINE_LOBES},
      {"Bumps", QX_COLOR_KIND_POWERED_NOISE},
      {"dents", QX_COLOR_KIND_RANDOM_GRAIN},
      {"Bump Map", QX_COLOR_KIND_CELLULAR},
      {"Unused", 22}, // written for kind 22 alone, the first to bear it
  };
  for (const auto &c : old) {
    const auto [read, written] = kindRoundTrip(c.name);
    EXPECT_EQ(read, c.kind) << c.name;
    EXPECT_EQ(kindRoundTrip(written).first, c.kind) << c.name;
  }
  // The bump layer's kinds keep their names.
  EXPECT_EQ(qxtex::valueByName(QX_ATTR_BUMP_KIND, "Dents"), QX_BUMP_KIND_DENTS);
  EXPECT_EQ(qxtex::valueByName(QX_ATTR_BUMP_KIND, "Random Grain"), std::nullopt);
  // No name of the host's is one of the library's names for another kind.
  for (const qxtex::ColorKindNaming &host : qxtex::hostColorKinds())
    for (const qxtex::NamedValue &library : qxtex::libraryColorKinds())
      EXPECT_TRUE(!qxtex::sameName(host.name, library.name) || host.kind == library.value)
          << host.name;
}

} // namespace
