// A recipe of the command-line tool, as `qxtex new` reads it: the JSON is
// parsed and applied to a new texture, or refused with a ToolError (any other
// exception ends the run as a crash). A texture made is checked for doubtful
// values, and its recipe (what `qxtex info --json` prints) must read back, to
// a texture whose recipe is the same text: the recipe writer writes every
// setting as the attribute interface answers it and the reader sets it
// through the same interface, so a second trip changes nothing. (A first trip
// may: a recipe can name a setting the interface stores changed, such as a
// Magnification below its least value, or a Brilliance whose 1 - value
// rounds.)

#include "fuzz_target.h"

#include "attr_catalog.h"
#include "errors.h"
#include "recipe.h"
#include "value_checks.h"
#include "value_names.h"

#include <string>

using namespace qxfuzz;

namespace {

// The tool's tables of attributes and names are built once, from scratch
// textures, before any input is measured.
void buildCatalogue() {
  static const bool built = [] {
    for (qxtex::Where where : {qxtex::Where::Layer, qxtex::Where::Bump, qxtex::Where::Global,
                               qxtex::Where::Lighting, qxtex::Where::Light})
      qxtex::attrsAt(where);
    qxtex::valueNamesOf(QX_ATTR_COLOR_KIND);
    qxtex::valueNamesOf(QX_ATTR_BUMP_KIND);
    qxtex::valueNamesOf(QX_ATTR_WASH_TYPE);
    return true;
  }();
  (void)built;
}

// A recipe asks for a colour layer with three bytes ("{},"), and a layer with
// its colour map takes some 1.1 KB of the pool.
constexpr int64_t kPoolPerRecipeByte = 2 * 1100 / 3;

// The recipe text of a texture, as `qxtex info --json` prints it.
std::string recipeOf(QX_Texture *texture) {
  return qxtex::recipeText(qxtex::textureToRecipe(texture));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  startLibrary();
  buildCatalogue();
  MemoryBalance balance(size, kPoolPerRecipeByte);
  const std::string text(reinterpret_cast<const char *>(data), size);
  std::string first;
  try {
    std::vector<qxtex::Doubt> doubts;
    qxtex::TexturePtr texture =
        qxtex::recipeToTexture(qxtex::parseRecipe(text, "recipe"), "recipe", &doubts);
    for (const qxtex::Doubt &doubt : qxtex::doubtfulValues(texture.get()))
      QXF_CHECK(!doubt.place.empty() && !doubt.what.empty(), "a doubt names its place");
    first = recipeOf(texture.get());
  } catch (const qxtex::ToolError &) {
    return 0; // refused: a clean failure
  }
  std::string second;
  try {
    qxtex::TexturePtr again =
        qxtex::recipeToTexture(qxtex::parseRecipe(first, "written"), "written");
    second = recipeOf(again.get());
  } catch (const qxtex::ToolError &e) {
    std::fprintf(stderr, "%s\nrecipe written:\n%s", e.what(), first.c_str());
    fail("the recipe of a texture made from a recipe reads back", __FILE__, __LINE__);
  }
  if (second != first) {
    std::fprintf(stderr, "recipe written:\n%s\nwritten again:\n%s", first.c_str(), second.c_str());
    fail("a recipe read back is written as the same text", __FILE__, __LINE__);
  }
  return 0;
}
