// The shader-kind names that hosts show for colour layers and the bump layer.

#include "frame/texture.h"

#include <iterator>

namespace qx {
namespace {

// Colour kinds 0..14; kinds 15..26 take the bump names in order.
constexpr const char *kColorKindNames[] = {
    "None",    "Solid Color",   "Clouds",    "Marble", "Wood", "Checkers",  "Spots", "Agate",
    "Granite", "Gradient Wash", "Image Map", "Filter", "-",    "Layer Off", "-",
};
static_assert(std::size(kColorKindNames) == 15);

constexpr const char *kBumpKindNames[] = {
    "None",     "Waves",  "Ripples", "Wrinkles", "Bumps",  "Dents",
    "Bump Map", "Unused", "Unused",  "Unused",   "Unused", "Unused",
};
static_assert(std::size(kBumpKindNames) == 12);

// Kinds without a name answer an empty text, so that a host may print it.
constexpr const char *kNoName = "";

} // namespace

const char *ColorKindName(int16_t kind) {
  if (kind >= 0 && kind < 15) return kColorKindNames[kind];
  if (kind >= 15 && kind < 27) return kBumpKindNames[kind - 15];
  return kNoName;
}

const char *BumpKindName(int16_t kind) {
  if (kind >= 0 && kind < 12) return kBumpKindNames[kind];
  return kNoName;
}

const char *LayerKindName(Texture *texture, int16_t index) {
  const ColorLayer *layer = GetLayer(texture, index);
  return layer ? ColorKindName(layer->kind) : kNoName;
}

const char *BumpLayerKindName(const Texture *texture) {
  return texture ? BumpKindName(texture->bump.kind) : kNoName;
}

} // namespace qx
