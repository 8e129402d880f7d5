// Where `set` and `vary` change a texture: the place chosen by --layer N,
// --bump, --global, --lighting or --light K (what NAME in NAME=VALUE names
// there is assignments.h's).
#pragma once

#include "assignments.h"
#include "attr_catalog.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace qxtex {

struct PlaceOptions {
  std::optional<int> layer, light;
  bool bump = false, global = false, lighting = false;
};

// Adds the five place options; verb ("set", "vary") begins their help.
void addPlaceOptions(CLI::App *command, PlaceOptions &options, const std::string &verb);

// The place the options choose (exactly one of them), checked against texture.
Place placeOf(const PlaceOptions &options, QX_Texture *texture, const std::string &origin);

} // namespace qxtex
