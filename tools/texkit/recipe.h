// Recipes: a texture written as JSON, by the names the library gives its
// attributes. docs/recipe.md describes the format.
#pragma once

#include "handles.h"
#include "json_text.h"
#include "value_checks.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qxtex {

// The recipe of a texture: every setting that differs from what a new texture
// and a new layer have (with full, every setting), so that recipeToTexture of it
// gives back a texture with the same settings.
Json textureToRecipe(QX_Texture *texture, bool full = false);

// A new texture made from a recipe; errors name origin and the place in the
// recipe. What the recipe asks for that a texture made through the library
// cannot be given (an empty list of layers) is done as far as it can be and
// added to doubts, when given. The recipe's "seed" (seeds.h) is applied once
// every setting is made; a seed given here is applied in its place.
TexturePtr recipeToTexture(const Json &recipe, const std::string &origin,
                           std::vector<Doubt> *doubts = nullptr,
                           std::optional<uint64_t> seed = std::nullopt);

// The JSON of a recipe text (parseJson); a syntax error names origin, the
// line and the column.
Json parseRecipe(const std::string &text, const std::string &origin);
// A recipe as text: two-space indents and a final newline.
std::string recipeText(const Json &recipe);

} // namespace qxtex
