/*
 * Turns place options and NAME=VALUE texts into a place and the attributes to change there.
 * addPlaceOptions binds the options, placeOf demands one choice and checks its number, and
 * splitAssignment looks the name up at that place. Malformed input throws UsageError, while a
 * layer or name that does not exist goes through fail with the origin.
 */
#include "set_targets.h"

#include "errors.h"
#include "text.h"

namespace qxtex {
namespace {

// "kind" means the colour kind at a layer and the bump kind at the bump layer, and has no alias
// elsewhere. The id is looked up in the place's own table, so an alias for an attribute the place
// lacks gives null.
const Attr *byAlias(Where where, const std::string &name) {
  int16_t id = -1;
  if (sameName(name, "name")) id = QX_ATTR_NAME;
  if (sameName(name, "kind") && where == Where::Layer) id = QX_ATTR_COLOR_KIND;
  if (sameName(name, "kind") && where == Where::Bump) id = QX_ATTR_BUMP_KIND;
  for (const Attr &attr : attrsAt(where))
    if (attr.id == id) return &attr;
  return nullptr;
}

} // namespace

void addPlaceOptions(CLI::App *cmd, PlaceOptions &o, const std::string &verb) {
  cmd->add_option("--layer", o.layer, verb + " attributes of colour layer N (0 is the top)");
  cmd->add_flag("--bump", o.bump, verb + " attributes of the bump layer");
  cmd->add_flag("--global", o.global, verb + " attributes of the texture (name, geometry)");
  cmd->add_flag("--lighting", o.lighting, verb + " the lighting shared by the lights");
  cmd->add_option("--light", o.light, verb + " attributes of light K (1, 2 or 3)");
}

Place placeOf(const PlaceOptions &o, QX_Texture *texture, const std::string &origin) {
  // Presence is counted, not the number given, so --layer 0 counts as one. --bump with --light 2
  // makes 2 and is refused.
  int chosen = o.layer.has_value() + o.light.has_value() + o.bump + o.global + o.lighting;
  if (chosen != 1)
    throw UsageError(std::string(chosen ? "choose only one" : "say where to set with one") +
                     " of --layer N, --bump, --global, --lighting or --light K");
  if (o.layer) {
    int count = QX_CountColorLayers(texture);
    // Compared as int before the narrowing to int16_t, so 65536 is refused and does not wrap to
    // layer 0.
    if (*o.layer < 0 || *o.layer >= count)
      fail(origin, "there is no layer " + std::to_string(*o.layer) + " (the texture has " +
                       std::to_string(count) + (count == 1 ? " layer)" : " layers)"));
    return {Where::Layer, static_cast<int16_t>(*o.layer)};
  }
  if (o.light) {
    if (*o.light < 1 || *o.light > 3) throw UsageError("--light: the lights are 1, 2 and 3");
    return {Where::Light, static_cast<int16_t>(*o.light)};
  }
  if (o.bump) return {Where::Bump};
  if (o.global) return {Where::Global};
  // Exactly one option was counted and four are ruled out, so this is --lighting.
  return {Where::Lighting};
}

const char *optionOf(Where where) {
  switch (where) {
  case Where::Layer:
    return "--layer N";
  case Where::Bump:
    return "--bump";
  case Where::Global:
    return "--global";
  case Where::Lighting:
    return "--lighting";
  default:
    return "--light K";
  }
}

Assignment splitAssignment(const std::string &text, const Place &place, const std::string &origin) {
  size_t first = text.find('=');
  if (first == std::string::npos) throw UsageError("'" + text + "' is not NAME=VALUE");
  // Tries longer and longer names: "State (0=off 1=on)=1" is tried as "State (0", then "State
  // (0=off 1", then "State (0=off 1=on)", which leaves the value "1".
  for (size_t at = first; at != std::string::npos; at = text.find('=', at + 1)) {
    Assignment a{trim(text.substr(0, at)), text.substr(at + 1), nullptr, {}};
    // Aliases come first, then attribute names, then axis groups, so attr and axes are not both
    // filled.
    a.attr = byAlias(place.where, a.name);
    if (!a.attr) a.attr = findAttr(place.where, a.name);
    if (!a.attr) a.axes = findAxisGroup(place.where, a.name);
    if (a.attr || !a.axes.empty()) return a;
  }
  // No split gave a known name, so the messages use the text before the first "=". A name known at
  // other places gets the option of the first of them, another one a suggestion from this place's
  // names.
  std::string name = trim(text.substr(0, first));
  auto elsewhere = placesWithName(name);
  if (!elsewhere.empty())
    fail(origin, "'" + name + "' is not an attribute of " + describe(place) + "; set it with " +
                     optionOf(elsewhere.front()));
  std::vector<std::string> names = attrNames(place.where);
  fail(origin, describe(place) + " has no attribute '" + name + "'" + didYouMean(name, names));
}

} // namespace qxtex
