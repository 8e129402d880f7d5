// The one reader of JSON texts that come from outside (recipes, the
// editor's requests): strict where JSON readers are lenient, so that what a
// recipe file refuses a request refuses too.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

namespace qxtex {

using Json = nlohmann::ordered_json;

// Recipes nest a few levels (a pin's colour list is the sixth); anything far
// deeper is refused while reading, so that no later step recurses without
// bound.
constexpr size_t kMaxJsonDepth = 32;

// The JSON of text. Refused with a ToolError naming origin and the path of
// the fault ("layers[0].Turbulence"): a syntax error ("not a valid KIND:
// ..."), a key given twice in one object, a number beyond the range of a
// double, lists and objects nested deeper than kMaxJsonDepth.
Json parseJson(const std::string &text, const std::string &origin, const char *kind = "JSON");

} // namespace qxtex
