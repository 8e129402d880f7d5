// qxtex convert INPUT OUTPUT: between texture files, data blocks and recipes
// (TIFF files are read only).

#include "commands.h"
#include "output_file.h"
#include "texture_io.h"
#include "warnings.h"

#include <memory>

namespace qxtex {

// Registers the subcommand; the work happens in the callback, which CLI11 runs once the arguments
// are parsed.
void addConvertCommand(CLI::App &app) {
  struct Options {
    std::string input, output, to;
    SharedOptions shared;
  };
  // The callback holds a share of the options, which must outlive this function, as the parser
  // fills them later.
  auto o = std::make_shared<Options>();
  CLI::App *cmd = app.add_subcommand(
      "convert", "Convert between texture files (.nxo), data blocks (.qxd) and recipes (.json)");
  cmd->add_option("INPUT", o->input,
                  "texture file (.nxo, .qxd, .tif), recipe, preset:NAME or - (standard input)")
      ->required();
  cmd->add_option("OUTPUT", o->output,
                  "texture to write (.nxo, .qxd, .json; - for standard "
                  "output)")
      ->required();
  cmd->add_option("--to", o->to, "nxo, block or recipe (default: from the output's extension)");
  addSharedOptions(cmd, o->shared);
  cmd->callback([o] {
    // The format and the two paths are checked before the input is loaded, so a wrong command line
    // stops early.
    Format format = outputFormat(o->output, o->to);
    refuseOutputOverInput(o->input, o->output);
    TexturePtr texture = loadInput(o->input, o->shared);
    saveOutput(texture.get(), o->output, format);
  });
}

} // namespace qxtex
