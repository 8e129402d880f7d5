/*
 * Switches a texture to periodic tiling, then goes through its places: one with a fall-back text
 * gets a warning, the others a rounding line when verbose.
 */
#include "tile_option.h"

#include "errors.h"
#include "tiling.h"

#include <cstdio>

namespace qxtex {

void addTileOption(CLI::App *command, bool &tile) {
  command->add_flag("--tile", tile,
                    "draw a seamless tile: every layer and the bump repeat over the picture "
                    "(blended where the kind has no period of its own)");
}

void applyTile(QX_Texture *texture, int16_t width, int16_t height, const SharedOptions &options,
               const std::string &origin, bool verbose, bool report) {
  if (!setPeriodicTile(texture)) throw ToolError("out of memory");
  // The tile is already on by now, so a silent call changes the texture just the same.
  if (!report) return;
  for (const TilePlace &place : tilePlaces(texture, width, height)) {
    const std::string fallback = tileFallback(place);
    if (!fallback.empty()) warn(options, origin, "--tile: " + fallback);
    if (verbose && fallback.empty())
      std::fprintf(stderr, "qxtex: --tile: %s\n", tileRounding(place).c_str());
  }
}

} // namespace qxtex
