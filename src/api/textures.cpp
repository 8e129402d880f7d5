// The exports of textures and colour layers, and the shader-kind names.

#include "frame/texture.h"

#include "qx32100.h"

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

} // namespace qx

using namespace qx;

extern "C" {

QX_Texture *QX_AllocTexture(void) {
  return AllocTexture();
}

int32_t QX_FreeTexture(QX_Texture *texture) {
  return FreeTexture(texture);
}

int16_t QX_GetTextureInfo(QX_Texture *texture, int16_t kind, int16_t index, intptr_t *out) {
  if (!texture || !out) return 0;
  switch (kind) {
  case 1:
  case 2: {
    ColorLayer *layer = GetLayer(texture, index);
    if (!layer) return 0;
    *out = kind == 1 ? reinterpret_cast<intptr_t>(&layer->autoColorFlag)
                     : static_cast<intptr_t>(layer->hostHandle);
    return 1;
  }
  case 3:
    *out = reinterpret_cast<intptr_t>(&texture->currentLayerIndex);
    return 1;
  case 4:
    *out = reinterpret_cast<intptr_t>(&texture->layerViewMode);
    return 1;
  default:
    return 0;
  }
}

int16_t QX_CountColorLayers(QX_Texture *texture) {
  return texture ? texture->layerCount : 0;
}

int16_t QX_InitColorLayer(QX_Texture *texture, int16_t index) {
  if (ColorLayer *layer = GetLayer(texture, index)) InitLayer(layer);
  return 0;
}

int32_t QX_AddColorLayer(QX_Texture *texture) {
  if (!AddLayer(texture)) return QX_LAYER_NONE;
  return texture->layerCount - 1;
}

int32_t QX_InsertColorLayer(QX_Texture *texture, int16_t index) {
  if (!InsertLayer(texture, index)) return QX_LAYER_NONE;
  return index;
}

int16_t QX_DeleteColorLayer(QX_Texture *texture, int16_t index) {
  return DeleteLayer(texture, index);
}

int16_t QX_MoveColorLayer(QX_Texture *texture, int16_t from, int16_t to) {
  return MoveLayer(texture, from, to);
}

const char *QX_GetColorLayerName(QX_Texture *texture, int16_t index) {
  ColorLayer *layer = GetLayer(texture, index);
  return layer ? ColorKindName(layer->kind) : kNoName;
}

const char *QX_GetBumpLayerName(QX_Texture *texture) {
  return texture ? BumpKindName(texture->bump.kind) : kNoName;
}

} // extern "C"
