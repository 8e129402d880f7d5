// Reading recipes at their edges: what the reader refuses and how it names the
// place, the settings a recipe may name only once, the doubtful values the
// tool warns about, and recipes of such textures reading back.

#include "errors.h"
#include "library_start.h"
#include "presets.h"
#include "recipe.h"
#include "value_checks.h"
#include "warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qxtex::Doubt;

// The error a recipe text gives, or "" when it makes a texture.
std::string errorOf(const std::string &text) {
  // Parsing and building share one try block, so a refusal at either step gives its message here.
  // Only ToolError is caught: an exception of another type leaves the function and fails the test
  // instead of passing for a refusal.
  try {
    qxtex::recipeToTexture(qxtex::parseRecipe(text, "r.json"), "r.json");
  } catch (const qxtex::ToolError &e) {
    return e.what();
  }
  return "";
}

// All the opening brackets come first, then as many closing ones, so nested(3) is "[[[]]]": the
// innermost list is empty and the text is depth lists deep.
std::string nested(int depth) {
  return std::string(static_cast<size_t>(depth), '[') +
         std::string(static_cast<size_t>(depth), ']');
}

// One recipe that must be refused. The field what becomes part of the test's name, so it has to be
// unique within the suite and made of letters, digits and underscores. The error is the whole
// message, compared exactly, with the file name r.json that errorOf passes in.
struct Refusal {
  const char *what;
  std::string recipe, error;
};

class RefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusalTest, NamesThePlace) {
  // ASSERT, not EXPECT: a recipe that parses goes on to recipeToTexture inside errorOf, so the
  // case ends here if the library did not start.
  ASSERT_TRUE(libraryStarted());
  EXPECT_EQ(errorOf(GetParam().recipe), GetParam().error);
}

// A std::string rather than a literal, so that the cases can join it to literals with +.
const std::string kBeyond = " is beyond the range of a double (about 1.8e308 either way)";

// A key spelled the same twice in one object gives "the key is given twice"; two different keys
// for one setting give "is set already, by" with the key that came first. The place in front is
// the later key as the recipe spells it, hence layers[0].turbulence in small letters beside the
// setting's own name 'Turbulence'. A long number is cut in the message: 1 and 400 zeros shows as
// 1, 36 zeros and "...". A line break within a key shows as a backslash and n, which keeps the
// message on one line.
INSTANTIATE_TEST_SUITE_P(
    Recipes, RefusalTest,
    ::testing::Values(
        Refusal{"large", R"j({"layers": [{"Turbulence": 1e999}]})j",
                "r.json: layers[0].Turbulence: the number 1e999" + kBeyond},
        Refusal{"negative", R"j({"layers": [{}, {"Turbulence": -1e400}]})j",
                "r.json: layers[1].Turbulence: the number -1e400" + kBeyond},
        Refusal{"in_a_list", R"j({"layers": [{"Rotation": [0, 2e308, 0]}]})j",
                "r.json: layers[0].Rotation[1]: the number 2e308" + kBeyond},
        Refusal{"whole", "{\"Bevel Width\": 1" + std::string(400, '0') + "}",
                "r.json: Bevel Width: the number 1" + std::string(36, '0') + "..." + kBeyond},
        Refusal{"at_the_top", "{\"lights\": [{}], \"x\": 1e400}",
                "r.json: x: the number 1e400" + kBeyond},
        Refusal{"key_twice", R"j({"layers": [{"Turbulence": 0.1, "Turbulence": 0.2}]})j",
                "r.json: layers[0].Turbulence: the key is given twice; a key may appear once in "
                "an object"},
        Refusal{"key_twice_at_the_top", R"j({"layers": [], "bump": {}, "layers": []})j",
                "r.json: layers: the key is given twice; a key may appear once in an object"},
        Refusal{"key_on_two_lines", R"j({"a\nb": 1, "a\nb": 2})j",
                "r.json: a\\nb: the key is given twice; a key may appear once in an object"},
        Refusal{"pin_key_twice", R"j({"layers": [{"pins": [{"at": 0, "at": 0}]}]})j",
                "r.json: layers[0].pins[0].at: the key is given twice; a key may appear once in "
                "an object"},
        Refusal{"name_in_two_cases", R"j({"layers": [{"Turbulence": 0.1, "turbulence": 0.2}]})j",
                "r.json: layers[0].turbulence: 'Turbulence' is set already, by 'Turbulence'"},
        Refusal{"kind_by_two_names", R"j({"layers": [{"kind": 2, "Color Shader Type": 3}]})j",
                "r.json: layers[0].Color Shader Type: 'Color Shader Type' is set already, by "
                "'kind'"},
        Refusal{"name_by_two_names", R"j({"bump": {"name": "a", "Layer Name": "b"}})j",
                "r.json: bump.Layer Name: 'Layer Name' is set already, by 'name'"},
        Refusal{"geometry_by_two_names", R"j({"geometry": 1, "Geometry Type": 2})j",
                "r.json: Geometry Type: 'Geometry Type' is set already, by 'geometry'"},
        Refusal{"axis_and_its_group", R"j({"layers": [{"Scale": [1, 2, 3], "Scale (Y)": 2}]})j",
                "r.json: layers[0].Scale (Y): 'Scale (Y)' is set already, by 'Scale'"},
        Refusal{"state_by_short_name", R"j({"lights": [{"State": 1, "State (0=off 1=on)": 0}]})j",
                "r.json: lights[0].State (0=off 1=on): 'State (0=off 1=on)' is set already, by "
                "'State'"},
        Refusal{"too_deep", "{\"layers\": [{\"Turbulence\": " + nested(40) + "}]}",
                "r.json: layers[0].Turbulence" +
                    [] {
                      // The place is that of the first list past the limit. The recipe object, the
                      // layers list and the layer object are levels 1 to 3, and the value of
                      // Turbulence is level 4. Each [0] goes one deeper, so 29 of them reach level
                      // 33. The 40 lists of the recipe go well beyond that.
                      std::string steps;
                      for (int i = 0; i < 29; ++i) steps += "[0]";
                      return steps;
                    }() +
                    ": lists and objects nest more than 32 deep"},
        Refusal{"syntax", R"j({"layers": [{"kind": "Marble",}]})j",
                "r.json: not a valid recipe: parse error at line 1, column 31: syntax error while "
                "parsing object key - unexpected '}'; expected string literal"}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(RecipeReader, NestsUpToTheLimit) {
  // 32 levels: the recipe object and 31 lists.
  EXPECT_NO_THROW(qxtex::parseRecipe("{\"x\": " + nested(31) + "}", "r.json"));
  // One list more makes 33 levels. Only parseRecipe runs in this test, so the limit has to be
  // enforced while reading the text, before any texture is built.
  EXPECT_THROW(qxtex::parseRecipe("{\"x\": " + nested(32) + "}", "r.json"), qxtex::ToolError);
}

TEST(RecipeReader, KeepsTheOrderOfKeysAndSameKeysInOtherObjects) {
  qxtex::Json j =
      qxtex::parseRecipe(R"j({"b": {"x": 1}, "a": [{"x": 2}, {"x": 3}], "c": -0.0})j", "r.json");
  EXPECT_EQ(j.dump(), R"j({"b":{"x":1},"a":[{"x":2},{"x":3}],"c":-0.0})j");
}

// ---- doubtful values ----------------------------------------------------------

std::vector<std::string> doubtsOf(const std::string &recipe) {
  // Doubts come from two places: those recipeToTexture notes while reading, then those
  // doubtfulValues finds in the finished texture. An empty layers list shows why both are needed:
  // the texture has its default layer by then, so only the reading can tell.
  std::vector<Doubt> doubts;
  qxtex::TexturePtr texture =
      qxtex::recipeToTexture(qxtex::parseRecipe(recipe, "r.json"), "r.json", &doubts);
  for (Doubt &d : qxtex::doubtfulValues(texture.get())) doubts.push_back(d);
  std::vector<std::string> lines;
  for (const Doubt &d : doubts) lines.push_back(d.place + ": " + d.what);
  return lines;
}

// A recipe that must build in spite of its values, with every line doubtsOf should return for it.
// An empty list means that nothing is doubted.
struct DoubtCase {
  const char *what;
  const char *recipe;
  std::vector<std::string> doubts;
};

class DoubtTest : public ::testing::TestWithParam<DoubtCase> {};

// The lists are compared whole, so a missing doubt, an extra one or a different order fails the
// case.
TEST_P(DoubtTest, NamesThePlaceAndTheRange) {
  ASSERT_TRUE(libraryStarted());
  EXPECT_EQ(doubtsOf(GetParam().recipe), GetParam().doubts);
}

using Lines = std::vector<std::string>;

// The case "none" sits on the limits: kinds 0 and 26, bump kind 11, view mode 2, and layer 1 of
// two. Components outside the range are gathered into one line for each colour, and a single
// component such as "Background Color (Red)" is reported under the whole colour's name. Gradient
// entries are reported as pins, so the second is pins[1]. With no layers given, the default layer
// still counts, which makes 0 the last valid view layer.
INSTANTIATE_TEST_SUITE_P(
    Recipes, DoubtTest,
    ::testing::Values(
        DoubtCase{"none",
                  R"j({"layers": [{"kind": 26}, {"kind": 0}], "bump": {"kind": 11},
                  "view": {"mode": 2, "layer": 1}})j",
                  {}},
        DoubtCase{
            "colour_kind", R"j({"layers": [{}, {"kind": 99}, {"kind": 27}, {"kind": -1}]})j",
            Lines{"layers[1].kind: colour kind 99 is not one of the library's kinds (0..26)",
                  "layers[2].kind: colour kind 27 is not one of the library's kinds (0..26)",
                  "layers[3].kind: colour kind -1 is not one of the library's kinds (0..26)"}},
        DoubtCase{"bump_kind", R"j({"bump": {"kind": 40}})j",
                  Lines{"bump.kind: bump kind 40 is not one of the library's kinds (0..11)"}},
        DoubtCase{"colours",
                  R"j({"layers": [{"Forground Color": [0, 1, 1.5, "nan"],
                                  "Background Color (Red)": -0.25}],
                      "lights": [{}, {"Color": [1, 1, 1, 2]}]})j",
                  Lines{"layers[0].Forground Color: colour components blue 1.5 and alpha nan are "
                        "outside 0..1",
                        "layers[0].Background Color: colour component red -0.25 is outside 0..1",
                        "lights[1].Color: colour component alpha 2 is outside 0..1"}},
        DoubtCase{"pins",
                  R"j({"layers": [{"pins": [{"at": 0, "color": [2, 0, 0]},
                                           {"at": 0.5, "left": "#fff", "right": [0, 0, 0, -1]},
                                           {"at": 0.7, "color": [0, 0, 0, 1]},
                                           {"at": 1, "color": [0, 3, 0]}]}]})j",
                  Lines{"layers[0].pins[0].color: colour component red 2 is outside 0..1",
                        "layers[0].pins[1].right: colour component alpha -1 is outside 0..1",
                        "layers[0].pins[3].color: colour component green 3 is outside 0..1"}},
        DoubtCase{"gradient", R"j({"layers": [{"gradient": ["#000", [1, 1, 4]]}]})j",
                  Lines{"layers[0].pins[1].color: colour component blue 4 is outside 0..1"}},
        DoubtCase{"view", R"j({"view": {"mode": 3, "layer": 2}, "layers": [{}, {}]})j",
                  Lines{"view.mode: view mode 3 is not one of 0..2",
                        "view.layer: layer 2 is beyond the layers (0..1, or negative for none)"}},
        DoubtCase{"view_layer_of_one", R"j({"view": {"layer": 1, "mode": -1}})j",
                  Lines{"view.mode: view mode -1 is not one of 0..2",
                        "view.layer: layer 1 is beyond the layers (0, or negative for none)"}},
        DoubtCase{"no_layers", R"j({"layers": [], "view": {"layer": -7}})j",
                  Lines{"layers: no layers; the texture keeps its one default layer (a texture "
                        "made through the library has at least one)"}}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(DoubtfulValues, NoneInThePresets) {
  ASSERT_TRUE(libraryStarted());
  for (const std::string &name : qxtex::presetNames()) {
    std::vector<Doubt> doubts;
    // The pointer is used unchecked below: the test relies on findPreset knowing each name that
    // presetNames lists.
    const qxtex::PresetFile *preset = qxtex::findPreset(name);
    qxtex::TexturePtr texture =
        qxtex::recipeToTexture(qxtex::parseRecipe(preset->text, name), name, &doubts);
    EXPECT_TRUE(doubts.empty()) << name;
    EXPECT_TRUE(qxtex::doubtfulValues(texture.get()).empty()) << name;
  }
}

// What info --json writes of a texture with doubtful values reads back to the
// same texture, whose recipe is the same text.
TEST(DoubtfulValues, RecipesOfThemReadBack) {
  ASSERT_TRUE(libraryStarted());
  const char *recipe = R"j({"view": {"mode": 9, "layer": 7},
    "layers": [{"kind": 99, "Forground Color": [1.5, 0, -1, "nan"],
                "pins": [{"at": 0, "color": [2, 0, 0]}, {"at": 1, "color": "#fff"}]}],
    "bump": {"kind": 40}, "lights": [{"Color": [1, 1, 1.25]}]})j";
  // No list of doubts is passed, and the texture is built all the same: doubtful values do not
  // stop a recipe.
  qxtex::TexturePtr first = qxtex::recipeToTexture(qxtex::parseRecipe(recipe, "r"), "r");
  std::string text = qxtex::recipeText(qxtex::textureToRecipe(first.get()));
  qxtex::TexturePtr second = qxtex::recipeToTexture(qxtex::parseRecipe(text, "w"), "w");
  // Texts are compared rather than values because one alpha is NaN, which never equals itself as a
  // number but has a text that can match.
  EXPECT_EQ(qxtex::recipeText(qxtex::textureToRecipe(second.get())), text);
  auto places = [](QX_Texture *texture) {
    std::vector<std::string> out;
    for (const Doubt &d : qxtex::doubtfulValues(texture)) out.push_back(d.place);
    return out;
  };
  // Checked on the first texture by name, so that the comparison after it cannot pass with two
  // empty lists.
  EXPECT_EQ(places(first.get()),
            Lines({"view.mode", "view.layer", "layers[0].kind", "layers[0].Forground Color",
                   "layers[0].pins[0].color", "bump.kind", "lights[0].Color"}));
  EXPECT_EQ(places(second.get()), places(first.get()));
}

// With strict set, warn must throw a ToolError: its message is the file, the warning's text and a
// note naming the option.
TEST(Warnings, StrictMakesAWarningAnError) {
  qxtex::SharedOptions strict;
  strict.strict = true;
  try {
    qxtex::warn(strict, "r.json",
                "layers[0].kind: colour kind 99 is not one of the library's "
                "kinds (0..26)");
    // Reached only if warn returns. FAIL records the failure and leaves the test, so the handler
    // below does not take it for the expected error.
    FAIL() << "no error";
  } catch (const qxtex::ToolError &e) {
    // what() returns a C string, so STREQ is needed to compare the characters and not the
    // pointers.
    EXPECT_STREQ(e.what(), "r.json: layers[0].kind: colour kind 99 is not one of the library's "
                           "kinds (0..26) (refused by --strict)");
  }
}

} // namespace
