// The shader-kind names that hosts show for colour layers and the bump layer
// (of the kinds' table, frame/kinds.h).

#include "frame/kinds.h"
#include "frame/texture.h"

namespace qx {
namespace {

// Kinds without a name answer an empty text, so that a host may print it.
constexpr const char *kNoName = "";

} // namespace

const char *ColorKindName(int16_t kind) {
  return colorKindName(kind);
}

const char *BumpKindName(int16_t kind) {
  return bumpKindName(kind);
}

const char *LayerKindName(Texture *texture, int16_t index) {
  const ColorLayer *layer = GetLayer(texture, index);
  return layer ? ColorKindName(layer->kind) : kNoName;
}

const char *BumpLayerKindName(const Texture *texture) {
  return texture ? BumpKindName(texture->bump.kind) : kNoName;
}

} // namespace qx
