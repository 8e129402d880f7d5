// qxtex new RECIPE -o OUT.nxo: makes a texture file from a recipe or preset.

#include "commands.h"
#include "output_file.h"
#include "texture_io.h"
#include "warnings.h"

#include <memory>

namespace qxtex {

// Adds the new subcommand, which loads a recipe or preset and saves it as a texture in the chosen
// format.
void addNewCommand(CLI::App &app) {
  struct Options {
    std::string recipe, output, to;
    SharedOptions shared;
  };
  auto o = std::make_shared<Options>();
  CLI::App *cmd = app.add_subcommand("new", "Make a texture file from a recipe or a preset");
  cmd->add_option("RECIPE", o->recipe, "recipe file, preset:NAME or - (standard input)")
      ->required();
  cmd->add_option("-o,--output", o->output, "texture to write (.nxo, .qxd data block, .json)")
      ->required();
  cmd->add_option("--to", o->to, "nxo, block or recipe (default: from the output's extension)");
  addSharedOptions(cmd, o->shared);
  cmd->callback([o] {
    // The format and the clash between input and output are settled before anything is loaded, so
    // a wrong command line fails early and saveOutput is never reached with the recipe as its own
    // target.
    Format format = outputFormat(o->output, o->to);
    refuseOutputOverInput(o->recipe, o->output);
    TexturePtr texture = loadInput(o->recipe, o->shared);
    saveOutput(texture.get(), o->output, format);
  });
}

} // namespace qxtex
