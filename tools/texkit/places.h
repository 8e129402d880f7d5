// The places of a texture that hold attributes, and the one table of their
// names: the scope names that requests and the Python package use ("layer",
// "bump", "global", "lighting", "light") and the paths that recipes,
// manifests and setting keys use ("layers[1]", "bump", "lights[0]").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qxtex {

// Where an attribute lives. A light is one of the three lights (sub 1..3 of
// scope -3); the lighting is what scope -3 holds for all of them.
enum class Where { Layer, Bump, Global, Lighting, Light };

struct Place {
  Where where;
  int16_t index = 0; // the layer index, or the light number 1..3

  bool operator==(const Place &) const = default;
};

constexpr int kLightCount = 3;

int16_t scopeOf(const Place &place);
int16_t subOf(const Place &place, int16_t pin);
// "layer 2", "the bump layer", "light 3", ...
std::string describe(const Place &place);
// "layer", "bump", "global", "lighting", "light"
const char *whereName(Where where);
// The place kind of such a name, compared without regard to case.
std::optional<Where> whereOfName(std::string_view name);
// "layer, bump, global, lighting and light", for messages.
std::string whereNames();

// The path of a place: "layers[N]" for layer N, "lights[K]" for light K + 1
// (counted from 0, as a recipe's list of lights), else the kind's name.
std::string placePath(const Place &place);
// The place of a path, as placePath writes it; the index is not checked
// against any texture. Nullopt for anything else.
std::optional<Place> parsePlacePath(std::string_view path);

// A setting key "PATH.NAME" ("layers[1].Turbulence", "bump.Scale") split into
// its place and its attribute name; a key without a known path before its
// first dot is NAME at fallback. Nullopt when the part before the dot looks
// like a path (it ends in "]" or names a kind) but is none.
struct SettingKey {
  Place place;
  std::string name;
};
std::optional<SettingKey> splitSettingKey(std::string_view key, const Place &fallback);

} // namespace qxtex
