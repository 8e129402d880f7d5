// qxtex presets: the built-in presets, by name, with what each one shows.

#include "commands.h"
#include "output_file.h"
#include "presets.h"

#include <memory>
#include <sstream>

namespace qxtex {

// Adds the presets subcommand, which lists the built-in presets, either names alone or names with
// descriptions in an aligned column.
void addPresetsCommand(CLI::App &app) {
  auto namesOnly = std::make_shared<bool>(false);
  CLI::App *cmd = app.add_subcommand("presets", "List the built-in presets (preset:NAME)");
  cmd->add_flag("--names", *namesOnly, "only the names, one a line");
  cmd->callback([namesOnly] {
    std::ostringstream out;
    size_t width = 0;
    for (const std::string &name : presetNames()) width = std::max(width, name.size());
    for (std::size_t i = 0; i < kPresetFileCount; ++i) {
      std::string name = kPresetFiles[i].name;
      if (*namesOnly) {
        out << name << "\n";
        continue;
      }
      // Descriptions start two columns after the longest name: with a width of 10, a name of 4
      // gets 8 spaces. presetNames() must cover the names in kPresetFiles, since the unsigned
      // subtraction would wrap for a name longer than width + 2.
      out << name << std::string(width + 2 - name.size(), ' ') << presetDescription(kPresetFiles[i])
          << "\n";
    }
    writeOutput("-", out.str());
  });
}

} // namespace qxtex
