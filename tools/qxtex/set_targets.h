// What `set` and `vary` change: the place chosen by --layer N, --bump,
// --global, --lighting or --light K, and the attribute (or the three of an
// axis group) that NAME in NAME=VALUE names there, with the same checks and
// messages for both commands.
#pragma once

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

// The option that chooses a place of that kind ("--layer N", "--bump", ...).
const char *optionOf(Where where);

struct Assignment {
  std::string name, value;
  const Attr *attr = nullptr;     // the attribute named, or
  std::vector<const Attr *> axes; // the three of an axis group ("Translate")
};

// NAME=VALUE split where NAME names an attribute or an axis group of place.
// Names may hold "=" themselves ("State (0=off 1=on)"): the name is the first
// part before an "=" that names one. Throws a ToolError naming origin.
Assignment splitAssignment(const std::string &text, const Place &place, const std::string &origin);

} // namespace qxtex
