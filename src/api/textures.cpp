// The exports of textures and colour layers.

#include "frame/texture.h"

#include "qx32100.h"

using namespace qx;

extern "C" {

// Mostly forwards to the texture code, with layers named by their position in the texture. The two
// calls that make a layer turn a yes or no into that position, or into QX_LAYER_NONE on failure.
QX_Texture *QX_AllocTexture(void) {
  return AllocTexture();
}

int32_t QX_FreeTexture(QX_Texture *texture) {
  return FreeTexture(texture);
}

int16_t QX_GetTextureInfo(QX_Texture *texture, int16_t kind, int16_t index, intptr_t *out) {
  return TextureInfo(texture, kind, index, out);
}

int16_t QX_CountColorLayers(QX_Texture *texture) {
  return texture ? texture->layerCount : 0;
}

int16_t QX_InitColorLayer(QX_Texture *texture, int16_t index) {
  // The answer is 0 whether or not the index named a layer.
  if (ColorLayer *layer = GetLayer(texture, index)) InitLayer(layer);
  return 0;
}

int32_t QX_AddColorLayer(QX_Texture *texture) {
  if (!AddLayer(texture)) return QX_LAYER_NONE;
  // The new layer is at the end and already counted, so adding a third one gives index 2.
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
  return LayerKindName(texture, index);
}

const char *QX_GetBumpLayerName(QX_Texture *texture) {
  return BumpLayerKindName(texture);
}

} // extern "C"
