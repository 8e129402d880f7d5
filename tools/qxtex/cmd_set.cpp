// qxtex set INPUT -o OUT --layer N NAME=VALUE...: changes attributes by the
// names the library gives them, with values of the types the library gives.

#include "attr_catalog.h"
#include "commands.h"
#include "errors.h"
#include "text.h"
#include "texture_io.h"
#include "value_checks.h"
#include "values.h"

#include <memory>
#include <optional>

namespace qxtex {
namespace {

struct SetOptions {
  std::string input, output, to;
  std::optional<int> layer, light, pin;
  bool bump = false, global = false, lighting = false;
  std::vector<std::string> assignments;
  SharedOptions shared;
};

Place placeOf(const SetOptions &o, QX_Texture *texture, const std::string &origin) {
  int chosen = o.layer.has_value() + o.light.has_value() + o.bump + o.global + o.lighting;
  if (chosen != 1)
    throw UsageError(std::string(chosen ? "choose only one" : "say where to set with one") +
                     " of --layer N, --bump, --global, --lighting or --light K");
  if (o.layer) {
    int count = QX_CountColorLayers(texture);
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

const Attr *byAlias(Where where, const std::string &name) {
  int16_t id = -1;
  if (sameName(name, "name")) id = QX_ATTR_NAME;
  if (sameName(name, "kind") && where == Where::Layer) id = QX_ATTR_COLOR_KIND;
  if (sameName(name, "kind") && where == Where::Bump) id = QX_ATTR_BUMP_KIND;
  for (const Attr &attr : attrsAt(where))
    if (attr.id == id) return &attr;
  return nullptr;
}

struct Assignment {
  std::string name, value;
  const Attr *attr = nullptr;
  std::vector<const Attr *> axes;
};

// Names may hold "=" themselves ("State (0=off 1=on)"): the name is the first
// part before an "=" that names an attribute.
Assignment splitAssignment(const std::string &text, const Place &place, const std::string &origin) {
  size_t first = text.find('=');
  if (first == std::string::npos) throw UsageError("'" + text + "' is not NAME=VALUE");
  for (size_t at = first; at != std::string::npos; at = text.find('=', at + 1)) {
    Assignment a{trim(text.substr(0, at)), text.substr(at + 1), nullptr, {}};
    a.attr = byAlias(place.where, a.name);
    if (!a.attr) a.attr = findAttr(place.where, a.name);
    if (!a.attr) a.axes = findAxisGroup(place.where, a.name);
    if (a.attr || !a.axes.empty()) return a;
  }
  std::string name = trim(text.substr(0, first));
  auto elsewhere = placesWithName(name);
  if (!elsewhere.empty())
    fail(origin, "'" + name + "' is not an attribute of " + describe(place) + "; set it with " +
                     optionOf(elsewhere.front()));
  std::vector<std::string> names = attrNames(place.where);
  fail(origin, describe(place) + " has no attribute '" + name + "'" + didYouMean(name, names));
}

void runSet(const SetOptions &o) {
  Format format = outputFormat(o.output, o.to);
  std::vector<Doubt> reading;
  TexturePtr texture = loadInput(o.input, reading);
  std::string origin = inputName(o.input);
  warnDoubts(reading, origin, o.shared);
  Place place = placeOf(o, texture.get(), origin);
  if (o.pin && (*o.pin < 0 || *o.pin > 32767)) throw UsageError("--pin: must be 0 or more");
  for (const std::string &text : o.assignments) {
    Assignment a = splitAssignment(text, place, origin);
    std::string context = origin + ": " + describe(place) + ": " + a.name;
    if (a.attr) {
      if (a.attr->perPin && !o.pin) throw UsageError("'" + a.attr->name + "' needs --pin K");
      Value value = parseValueText(*a.attr, a.value, context);
      writeAttr(texture.get(), place, *a.attr, value, context,
                static_cast<int16_t>(o.pin.value_or(0)));
      continue;
    }
    std::vector<std::string> parts = split(a.value, ',');
    if (parts.size() != 3) fail(context, "'" + a.value + "' is not three numbers x,y,z");
    for (size_t i = 0; i < 3; ++i)
      writeAttr(texture.get(), place, *a.axes[i], parseValueText(*a.axes[i], parts[i], context),
                context);
  }
  // The values are checked in the texture written, so that a doubtful value
  // of the input can be set right, also under --strict.
  warnDoubts(doubtfulValues(texture.get()), o.output == "-" ? "standard output" : o.output,
             o.shared);
  saveOutput(texture.get(), o.output, format);
}

} // namespace

void addSetCommand(CLI::App &app) {
  auto o = std::make_shared<SetOptions>();
  CLI::App *cmd = app.add_subcommand("set", "Change attributes of a texture by their names");
  cmd->add_option("INPUT", o->input, "texture file, recipe, preset:NAME or - (standard input)")
      ->required();
  cmd->add_option("ASSIGNMENTS", o->assignments,
                  "NAME=VALUE..., names as 'qxtex info' shows them, in any case")
      ->required();
  cmd->add_option("-o,--output", o->output, "texture to write (.nxo, .qxd, .json)")->required();
  cmd->add_option("--layer", o->layer, "set attributes of colour layer N (0 is the top)");
  cmd->add_flag("--bump", o->bump, "set attributes of the bump layer");
  cmd->add_flag("--global", o->global, "set attributes of the texture (name, geometry)");
  cmd->add_flag("--lighting", o->lighting, "set the lighting shared by the lights");
  cmd->add_option("--light", o->light, "set attributes of light K (1, 2 or 3)");
  cmd->add_option("--pin", o->pin, "the pin of the colour map for the pin attributes");
  cmd->add_option("--to", o->to, "nxo, block or recipe (default: from the output's extension)");
  addSharedOptions(cmd, o->shared);
  cmd->callback([o] { runSet(*o); });
}

} // namespace qxtex
