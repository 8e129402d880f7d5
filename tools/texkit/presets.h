// The presets: recipe files from tools/qxtex/presets, compiled into the tool
// (presets_data.cpp is generated from them) and named "preset:NAME" on the
// command line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qxtex {

struct PresetFile {
  const char *name; // the file name without ".json"
  const char *text; // the recipe
};
extern const PresetFile kPresetFiles[];
extern const std::size_t kPresetFileCount;

const PresetFile *findPreset(std::string_view name);
std::vector<std::string> presetNames();
// The recipe's "description", or empty.
std::string presetDescription(const PresetFile &preset);

} // namespace qxtex
