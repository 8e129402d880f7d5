// Render preparation: the work area a prepared texture carries, the picture
// window that maps pixels to world points, and the preparation itself.
#pragma once

#include "frame/kinds.h"
#include "frame/sample_state.h"
#include "frame/texture.h"
#include "render/periodic_tile.h"
#include "render/pixmap.h"

#include <cstdint>

namespace qx {

// Allocated zero-filled by renderPrepare, owned by the texture until
// renderCleanup. The per-layer tables are sized to the texture at each
// preparation (preparedLayers entries), so a texture of any number of layers,
// with Image Map layers at any index, can be drawn.
struct RenderState {
  int16_t preparedLayers;    // number of colour layers at preparation
  MatrixPair *layerMatrices; // one per colour layer index below preparedLayers
  double nextX, nextY;       // world point of the continued drawing's next sample
  int16_t nextColumn, nextRow;
  int16_t drawing;       // DrawingState (frame/kinds.h): kDrawingIdle, kDrawingIncremental, ...
  PixMap *cacheHolder;   // the pixel map of the first preparation
  PixMap *lightCache;    // slot -3 of the holder when the light preview is drawn
  Texture *lightTexture; // private copy of the lighting for the preview
  int16_t stripTop;      // first row of the strip being drawn; 0 otherwise
  PixMap **pictures;     // the picture of the Image Map layer with that index
  PixMap *bumpPicture;   // picture of the Bump Map, or null
  int16_t tableLayers;   // entries the two tables above have room for
  // The world y of strip drawing's rows, summed from the top one row at a
  // time as the whole drawing sums it: sumY is the y of row sumRow.
  int32_t sumRow;
  double sumY;
  // How each colour layer (tableLayers entries) and the bump tile the picture
  // of the last window, or of the first preparation's map.
  LayerTile *layerTiles;
  LayerTile bumpTile;
};

// While a drawing on several threads runs (kDrawingThreads), renderCleanup
// called from its progress callback only asks for the cleanup
// (kDrawingThreadsCleanup), which the drawing carries out once its threads
// have stopped.

// QX_RenderPrepare: makes or renews the texture's work area for drawings
// into the map (the first preparation's map holds the layer caches): the
// matrices of every layer and of the bump layer, the picture maps and the
// light preview. A first preparation that runs out of memory leaves the
// texture unprepared; a later one keeps the last work area.
void renderPrepare(Texture *texture, PixMap *map);

// QX_RenderCleanup: releases the work area. While a drawing on several
// threads runs it only asks for the cleanup, which that drawing carries out
// once its threads have stopped.
void renderCleanup(Texture *texture);

// Sets the picture geometry of the sample state for a drawing of width x
// height pixels sampled every `step` pixels.
void setupWindow(Texture *texture, int16_t width, int16_t height, int16_t step);

// Works out how each layer and the bump tile a picture of width x height
// (RenderState::layerTiles, bumpTile); setupWindow and renderPrepare call it.
void prepareTiles(Texture *texture, int16_t width, int16_t height);

// The matrices a layer (the bump: index -1) is drawn through: those of its
// periodic tile, or its own.
const MatrixPair &layerMatrixOf(const Texture *texture, int16_t index);

// Creates the picture maps of the Image Map layers and the Bump Map; 1, or 0
// when one cannot be made (then none is left).
int16_t preparePictures(Texture *texture, const PixMap *map);

// Releases every picture map of the work area.
void releasePictures(RenderState *state);

} // namespace qx
