// Render preparation and cleanup, and the picture window.

#include "render/prepare.h"

#include "render/caches.h"
#include "support/matrix.h"

#include <cmath>
#include <cstring>

namespace qx {
namespace {

// Makes room in the work area's tables for `layers` colour layers. The
// tables keep their room when a texture loses layers.
bool sizeTables(RenderState *state, int16_t layers) {
  if (layers <= state->tableLayers) return true;
  auto *matrices =
      static_cast<MatrixPair *>(QX_ALLOC_PTR_CLEAR(layers * int32_t{sizeof(MatrixPair)}));
  auto *pictures = static_cast<PixMap **>(QX_ALLOC_PTR_CLEAR(layers * int32_t{sizeof(PixMap *)}));
  auto *tiles = static_cast<LayerTile *>(QX_ALLOC_PTR_CLEAR(layers * int32_t{sizeof(LayerTile)}));
  if (!matrices || !pictures || !tiles) {
    if (matrices) FreePtr(matrices);
    if (pictures) FreePtr(pictures);
    if (tiles) FreePtr(tiles);
    return false;
  }
  // Pictures left from an earlier preparation have been released already.
  if (state->layerMatrices) FreePtr(state->layerMatrices);
  if (state->pictures) FreePtr(state->pictures);
  if (state->layerTiles) FreePtr(state->layerTiles);
  state->layerMatrices = matrices;
  state->pictures = pictures;
  state->layerTiles = tiles;
  state->tableLayers = layers;
  return true;
}

void releasePicture(PixMap **picture) {
  if (!*picture) return;
  pixmapUnlock(*picture);
  pixmapFree(*picture);
  *picture = nullptr;
}

// An integer number of pixels from a double that may be anything a stored
// texture holds: truncated toward zero, limited to the 16-bit range, 0 for
// a value that is not a number.
int16_t pixelCount(double v) {
  if (!(v == v)) return 0;
  if (v >= 32767.0) return 32767;
  if (v <= -32768.0) return -32768;
  return static_cast<int16_t>(v);
}

void prepareLightPreview(Texture *texture, RenderState *state) {
  PixMap *holder = state->cacheHolder;
  bool anyLight = texture->lights[0].state || texture->lights[1].state || texture->lights[2].state;
  state->lightCache = nullptr;
  if (!holder->lightDirty || !anyLight) return;
  if (!state->lightTexture) {
    state->lightTexture = AllocTexture();
    if (!state->lightTexture) return;
  }
  Texture *preview = state->lightTexture;
  std::memcpy(preview->lights, texture->lights, sizeof texture->lights);
  preview->ambient = texture->ambient;
  preview->roughness = texture->roughness;
  preview->dullness = texture->dullness;
  preview->metallicity = texture->metallicity;
  preview->lightingReserved = texture->lightingReserved;
  preview->bump.kind = kBumpNone;
  preview->bump.tiling = 0.0;
  preview->metallicity = 0.0;
  preview->lights[0].location = {-3.2, 0.0, 3.0};
  preview->lights[1].location = {0.0, 0.0, 3.0};
  preview->lights[2].location = {3.2, 0.0, 3.0};
  state->lightCache = cacheSlot(holder, kLightSlot);
}

} // namespace

void setupWindow(Texture *texture, int16_t width, int16_t height, int16_t step) {
  SampleState &s = texture->sample;
  s.column = 0;
  s.row = 0;
  s.width = width;
  s.height = height;
  s.pixelStep = step;
  double m = width < height ? width : height;
  double big = width < height ? height : width;
  s.stepX = s.stepY = (8.0 / m) * step;
  if (width > height) {
    s.originX = -4.0 * big / m;
    s.originY = -4.0;
  } else {
    s.originX = -4.0;
    s.originY = -4.0 * big / m;
  }
  s.bevelSize = pixelCount(m * 0.5 * texture->bevelWidth);
  s.bevelRect[0] = s.bevelSize;
  s.bevelRect[1] = s.bevelSize;
  s.bevelRect[2] = static_cast<int16_t>(width - s.bevelSize);
  s.bevelRect[3] = static_cast<int16_t>(height - s.bevelSize);
  prepareTiles(texture, width, height);
}

void prepareTiles(Texture *texture, int16_t width, int16_t height) {
  RenderState *state = texture->sample.renderState;
  if (!state) return;
  int16_t i = 0;
  for (const ColorLayer *layer = texture->layers; layer && i < state->preparedLayers;
       layer = layer->next, ++i)
    layerTile(texture, layer, state->layerMatrices[i], width, height, &state->layerTiles[i]);
  layerTile(texture, nullptr, texture->sample.bumpMatrix, width, height, &state->bumpTile);
}

const MatrixPair &layerMatrixOf(const Texture *texture, int16_t index) {
  const RenderState *state = texture->sample.renderState;
  const LayerTile &tile = index < 0 ? state->bumpTile : state->layerTiles[index];
  if (tile.mode == kTilePeriodic) return tile.matrix;
  return index < 0 ? texture->sample.bumpMatrix : state->layerMatrices[index];
}

void releasePictures(RenderState *state) {
  for (int16_t i = 0; i < state->tableLayers; ++i) releasePicture(&state->pictures[i]);
  releasePicture(&state->bumpPicture);
}

int16_t preparePictures(Texture *texture, const PixMap *map) {
  RenderState *state = texture->sample.renderState;
  int16_t i = 0;
  for (ColorLayer *layer = texture->layers; layer && i < state->preparedLayers;
       layer = layer->next, ++i) {
    if (layer->kind != kColorImageMap) continue;
    state->pictures[i] = pixmapNew(map->width, map->height);
    if (!state->pictures[i]) return releasePictures(state), 0;
    pixmapLock(state->pictures[i]);
  }
  if (texture->bump.kind == kBumpMap) {
    // One extra pixel on every side, for the height differences at the edges.
    int32_t w = map->width + 2, h = map->height + 2;
    state->bumpPicture = w <= INT16_MAX && h <= INT16_MAX
                             ? pixmapNew(static_cast<int16_t>(w), static_cast<int16_t>(h))
                             : nullptr;
    if (!state->bumpPicture) return releasePictures(state), 0;
    pixmapLock(state->bumpPicture);
  }
  return 1;
}

void renderPrepare(Texture *texture, PixMap *map) {
  // The drawings look layers up by index, on many threads at once: the table
  // is made in step here, where nothing else reads the texture.
  SyncLayerTable(texture);
  RenderState *state = texture->sample.renderState;
  bool fresh = state == nullptr;
  if (fresh) {
    state = static_cast<RenderState *>(QX_ALLOC_PTR_CLEAR(sizeof(RenderState)));
    if (!state) return;
  }
  releasePictures(state);
  if (!sizeTables(state, texture->layerCount)) {
    // Without its tables the work area cannot serve a drawing: a first
    // preparation leaves the texture unprepared, a later one keeps the last.
    if (fresh) FreePtr(state);
    return;
  }
  if (fresh) {
    texture->sample.renderState = state;
    pixmapLock(map);
    state->cacheHolder = map;
  }
  state->drawing = kDrawingIdle;
  state->preparedLayers = texture->layerCount;
  int16_t i = 0;
  for (ColorLayer *layer = texture->layers; layer && i < state->preparedLayers;
       layer = layer->next, ++i)
    buildMatrices(&state->layerMatrices[i], layer->rotation, layer->scale, layer->translate,
                  layer->magnification);
  const BumpLayer &bump = texture->bump;
  buildMatrices(&texture->sample.bumpMatrix, bump.rotation, bump.scale, bump.translate,
                bump.magnification);
  state->stripTop = 0;
  prepareTiles(texture, map->width, map->height);
  preparePictures(texture, map); // layers without a picture map show none
  prepareLightPreview(texture, state);
}

void renderCleanup(Texture *texture) {
  if (!texture->sample.renderState) return;
  RenderState *state = texture->sample.renderState;
  if (state->drawing == kDrawingThreads || state->drawing == kDrawingThreadsCleanup) {
    state->drawing = kDrawingThreadsCleanup; // other threads still read the work area
    return;
  }
  releasePictures(state);
  if (state->cacheHolder) {
    if (state->lightTexture) FreeTexture(state->lightTexture);
    pixmapUnlock(state->cacheHolder);
    state->cacheHolder = nullptr;
  }
  if (state->layerMatrices) FreePtr(state->layerMatrices);
  if (state->pictures) FreePtr(state->pictures);
  if (state->layerTiles) FreePtr(state->layerTiles);
  FreePtr(state);
  texture->sample.renderState = nullptr;
}

} // namespace qx
