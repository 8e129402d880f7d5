/*
 * Finds presets by scanning the compiled-in table in order, and gets a description by parsing the
 * whole recipe text afresh on each call.
 */
#include "presets.h"

#include "recipe.h"
#include "text.h"

namespace qxtex {

const PresetFile *findPreset(std::string_view name) {
  for (std::size_t i = 0; i < kPresetFileCount; ++i)
    if (sameName(kPresetFiles[i].name, name)) return &kPresetFiles[i];
  return nullptr;
}

std::vector<std::string> presetNames() {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < kPresetFileCount; ++i) names.emplace_back(kPresetFiles[i].name);
  return names;
}

std::string presetDescription(const PresetFile &preset) {
  // A preset that does not parse throws from here, its message opening with "preset:NAME".
  Json recipe = parseRecipe(preset.text, std::string("preset:") + preset.name);
  auto it = recipe.find("description");
  return it != recipe.end() && it->is_string() ? it->get<std::string>() : "";
}

} // namespace qxtex
