/*
 * Declares the command-line options that name one part of a texture and, after parsing, turns the
 * chosen one into a Place.
 */
#include "set_targets.h"

#include "errors.h"
#include "text.h"

namespace qxtex {

// CLI11 keeps references to the fields of o, so o must outlive the parsing.
void addPlaceOptions(CLI::App *cmd, PlaceOptions &o, const std::string &verb) {
  cmd->add_option("--layer", o.layer, verb + " attributes of colour layer N (0 is the top)");
  cmd->add_flag("--bump", o.bump, verb + " attributes of the bump layer");
  cmd->add_flag("--global", o.global, verb + " attributes of the texture (name, geometry)");
  cmd->add_flag("--lighting", o.lighting, verb + " the lighting shared by the lights");
  cmd->add_option("--light", o.light, verb + " attributes of light K (1, 2 or 3)");
}

Place placeOf(const PlaceOptions &o, QX_Texture *texture, const std::string &origin) {
  // has_value counts --layer 0 as given. --layer 0 with --bump makes 2 and is refused, as is 0
  // when no option was given.
  int chosen = o.layer.has_value() + o.light.has_value() + o.bump + o.global + o.lighting;
  if (chosen != 1)
    throw UsageError(std::string(chosen ? "choose only one" : "say where to set with one") +
                     " of --layer N, --bump, --global, --lighting or --light K");
  if (o.layer) {
    // Layers count from 0, so with 3 layers 0 to 2 pass; the check comes before the cast to
    // int16_t, which could otherwise change the number.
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
  // Exactly one option was chosen, so --lighting is what remains.
  return {Where::Lighting};
}

} // namespace qxtex
