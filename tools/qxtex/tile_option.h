// --tile of the commands that draw (render, vary): every layer and the bump
// tile the picture, periodically where the kind allows and by the blend
// otherwise; each fall-back is warned about, and --verbose prints what the
// periodic tile rounded.
#pragma once

#include "warnings.h"

#include "qx32100.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

namespace qxtex {

// Adds --tile to a command.
void addTileOption(CLI::App *command, bool &tile);

// Turns the texture's periodic tile on for a width x height picture: warns
// (with --strict: fails) about every place that falls back to the blend,
// naming origin, and with verbose prints each periodic place's rounding on
// standard error; without report it says nothing.
void applyTile(QX_Texture *texture, int16_t width, int16_t height, const SharedOptions &options,
               const std::string &origin, bool verbose, bool report = true);

} // namespace qxtex
