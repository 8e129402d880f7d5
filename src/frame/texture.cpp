// Textures and the colour-layer list: creation with every default, release,
// and the list operations. Index 0 is the head of the list.

#include "frame/texture.h"

#include "colormap/colormap.h"
#include "frame/host_settings.h"
#include "frame/kinds.h"
#include "support/results.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qx {
namespace {

// Creates textures from cleared memory, writes their defaults and keeps the colour layers in a
// singly linked list. The list operations find their place by walking from the head with GetLayer,
// so layerCount and the links must change together. A layer owns its colour map and host tables,
// and releaseLayer frees them for both DeleteLayer and ClearLayers. FreeTexture empties the list
// before it frees what the texture itself owns.
constexpr Rgba kOpaqueBlack{0.0, 0.0, 0.0, 1.0};
constexpr Rgba kOpaqueWhite{1.0, 1.0, 1.0, 1.0};

// The second and third lights are off but fully set up, so switching one on needs only its state
// changed.
constexpr Light kDefaultLights[3] = {
    {kLightOn, 0, {-20.0, -10.0, 10.0}, {1.0, 1.0, 1.0, 1.0}, 0.0, 0.4, 0.4, 0.0},
    {kLightOff, 0, {15.0, 15.0, 10.0}, {1.0, 1.0, 0.85, 1.0}, 0.0, 0.3, 0.6, 0.0},
    {kLightOff, 0, {-10.0, 20.0, 10.0}, {0.85, 0.85, 1.0, 1.0}, 0.0, 0.4, 0.5, 0.04},
};

ColorLayer *newLayer() {
  // The memory must be cleared: InitLayer frees any colour map it finds and leaves several fields,
  // such as next and the host tables, untouched.
  auto *layer = static_cast<ColorLayer *>(QX_ALLOC_PTR_CLEAR(sizeof(ColorLayer)));
  if (layer) InitLayer(layer);
  return layer;
}

// Host-data tables come only from reading a stored texture; the record that
// holds one owns it.
void releaseHostTable(VarTable *table) {
  // This clears at most the local pointer, not the record's field, so callers free the record
  // afterwards.
  if (table) VarTableFree(&table);
}

// Neither unlinks the layer nor lowers layerCount; both are left to the caller.
void releaseLayer(ColorLayer *layer) {
  colorMapFree(layer->colorMap);
  releaseHostTable(layer->hostTableA);
  releaseHostTable(layer->hostTableB);
  releaseHostTable(layer->hostTableC);
  releaseHostTable(layer->hostTableD);
  FreePtr(layer);
}

// ---- the layer table ------------------------------------------------------

void dropTable(LayerTable &table) {
  std::free(table.at);
  table = LayerTable{};
}

// Room for `entries` layers, the table's entries kept; false (and no table)
// when there is no memory for it. Room grows by half again at least, so that
// appending layer after layer moves the table a logarithmic number of times.
bool reserve(LayerTable &table, int32_t entries) {
  if (entries <= table.room) return true;
  const int32_t room = std::max({entries, table.room + table.room / 2, int32_t{8}});
  void *grown = std::realloc(table.at, sizeof(ColorLayer *) * static_cast<size_t>(room));
  if (!grown) {
    dropTable(table);
    return false;
  }
  table.at = static_cast<ColorLayer **>(grown);
  table.room = room;
  return true;
}

// Fills the table from the list by one walk; no table when memory runs out or
// the list holds fewer layers than its count says.
void rebuildTable(Texture *texture) {
  LayerTable &table = texture->layerTable;
  const int32_t count = texture->layerCount;
  if (!reserve(table, count)) return;
  int32_t i = 0;
  for (ColorLayer *layer = texture->layers; layer && i < count; layer = layer->next)
    table.at[i++] = layer;
  if (i < count) return dropTable(table);
  table.count = count;
  table.head = texture->layers;
}

// The table after the list took `layer` at index p: in place when it was in
// step before, else anew.
void tableInserted(Texture *texture, bool inStep, int32_t p, ColorLayer *layer) {
  LayerTable &table = texture->layerTable;
  if (!inStep || !reserve(table, table.count + 1)) return rebuildTable(texture);
  std::memmove(table.at + p + 1, table.at + p, sizeof(ColorLayer *) * size_t(table.count - p));
  table.at[p] = layer;
  ++table.count;
  table.head = texture->layers;
}

// The table after the list lost the layer at index p.
void tableDeleted(Texture *texture, bool inStep, int32_t p) {
  LayerTable &table = texture->layerTable;
  if (!inStep) return rebuildTable(texture);
  std::memmove(table.at + p, table.at + p + 1, sizeof(ColorLayer *) * size_t(table.count - p - 1));
  --table.count;
  table.head = texture->layers;
}

// The table after the layer at `from` moved before the one that was at `to`.
void tableMoved(Texture *texture, bool inStep, int32_t from, int32_t to) {
  LayerTable &table = texture->layerTable;
  if (!inStep) return rebuildTable(texture);
  ColorLayer *moved = table.at[from];
  if (to > from) { // the layers between move up by one
    std::memmove(table.at + from, table.at + from + 1,
                 sizeof(ColorLayer *) * size_t(to - from - 1));
    table.at[to - 1] = moved;
  } else { // ... or down by one
    std::memmove(table.at + to + 1, table.at + to, sizeof(ColorLayer *) * size_t(from - to));
    table.at[to] = moved;
  }
  table.head = texture->layers;
}

// The layer at index (inside the count) along the list.
ColorLayer *walkTo(Texture *texture, int16_t index) {
  ColorLayer *layer = texture->layers;
  for (int16_t i = 0; layer && i < index; ++i) layer = layer->next;
  return layer;
}

} // namespace

bool LayerTableInStep(const Texture *texture) {
  const LayerTable &table = texture->layerTable;
  return table.at && table.count == texture->layerCount && table.head == texture->layers;
}

void SyncLayerTable(Texture *texture) {
  if (texture && !LayerTableInStep(texture)) rebuildTable(texture);
}

void SetTextureDefaults(Texture *texture) {
  BumpLayer &bump = texture->bump;
  bump.scale = {1.0, 1.0, 1.0};
  bump.magnification = 1.0;
  bump.amplitude = 0.5;
  bump.frequency = 2.0;
  for (int i = 0; i < 3; ++i) texture->lights[i] = kDefaultLights[i];
  texture->ambient = 0.25;
  texture->roughness = 0.05;
  // Holds one minus Brilliance, so the default Brilliance is 0.25.
  texture->dullness = 0.75;
  texture->bevelWidth = 0.1;
  texture->textureOption = 1;
  texture->currentLayerIndex = 0;
}

Texture *AllocTexture() {
  auto *texture = static_cast<Texture *>(QX_ALLOC_PTR_CLEAR(sizeof(Texture)));
  if (!texture) return nullptr;
  SetTextureDefaults(texture);
  AddLayer(texture); // without memory for it the texture has no layers
  return texture;
}

int32_t FreeTexture(Texture *texture) {
  if (!texture) return 0;
  ClearLayers(texture);
  releaseHostTable(texture->bump.hostTableA);
  releaseHostTable(texture->bump.hostTableB);
  releaseHostTable(texture->hostTable);
  releaseHostSettings(texture);
  dropTable(texture->layerTable);
  return FreePtr(texture);
}

ColorLayer *GetLayer(Texture *texture, int16_t index) {
  if (!texture || index < 0 || index >= texture->layerCount) return nullptr;
  return LayerTableInStep(texture) ? texture->layerTable.at[index] : walkTo(texture, index);
}

int16_t TextureInfo(Texture *texture, int16_t kind, int16_t index, intptr_t *out) {
  if (!texture || !out) return 0;
  switch (kind) {
  case kInfoAutoColorFlag:
  case kInfoHostHandle: {
    ColorLayer *layer = GetLayer(texture, index);
    if (!layer) return 0;
    *out = kind == kInfoAutoColorFlag ? reinterpret_cast<intptr_t>(&layer->autoColorFlag)
                                      : static_cast<intptr_t>(layer->hostHandle);
    return 1;
  }
  case kInfoCurrentLayer:
    *out = reinterpret_cast<intptr_t>(&texture->currentLayerIndex);
    return 1;
  case kInfoViewMode:
    *out = reinterpret_cast<intptr_t>(&texture->layerViewMode);
    return 1;
  default:
    return 0;
  }
}

void InitLayer(ColorLayer *layer) {
  layer->kind = kColorSolid;
  layer->transferMode = kTransferReplace;
  // Lets an initialised layer be reset without losing its old map.
  if (layer->colorMap) colorMapFree(layer->colorMap);
  layer->colorMap = colorMapNew(kOpaqueBlack, kOpaqueWhite); // null when out of memory
  layer->foreColor = kOpaqueBlack;
  layer->backColor = kOpaqueWhite;
  layer->rotation = {0.0, 0.0, 0.0};
  layer->scale = {1.0, 1.0, 1.0};
  layer->translate = {0.0, 0.0, 0.0};
  layer->magnification = 1.0;
  layer->turbulence = 0.5;
  layer->variance = 0.0;
  layer->contrast = 1.0;
  layer->extraParams[0] = 1.0;
  layer->extraParams[1] = 0.0;
  layer->extraParams[2] = 0.0;
  layer->washType = kWashDown;
  layer->layerOption = 1;
}

ColorLayer *AddLayer(Texture *texture) {
  if (!texture) return nullptr;
  return InsertLayer(texture, -1);
}

ColorLayer *InsertLayer(Texture *texture, int16_t index) {
  if (!texture || texture->layerCount == INT16_MAX) return nullptr;
  int16_t p = (index >= 0 && index <= texture->layerCount) ? index : texture->layerCount;
  ColorLayer *layer = newLayer();
  if (!layer) return nullptr;
  const bool inStep = LayerTableInStep(texture);
  if (p == 0) {
    layer->next = texture->layers;
    texture->layers = layer;
  } else {
    ColorLayer *before = GetLayer(texture, static_cast<int16_t>(p - 1));
    layer->next = before->next;
    before->next = layer;
  }
  ++texture->layerCount;
  tableInserted(texture, inStep, p, layer);
  return layer;
}

int16_t DeleteLayer(Texture *texture, int16_t index) {
  if (!texture || texture->layerCount <= 1) return 0;
  ColorLayer *layer = GetLayer(texture, index);
  if (!layer) return 0;
  const bool inStep = LayerTableInStep(texture);
  if (index == 0)
    texture->layers = layer->next;
  else
    GetLayer(texture, static_cast<int16_t>(index - 1))->next = layer->next;
  if (layer->hostHandle != 0) {
    QX_FREE_HANDLE(static_cast<Handle>(static_cast<uint16_t>(layer->hostHandle)));
    layer->hostHandle = 0;
  }
  releaseLayer(layer);
  --texture->layerCount;
  tableDeleted(texture, inStep, index);
  return 1;
}

int16_t MoveLayer(Texture *texture, int16_t from, int16_t to) {
  if (!texture) return 0;
  int16_t count = texture->layerCount;
  if (count <= 1 || from < 0 || from >= count || to < 0 || to > count) return 0;
  if (to == from || to == from + 1) return 0;
  const bool inStep = LayerTableInStep(texture);
  ColorLayer *moved = GetLayer(texture, from);
  ColorLayer *before = from > 0 ? GetLayer(texture, static_cast<int16_t>(from - 1)) : nullptr;
  ColorLayer *successor = to < count ? GetLayer(texture, to) : nullptr;
  ColorLayer *predecessor = to > 0 ? GetLayer(texture, static_cast<int16_t>(to - 1)) : nullptr;
  if (before)
    before->next = moved->next;
  else
    texture->layers = moved->next;
  if (predecessor)
    predecessor->next = moved;
  else
    texture->layers = moved;
  moved->next = successor;
  tableMoved(texture, inStep, from, to);
  return 1;
}

int16_t ClearLayers(Texture *texture) {
  if (!texture) return kErrNoTexture;
  ColorLayer *layer = texture->layers;
  while (layer) {
    ColorLayer *next = layer->next;
    releaseLayer(layer);
    layer = next;
  }
  texture->layers = nullptr;
  texture->layerCount = 0;
  // The table keeps its room for the layers that come next.
  LayerTable &table = texture->layerTable;
  if (table.at) table.count = 0, table.head = nullptr;
  return 0;
}

} // namespace qx
