// A recipe's "channels" (channel_sources.h): a channel's texture drawn as
// the grey of its lit picture in place of the worked-out value, kept through
// copies, seeds and recipes written back, taken from the recipe's folder
// only, and refused cleanly when given wrong.

#include "../library_start.h"
#include "bmp_writer.h"
#include "channel_sources.h"
#include "drawing.h"
#include "errors.h"
#include "handles.h"
#include "map_table.h"
#include "pbr_maps.h"
#include "presets.h"
#include "recipe.h"
#include "seeds.h"
#include "texture_io.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qxtex {
namespace {

// Draws small textures from recipes and compares one material map, byte for byte, with the grey of
// the channel's own texture drawn by itself. mainRecipe builds the recipe under test and drawMap
// takes a single map from its drawing, while channelAlone and greyAlone reach the expected samples
// by a separate route, so the two sides share no channel code. Each test asks libraryStarted
// first, since the library's start is shared by the whole process. ChannelFolder adds a temporary
// directory for the cases where recipes name files.
constexpr int kW = 64, kH = 48;

// The pins run from black to white so that the grey varies across the picture. There is no seed
// key: the seed has to come from outside, which is what lets the tests tell the main recipe's seed
// from the channel's.
const char *kChannel = R"({"layers": [{"kind": "Agate", "Magnification": 3,
  "pins": [{"at": 0, "color": "#000000"}, {"at": 1, "color": "#ffffff"}]}]})";

// The default seed 7 is the 7 that the tests later pass to channelAlone. A null channels value
// leaves the key out altogether instead of writing a null, so the lighting's Roughness of 0.3 is
// what shows.
Json mainRecipe(const Json &channels, uint64_t seed = 7) {
  Json recipe =
      parseRecipe(R"({"layers": [{"kind": "Clouds"}], "lighting": {"Roughness": 0.3}})", "main");
  recipe["seed"] = seed;
  if (!channels.is_null()) recipe["channels"] = channels;
  return recipe;
}

// The map's 8-bit samples drawn with the texture's maps.
std::vector<unsigned char> drawMap(QX_Texture *texture, int map) {
  std::vector<unsigned char> out(kW * kH);
  PixMapPtr pixmap(QX_AllocPixMap(kW, kH));
  // The 1, 2 and empty braces are the same as those greyAlone gives to drawWhole. The two drawings
  // have to agree in them, because their samples are compared for equality.
  drawWholeMaps(texture, pixmap.get(), kW, kH, 1, 2, {}, "test", PictureCheck::Quiet,
                {{map, out.data(), QXE_SAMPLES_UINT8, 0}});
  return out;
}

// The Rec. 709 luma of the lit picture of a texture drawn alone, as 8-bit
// samples.
std::vector<unsigned char> greyAlone(QX_Texture *texture) {
  PixMapPtr pixmap(QX_AllocPixMap(kW, kH));
  drawWhole(texture, pixmap.get(), 1, 2, {}, "alone");
  std::vector<unsigned char> grey;
  forEachRow(pixmap.get(), kH, [&](const unsigned char *bgr) {
    for (int x = 0; x < kW; ++x) {
      // The row is in BGR order, so the red weight goes with index 3 * x + 2. A pure red pixel
      // gives 0.2126, which becomes 54.2 and then the sample 54.
      const double y =
          (0.2126 * bgr[3 * x + 2] + 0.7152 * bgr[3 * x + 1] + 0.0722 * bgr[3 * x]) / 255.0;
      // Adding 0.5 before floor rounds to the nearest sample. The value passes through float
      // first; near a half, leaving that step out could tip the sample to its neighbour and break
      // the exact comparison.
      grey.push_back(static_cast<unsigned char>(std::floor(static_cast<float>(y) * 255 + 0.5)));
    }
  });
  return grey;
}

std::vector<unsigned char> channelAlone(const std::string &recipe, uint64_t seed) {
  // The seed goes in as an argument and not as a key of the recipe, so the same text can be drawn
  // with several seeds.
  TexturePtr alone = recipeToTexture(parseRecipe(recipe, "alone"), "alone", nullptr, seed);
  return greyAlone(alone.get());
}

// False for a map of one value, and for an empty one too, since front() is read only inside the
// loop. It keeps a test from passing on two equally blank pictures.
bool varies(const std::vector<unsigned char> &map) {
  for (unsigned char v : map)
    if (v != map.front()) return true;
  return false;
}

TEST(PbrChannels, RoughnessChannelIsTheGreyOfItsTextureDrawnAlone) {
  ASSERT_TRUE(libraryStarted());
  TexturePtr texture =
      recipeToTexture(mainRecipe({{"roughness", parseRecipe(kChannel, "c")}}), "main");
  const std::vector<unsigned char> rough = drawMap(texture.get(), kMapRoughness);
  EXPECT_TRUE(varies(rough));
  // The main texture's seed, in place of the channel's own.
  EXPECT_EQ(rough, channelAlone(kChannel, 7));
  // Shows that the seed changes this channel at all; without it the equality above could hold for
  // whatever seed was used.
  EXPECT_NE(rough, channelAlone(kChannel, 0));
  // The other channels keep their worked-out values.
  for (unsigned char v : drawMap(texture.get(), kMapMetallic)) ASSERT_EQ(v, 0);
}

TEST(PbrChannels, WithoutChannelsTheConstantIsDrawn) {
  ASSERT_TRUE(libraryStarted());
  TexturePtr texture = recipeToTexture(mainRecipe(Json()), "main");
  // For 0.3 the exponent is 3.33, so the roughness is sqrt(sqrt(2 / 5.33)) = 0.7825, and 0.7825 *
  // 255 + 0.5 floors to 200.
  const auto expected = static_cast<unsigned char>(std::floor(pbrRoughness(0.3) * 255 + 0.5));
  for (unsigned char v : drawMap(texture.get(), kMapRoughness)) ASSERT_EQ(v, expected);
  EXPECT_TRUE(channelsJson(texture.get()).is_null());
  // A texture without channels writes no key, not even an empty object.
  EXPECT_FALSE(textureToRecipe(texture.get()).contains("channels"));
}

TEST(PbrChannels, AoAndMetallicChannelsReplaceTheirMaps) {
  ASSERT_TRUE(libraryStarted());
  TexturePtr texture =
      recipeToTexture(mainRecipe({{"ao", "preset:checkers"}, {"metallic", "preset:agate"}}), "m");
  // The expected maps come from the presets' own texts, drawn with the main recipe's seed. Both
  // names must be existing presets, as their text is read directly.
  const PresetFile *checkers = findPreset("checkers");
  const PresetFile *agate = findPreset("agate");
  EXPECT_EQ(drawMap(texture.get(), kMapAo), channelAlone(checkers->text, 7));
  EXPECT_EQ(drawMap(texture.get(), kMapMetallic), channelAlone(agate->text, 7));
  // ao from a channel needs no height.
  HostMaps host(texture.get(), kW, kH, {kMapAo}, "test");
  EXPECT_FALSE(host.needsHeight());
}

TEST(PbrChannels, RecipeWrittenBackKeepsItsChannels) {
  ASSERT_TRUE(libraryStarted());
  const Json channels = {{"roughness", parseRecipe(kChannel, "c")}, {"ao", "preset:checkers"}};
  TexturePtr texture = recipeToTexture(mainRecipe(channels), "main");
  const Json written = textureToRecipe(texture.get());
  ASSERT_TRUE(written.contains("channels"));
  // Compares the whole object: the inline recipe comes back as an object and the preset as its
  // name, not expanded into its layers.
  EXPECT_EQ(written["channels"], channels);
  // The recipe written back has its seed in the Translates: read again with
  // seed 0 it draws the same main texture, and its channel takes seed 0.
  TexturePtr again = recipeToTexture(written, "again");
  EXPECT_EQ(drawMap(again.get(), kMapRoughness), channelAlone(kChannel, 0));
}

TEST(PbrChannels, CopiesAndSeedsCarryTheChannels) {
  ASSERT_TRUE(libraryStarted());
  TexturePtr texture =
      recipeToTexture(mainRecipe({{"roughness", parseRecipe(kChannel, "c")}}, 0), "main");
  TexturePtr copy = copyTexture(texture.get(), "copy");
  // Two seeds in a row, and the same two in the same order for the texture drawn alone below. The
  // test so asks only that the channel is seeded along with its texture, whatever a second seed
  // does to the first.
  ASSERT_EQ(applySeed(copy.get(), 11), QX_OK);
  ASSERT_EQ(applySeed(copy.get(), 12), QX_OK);
  TexturePtr alone = recipeToTexture(parseRecipe(kChannel, "alone"), "alone", nullptr, 11);
  ASSERT_EQ(applySeed(alone.get(), 12), QX_OK);
  EXPECT_EQ(drawMap(copy.get(), kMapRoughness), greyAlone(alone.get()));
  // The original keeps its own (unseeded) channel.
  EXPECT_EQ(drawMap(texture.get(), kMapRoughness), channelAlone(kChannel, 0));
  // A freed texture's entry goes with it.
  QX_Texture *raw = copy.get();
  copy.reset();
  EXPECT_FALSE(hasChannelSource(raw, kMapRoughness));
}

TEST(PbrChannels, TexturesWithChannelsDrawOnSeveralThreadsAtOnce) {
  ASSERT_TRUE(libraryStarted());
  std::vector<TexturePtr> textures;
  for (uint64_t seed : {1, 2, 3, 4})
    textures.push_back(
        recipeToTexture(mainRecipe({{"roughness", parseRecipe(kChannel, "c")}}, seed), "main"));
  // Sized before the threads start, so that each writes to an element of its own and nothing is
  // reallocated under them.
  std::vector<std::vector<unsigned char>> together(textures.size());
  std::vector<std::thread> threads;
  // The index is captured by value because the loop moves on while the threads run. Entry i holds
  // seed i + 1, which the final comparison relies on.
  for (size_t i = 0; i < textures.size(); ++i)
    threads.emplace_back([&, i] { together[i] = drawMap(textures[i].get(), kMapRoughness); });
  for (std::thread &t : threads) t.join();
  for (size_t i = 0; i < textures.size(); ++i)
    EXPECT_EQ(together[i], channelAlone(kChannel, i + 1)) << i;
}

// A folder of files for recipes that name their channels by file.
class ChannelFolder : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/qx-channels.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::create_directory(dir_ + "/inner");
  }
  // remove_all deletes a symbolic link itself and does not follow it, so the link one test makes
  // to a system file leaves that file alone.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The temporary stream closes at the end of the statement, so the file is complete on return. A
  // directory within name must already exist, as inner does.
  void write(const std::string &name, const std::string &text) const {
    std::ofstream(dir_ + "/" + name) << text;
  }
  std::string dir_;
};

TEST_F(ChannelFolder, ChannelFilesComeFromTheRecipesFolder) {
  ASSERT_TRUE(libraryStarted());
  write("inner/rough.json", kChannel);
  write("main.json", mainRecipe({{"roughness", "inner/rough.json"}}).dump());
  std::vector<Doubt> doubts;
  // The file name in the recipe is resolved against the folder of main.json, not against the
  // working directory.
  TexturePtr texture = loadInput(dir_ + "/main.json", doubts);
  EXPECT_EQ(drawMap(texture.get(), kMapRoughness), channelAlone(kChannel, 7));
  // Written back, the channel is named as the recipe named it.
  EXPECT_EQ(textureToRecipe(texture.get())["channels"]["roughness"], "inner/rough.json");
  // A stored texture file serves as well as a recipe.
  TexturePtr alone = recipeToTexture(parseRecipe(kChannel, "alone"), "alone");
  // Stored without a seed, so the 7 expected of it below comes from the main recipe alone.
  saveOutput(alone.get(), dir_ + "/rough.nxo", Format::Nxo);
  write("stored.json", mainRecipe({{"roughness", "rough.nxo"}}).dump());
  TexturePtr stored = loadInput(dir_ + "/stored.json", doubts);
  EXPECT_EQ(drawMap(stored.get(), kMapRoughness), channelAlone(kChannel, 7));
}

TEST_F(ChannelFolder, FilesOutsideTheFolderAreRefused) {
  ASSERT_TRUE(libraryStarted());
  write("rough.json", kChannel);
  // The link's name lies inside the folder and only its target lies outside, so a check of the
  // name's text would let it through.
  ASSERT_EQ(symlink("/etc/hostname", (dir_ + "/inner/out.json").c_str()), 0);
  write("inner/escape.json", mainRecipe({{"roughness", "out.json"}}).dump());
  write("inner/missing.json", mainRecipe({{"roughness", "none.json"}}).dump());
  // A channel's recipe may not have channels itself; n2.json shows that even an empty object
  // counts.
  write("inner/nested.json", R"({"channels": {"roughness": "n2.json"}})");
  write("inner/n2.json", R"({"channels": {}})");
  for (const char *name : {"escape", "missing", "nested"}) {
    std::vector<Doubt> doubts;
    try {
      loadInput(dir_ + "/inner/" + name + ".json", doubts);
      // Records the failure and goes on, so the remaining names are still tried.
      ADD_FAILURE() << name << " was read";
    } catch (const ToolError &e) {
      EXPECT_NE(std::string(e.what()).find("channels.roughness"), std::string::npos) << e.what();
    }
  }
  // The pictures of a channel's texture: inside the folder they draw, one
  // reached by ".." draws as a missing one does.
  for (const std::string name : {"white.bmp", "inner/white.bmp"}) {
    FILE *out = std::fopen((dir_ + "/" + name).c_str(), "wb");
    ASSERT_NE(out, nullptr);
    BmpWriter bmp(out, 8, 8, name);
    // One row of 8 white pixels at 3 bytes each.
    const std::vector<unsigned char> row(24, 255);
    for (int y = 0; y < 8; ++y) bmp.writeRow(row.data());
    bmp.finish();
    std::fclose(out);
  }
  const auto pictureMap = [&](const std::string &picture) {
    Json channel = parseRecipe(R"({"layers": [{"kind": "Image Map"}]})", "p");
    channel["layers"][0]["Picture File"] = picture;
    write("inner/picture.json", mainRecipe({{"roughness", channel}}).dump());
    std::vector<Doubt> doubts;
    TexturePtr texture = loadInput(dir_ + "/inner/picture.json", doubts);
    return drawMap(texture.get(), kMapRoughness);
  };
  const std::vector<unsigned char> inside = pictureMap("white.bmp");
  // Proves that a picture within the folder is really drawn. Otherwise the equalities below would
  // also hold if no picture were ever read.
  EXPECT_NE(inside, pictureMap("none.bmp"));
  // This file does exist one level up, so drawing like a missing picture means that it was
  // refused, not that it was absent.
  EXPECT_EQ(pictureMap("../white.bmp"), pictureMap("none.bmp"));
  EXPECT_EQ(pictureMap(dir_ + "/white.bmp"), pictureMap("none.bmp"));
}

TEST(PbrChannels, BadChannelsAreCleanErrorsNamingTheKey) {
  ASSERT_TRUE(libraryStarted());
  struct Case {
    // The second text is what the message must contain: plain "channels" when the whole value has
    // the wrong type, otherwise the unknown key or the path of the channel at fault.
    const char *channels, *names;
  } cases[] = {
      {R"([])", "channels"},
      {R"("preset:checkers")", "channels"},
      {R"({"roughnes": "preset:checkers"})", "'roughnes'"},
      {R"({"roughness": 0.5})", "channels.roughness"},
      {R"({"metallic": null})", "channels.metallic"},
      {R"({"roughness": ""})", "channels.roughness"},
      {R"({"roughness": "../up.json"})", "channels.roughness"},
      {R"({"roughness": "/etc/hostname"})", "channels.roughness"},
      {R"({"ao": "preset:no-such-preset"})", "channels.ao"},
      {R"({"roughness": {"channels": {"ao": "preset:checkers"}}})", "channels.roughness"},
      {R"({"roughness": {"layers": [{"kind": "No Such Kind"}]}})", "channels.roughness"},
      {R"({"roughness": {"Tiling": "x"}})", "channels.roughness"},
  };
  for (const Case &c : cases) {
    // parseRecipe serves here as a plain JSON parser, for arrays and strings too. A bare null
    // cannot be a case, since mainRecipe would drop the key.
    Json recipe = mainRecipe(parseRecipe(c.channels, "case"));
    try {
      recipeToTexture(recipe, "main");
      ADD_FAILURE() << c.channels << " was taken";
    } catch (const ToolError &e) {
      EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos)
          << c.channels << ": " << e.what();
    }
  }
}

} // namespace
} // namespace qxtex
