// The host layer's tables and its variation planner: the paths of places
// read back as written, setting keys find their place, the map table agrees
// with the header's constants, and a plan names, draws and lists its
// variations the same way every time.

#include "drawing.h"
#include "errors.h"
#include "library_start.h"
#include "map_table.h"
#include "places.h"
#include "recipe.h"
#include "texture_io.h"
#include "variations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using qxtex::Place;
using qxtex::Where;

// Checks both directions on the same table. Layers count from 0 in a Place and in its path, but
// lights count from 1 in a Place and from 0 in the path: light 3 is written lights[2].
TEST(Places, PathsReadBackAsWritten) {
  const struct {
    Place place;
    const char *path;
  } cases[] = {
      {{Where::Layer, 0}, "layers[0]"},   {{Where::Layer, 12}, "layers[12]"},
      {{Where::Bump, 0}, "bump"},         {{Where::Global, 0}, "global"},
      {{Where::Lighting, 0}, "lighting"}, {{Where::Light, 1}, "lights[0]"},
      {{Where::Light, 3}, "lights[2]"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(qxtex::placePath(c.place), c.path);
    std::optional<Place> back = qxtex::parsePlacePath(c.path);
    // A failed parse gives an empty optional, so this has to stop the test before the next line
    // dereferences it.
    ASSERT_TRUE(back) << c.path;
    EXPECT_TRUE(*back == c.place) << c.path;
  }
  // Names are matched with their case, the whole text must be used up, and an index has to be
  // present, a number and within range. The light paths need their index too, so the bare plural
  // is refused.
  for (const char *bad :
       {"", "layers", "layers[]", "layers[x]", "layers[-1]", "layers[1", "Layers[0]", "layer[0]",
        "light", "lights", "bumps", "layers[99999]", "layers[0]x"})
    EXPECT_FALSE(qxtex::parsePlacePath(bad)) << bad;
}

// A key without a place in front belongs to the place passed as the second argument; of these
// cases only the bare Turbulence uses it. Otherwise the path before the dot decides and the rest
// is the attribute name, spaces and parentheses included.
TEST(Places, SettingKeysFindTheirPlace) {
  const Place layer0{Where::Layer, 0};
  const struct {
    const char *key;
    Place place;
    const char *name;
  } found[] = {
      {"Turbulence", layer0, "Turbulence"},
      {"bump.Scale", {Where::Bump, 0}, "Scale"},
      {"layers[2].Scale (X)", {Where::Layer, 2}, "Scale (X)"},
      {"lights[1].Diffuse", {Where::Light, 2}, "Diffuse"},
      {"lighting.Roughness", {Where::Lighting, 0}, "Roughness"},
  };
  for (const auto &c : found) {
    auto split = qxtex::splitSettingKey(c.key, layer0);
    ASSERT_TRUE(split) << c.key;
    EXPECT_TRUE(split->place == c.place) << c.key;
    EXPECT_EQ(split->name, c.name) << c.key;
  }
  // What reads as a place but is none is no attribute name either.
  for (const char *bad : {"shelf[0].Turbulence", "light.Diffuse", "layers[x].Scale"})
    EXPECT_FALSE(qxtex::splitSettingKey(bad, layer0)) << bad;
}

// Kind names ignore case and are singular. The plural used in paths, as in lights[0], is not a
// kind name.
TEST(Places, KindNames) {
  EXPECT_EQ(qxtex::whereOfName("LIGHT"), Where::Light);
  EXPECT_EQ(qxtex::whereOfName("lights"), std::nullopt);
  // Every kind must survive the trip to its name and back.
  for (Where w : {Where::Layer, Where::Bump, Where::Global, Where::Lighting, Where::Light})
    EXPECT_EQ(qxtex::whereOfName(qxtex::whereName(w)), w);
  EXPECT_EQ(qxtex::whereNames(), "layer, bump, global, lighting and light");
}

// The table is indexed by map number, so row m must describe map m. A map inserted in the header
// without its row in the same position fails here.
TEST(MapTable, AgreesWithTheHeader) {
  std::set<std::string> names;
  for (int m = 0; m < qxtex::kMapCount; ++m) {
    const qxtex::MapKind &kind = qxtex::mapKind(m);
    EXPECT_EQ(kind.map, m);
    // Numbers below QXE_MAP_COUNT are the library's own maps; any from there up to kMapCount must
    // not be reported as drawn by it.
    EXPECT_EQ(qxtex::drawnByLibrary(m), m < QXE_MAP_COUNT);
    EXPECT_EQ(qxtex::mapOfName(kind.name), m);
    // insert reports false for a name already in the set, so two maps sharing a name fail here.
    EXPECT_TRUE(names.insert(kind.name).second) << kind.name;
    // One character for each channel.
    EXPECT_EQ(std::string(kind.channelNames).size(), static_cast<size_t>(kind.channels));
  }
  EXPECT_EQ(qxtex::mapKind(QXE_MAP_LIT).name, std::string("lit"));
  // An unknown name gives -1, which is no valid index into the table.
  EXPECT_EQ(qxtex::mapOfName("shiny"), -1);
  // With false the list leaves out lit, the map that the list parser below refuses as well.
  EXPECT_EQ(qxtex::mapNames(false), "albedo, alpha, normal, height, roughness, metallic and ao");
  // The map's name goes in before the extension. Only a dot in the last part of the path starts
  // one: the dot in a.b does not count, so the path without an extension simply gets the suffix at
  // its end.
  EXPECT_EQ(qxtex::mapPath("out/a.b/pic.png", QXE_MAP_NORMAL), "out/a.b/pic-normal.png");
  EXPECT_EQ(qxtex::mapPath("out/a.b/pic", QXE_MAP_HEIGHT), "out/a.b/pic-height");
}

TEST(MapTable, ListsOfMaps) {
  // The maps come back in the order given, not in the order of the table.
  EXPECT_EQ(qxtex::parseMapList("height,albedo", "--maps"),
            (std::vector<int>{QXE_MAP_HEIGHT, QXE_MAP_ALBEDO}));
  // An empty text is an empty list, yet an empty name between two commas is an error.
  EXPECT_TRUE(qxtex::parseMapList("", "--maps").empty());
  const struct {
    const char *list, *error;
  } refused[] = {
      {"lit", "--maps: 'lit' is not a map; choose from albedo, alpha, normal, height"},
      {"normal,,height", "--maps: '' is not a map"},
      {"normal,normal", "--maps: normal is named twice"},
  };
  for (const auto &c : refused) {
    try {
      qxtex::parseMapList(c.list, "--maps");
      // Reached only when the parser accepted a list that it should refuse.
      ADD_FAILURE() << c.list;
    } catch (const qxtex::UsageError &e) {
      // rfind from position 0 can only match at the start, so the expected text may be just the
      // beginning of the message.
      EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
    }
  }
}

// Builds a new texture from a recipe held in memory. The library must have been started, which is
// why the tests call libraryStarted first. The "r" is the name that error messages begin with.
qxtex::TexturePtr marble() {
  return qxtex::recipeToTexture(
      qxtex::parseRecipe(R"({"layers": [{"kind": "Marble", "Turbulence": 0.5}]})", "r"), "r");
}

// A small plan with one extra map and two settings on layer 0: Turbulence from 0.1 to 0.9, and
// Translate, which stands for a group of axes. The input name is only text for the manifest. The
// first seed is 7, so variation n has seed 6 + n.
qxtex::VariationPlan planOf(int count) {
  qxtex::VariationPlan plan;
  plan.input = "r.json";
  plan.count = count;
  plan.firstSeed = 7;
  plan.width = plan.height = 8;
  plan.maps.maps = {QXE_MAP_NORMAL};
  qxtex::addSetting(plan.settings,
                    qxtex::parseVariedSetting("Turbulence=0.1..0.9", {Where::Layer, 0}, "r"));
  qxtex::addSetting(plan.settings,
                    qxtex::variedSetting("Translate", {Where::Layer, 0}, -1, 1, "r"));
  return plan;
}

TEST(Variations, NamesAndFiles) {
  ASSERT_TRUE(libraryStarted());
  qxtex::TexturePtr texture = marble();
  qxtex::VariationPlan plan = planOf(2);
  // Variations are numbered from 1. The number is padded to four digits and grows beyond them when
  // needed, as 12345 does below.
  qxtex::VariationFiles first = qxtex::variationFiles(plan, 1);
  EXPECT_EQ(first.name, "variation-0001");
  EXPECT_EQ(first.texture, "variation-0001.nxo");
  EXPECT_EQ(first.picture, "variation-0001.png");
  EXPECT_EQ(first.maps, std::vector<std::string>{"variation-0001-normal.png"});
  EXPECT_EQ(qxtex::variationFiles(plan, 12345).name, "variation-12345");
  // The manifest comes first, then for each variation its texture, its picture and its maps.
  EXPECT_EQ(qxtex::planFiles(plan),
            (std::vector<std::string>{"manifest.json", "variation-0001.nxo", "variation-0001.png",
                                      "variation-0001-normal.png", "variation-0002.nxo",
                                      "variation-0002.png", "variation-0002-normal.png"}));
}

TEST(Variations, DrawnFromTheSeedAloneAndBaseUnchanged) {
  ASSERT_TRUE(libraryStarted());
  qxtex::TexturePtr texture = marble();
  // The texture's block serves as its fingerprint: equal blocks mean that nothing in the texture
  // changed.
  const std::string before = qxtex::textureBlock(texture.get(), "r");
  qxtex::VariationPlan plan = planOf(3);
  // a and b repeat number 2 and must agree in block and settings, so a draw may not depend on how
  // many were made before it. c has another number, hence another seed, and must differ.
  qxtex::Variation a = qxtex::makeVariation(plan, texture.get(), 2, "r");
  qxtex::Variation b = qxtex::makeVariation(plan, texture.get(), 2, "r");
  qxtex::Variation c = qxtex::makeVariation(plan, texture.get(), 3, "r");
  EXPECT_EQ(qxtex::textureBlock(texture.get(), "r"), before);
  // First seed 7 plus 2 - 1.
  EXPECT_EQ(a.seed, 8u);
  EXPECT_EQ(qxtex::textureBlock(a.texture.get(), "r"), qxtex::textureBlock(b.texture.get(), "r"));
  EXPECT_NE(qxtex::textureBlock(a.texture.get(), "r"), qxtex::textureBlock(c.texture.get(), "r"));
  EXPECT_EQ(a.settings, b.settings);
  const double turbulence = a.settings["Turbulence"].get<double>();
  EXPECT_GE(turbulence, 0.1);
  EXPECT_LE(turbulence, 0.9);
  ASSERT_TRUE(a.settings["Translate"].is_array()); // an axis group: each axis drawn apart
  EXPECT_EQ(a.settings["Translate"].size(), 3u);
  const qxtex::Json entry = qxtex::manifestEntry(plan, a);
  EXPECT_EQ(entry["maps"]["normal"], "variation-0002-normal.png");
}

// While all settings share one place, the manifest gives that place once and the names stay bare.
// The light setting added below brings in a second place: "place" disappears and each name carries
// its path.
TEST(Variations, ManifestNamesOnePlaceOnceAndSeveralByPath) {
  ASSERT_TRUE(libraryStarted());
  qxtex::TexturePtr texture = marble();
  qxtex::VariationPlan plan = planOf(1);
  // The text is parsed again, so the checks depend on its content and not on its layout.
  qxtex::Json one = qxtex::Json::parse(qxtex::manifestText(plan, qxtex::Json::array()));
  EXPECT_EQ(one["inputs"]["input"], "r.json");
  EXPECT_EQ(one["inputs"]["place"], "layers[0]");
  EXPECT_EQ(one["inputs"]["set"][0]["name"], "Turbulence");
  qxtex::addSetting(plan.settings, qxtex::variedSetting("Diffuse", {Where::Light, 1}, 0, 1, "r"));
  qxtex::Json several = qxtex::Json::parse(qxtex::manifestText(plan, qxtex::Json::array()));
  EXPECT_FALSE(several["inputs"].contains("place"));
  EXPECT_EQ(several["inputs"]["set"][0]["name"], "layers[0].Turbulence");
  // Entry 2 is the added setting, after Turbulence and Translate: settings keep the order in which
  // they were added.
  EXPECT_EQ(several["inputs"]["set"][2]["name"], "lights[0].Diffuse");
  // The variation's own settings use the same long names as the manifest once there are several
  // places.
  qxtex::Variation v = qxtex::makeVariation(plan, texture.get(), 1, "r");
  EXPECT_TRUE(v.settings.contains("lights[0].Diffuse"));
}

TEST(Variations, RefusedPlansAndSettings) {
  ASSERT_TRUE(libraryStarted());
  qxtex::TexturePtr texture = marble();
  // Returns the message of the refusal, or an empty string if nothing was thrown. No expected
  // message is empty, so a missing refusal shows up as a failed comparison.
  auto refusal = [](auto &&work) -> std::string {
    try {
      work();
    } catch (const qxtex::ToolError &e) {
      return e.what();
    }
    return "";
  };
  const Place layer0{Where::Layer, 0};
  qxtex::VariationPlan plan = planOf(1);
  // The refusals run while this table is being built, and the loop below only compares texts. The
  // message for "kind" gives the attribute's full name, not the key that was typed.
  const struct {
    const char *what;
    std::string error, want;
  } cases[] = {
      {"no count", refusal([&] {
         // Works on a copy, so the broken value doesn't leak into the cases that follow.
         qxtex::VariationPlan p = plan;
         p.count = 0;
         qxtex::checkPlan(p);
       }),
       "--count: must be from 1 to 1000000"},
      {"seeds overflow", refusal([&] {
         qxtex::VariationPlan p = plan;
         p.count = 2;
         // The first seed still fits, but the second would be one above the largest 64-bit number.
         p.firstSeed = UINT64_MAX;
         qxtex::checkPlan(p);
       }),
       "--seed: the seeds of the variations go beyond 18446744073709551615"},
      {"maps in a BMP", refusal([&] {
         qxtex::VariationPlan p = plan;
         // planOf asks for a normal map, which is what makes BMP unacceptable here.
         p.format = qxtex::PictureFormat::Bmp;
         qxtex::checkPlan(p);
       }),
       "a BMP picture holds only the lit colour; write maps and alpha as PNG"},
      {"drawn twice", refusal([&] {
         // The plan already varies the whole Translate group, so one of its axes would be drawn
         // twice.
         qxtex::addSetting(plan.settings, qxtex::variedSetting("Translate (Y)", layer0, 0, 1, "r"));
       }),
       "r: layer 0: Translate (Y): 'Translate (Y)' is drawn by an earlier --set"},
      {"a whole number with a fraction",
       refusal([&] { qxtex::variedSetting("kind", layer0, 1.5, 3, "r"); }),
       "r: layer 0: kind: 'Color Shader Type' holds whole numbers of 16 bits; give whole ends"},
      {"an empty range", refusal([&] { qxtex::variedSetting("Turbulence", layer0, 1, 0, "r"); }),
       "r: layer 0: Turbulence: the range '1..0' is empty: LOW is above HIGH"},
      {"a colour", refusal([&] { qxtex::variedSetting("Forground Color", layer0, 0, 1, "r"); }),
       "r: layer 0: Forground Color: 'Forground Color' holds a colour; vary draws numbers"},
  };
  for (const auto &c : cases) EXPECT_EQ(c.error, c.want) << c.what;
  // The same attribute at another place is another setting.
  EXPECT_NO_THROW(qxtex::addSetting(
      plan.settings, qxtex::variedSetting("Turbulence", {Where::Bump, 0}, 0, 1, "r")));
}

TEST(Drawing, HooksFollowTheStagesAndStopTheDrawing) {
  ASSERT_TRUE(libraryStarted());
  qxtex::TexturePtr texture = marble();
  qxtex::RenderRequest request;
  request.width = 16;
  request.height = 24;
  request.threads = 2;
  // Records each progress call in order; the checks below read the sequence of stages from it.
  std::vector<std::pair<qxtex::DrawStage, long>> seen;
  qxtex::DrawHooks hooks;
  // Both stages count in rows of the picture, so the total is its height, 24, throughout.
  hooks.progress = [&](qxtex::DrawStage stage, long done, long total) {
    EXPECT_EQ(total, 24);
    seen.emplace_back(stage, done);
  };
  long rows = 0;
  qxtex::renderTexture(
      texture.get(), request, hooks, [&](const unsigned char *) { ++rows; }, "r");
  EXPECT_EQ(rows, 24);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), std::make_pair(qxtex::DrawStage::Writing, 24L));
  const auto firstWriting = std::find_if(
      seen.begin(), seen.end(), [](const auto &s) { return s.first == qxtex::DrawStage::Writing; });
  // Some drawing must be reported before any writing; this also makes the step back on the next
  // line valid.
  ASSERT_NE(firstWriting, seen.begin());
  // With the request as it stands, all 24 rows are drawn before the first is written.
  EXPECT_EQ(*(firstWriting - 1), std::make_pair(qxtex::DrawStage::Drawing, 24L));
  EXPECT_TRUE(std::all_of(firstWriting, seen.end(),
                          [](const auto &s) { return s.first == qxtex::DrawStage::Writing; }));

  // A stop asked for while drawing or while writing (each row asks), or
  // after the first strips (each strip asks).
  for (int strips : {0, 5}) {
    // With strips of 5 rows the 24 rows make five strips, the last of 4. Without strips, 3 stops
    // during the drawing, and 30 lies beyond the 24 drawn rows, so it stops during the writing.
    for (long stopAt : strips ? std::vector<long>{0, 2} : std::vector<long>{3, 30}) {
      long asked = 0;
      rows = 0;
      qxtex::DrawHooks stopping;
      // Says no stopAt times and yes from then on: with 0 the very first question already stops
      // the drawing.
      stopping.stop = [&] { return ++asked > stopAt; };
      request.stripRows = static_cast<int16_t>(strips);
      EXPECT_THROW(
          qxtex::renderTexture(
              texture.get(), request, stopping, [&](const unsigned char *) { ++rows; }, "r"),
          qxtex::Stopped)
          << strips << " " << stopAt;
      // A stopped drawing must not have handed over the whole picture.
      EXPECT_LT(rows, 24);
      // The texture was cleaned up: it draws again.
      EXPECT_FALSE(QX_IsRenderPrepared(texture.get()));
    }
  }
}

} // namespace
