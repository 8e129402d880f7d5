// The exports of textures and colour layers, and the shader-kind names (of
// the kinds' table, frame/kinds.h).

#include "frame/kinds.h"
#include "frame/texture.h"

#include "qx32100.h"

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

} // namespace qx

using namespace qx;

extern "C" {

QX_Texture *QX_AllocTexture(void) {
  return AllocTexture();
}

int32_t QX_FreeTexture(QX_Texture *texture) {
  return FreeTexture(texture);
}

// Kinds 1, 3 and 4 store the address of a field inside the texture or its layer, so the host reads
// and writes the live value and must drop the pointer once that object is gone. Kind 2 stores the
// handle's value itself. An answer of 0 leaves *out untouched.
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
  // From here on index is ignored, since these fields belong to the whole texture.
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

// The answer is 0 whether or not the layer exists, so it tells the host nothing about success.
int16_t QX_InitColorLayer(QX_Texture *texture, int16_t index) {
  if (ColorLayer *layer = GetLayer(texture, index)) InitLayer(layer);
  return 0;
}

int32_t QX_AddColorLayer(QX_Texture *texture) {
  if (!AddLayer(texture)) return QX_LAYER_NONE;
  // The count is read after the addition: a count of 4 now gives index 3.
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
  // A missing layer gives the empty text, never null.
  return layer ? ColorKindName(layer->kind) : kNoName;
}

const char *QX_GetBumpLayerName(QX_Texture *texture) {
  // The bump is part of the texture itself, so only the texture needs a null check.
  return texture ? BumpKindName(texture->bump.kind) : kNoName;
}

} // extern "C"
