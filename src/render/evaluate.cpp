// Texture colour evaluation: the layer loop, the per-layer dispatch and the
// procedural shading with its tiling passes.

#include "render/evaluate.h"

#include "colormap/colormap.h"
#include "render/caches.h"
#include "render/composite.h"
#include "render/lighting.h"
#include "render/maps.h"
#include "render/pixmap.h"
#include "render/prepare.h"
#include "shading/shaders.h"

#include <cmath>

namespace qx {
namespace {

// The frame is copied from the sample state as it stands, so column and row must already name the
// pixel being shaded.
TileFrame tileFrame(const SampleState &s) {
  return TileFrame{s.originX, s.originY, s.column, s.row, s.width, s.height};
}

} // namespace

// The index is tested against cacheCount before dirty is read. Callers pass an index of 0 or more,
// as only the upper bound is tested here.
bool servedByCache(const RenderState *state, int16_t index) {
  const PixMap *holder = state->cacheHolder;
  return holder && holder->useCaches && index < holder->cacheCount && !holder->dirty[index];
}

// Only the normal and z are put back; x and y stay as the previous step left them in the sample
// state.
int16_t runGeometry(const Texture *texture, SampleState &s, const Point3 &unitNormal, double z) {
  s.normal = unitNormal;
  s.shadingPoint.z = z;
  return surfaceGeometry(s, texture->geometryType);
}

// A negative current index lifts the view mode's restriction: with kViewCurrent, index -1 and one
// light on, no layer is in view, yet the working colour is still lit.
bool lightingRuns(const Texture *texture) {
  const bool on = texture->lights[0].state || texture->lights[1].state || texture->lights[2].state;
  return (texture->layerViewMode == kViewAll || texture->currentLayerIndex < 0) && on;
}

// With 5 layers prepared and tables for 4, the answer is 4 and layers 0 to 3 run.
int16_t evaluatedLayers(const Texture *texture) {
  const RenderState *state = texture->sample.renderState;
  if (!state) return 0;
  return state->preparedLayers < state->tableLayers ? state->preparedLayers : state->tableLayers;
}

// With current index 2, kViewCurrent admits layer 2 alone and kViewFromCurrent admits 2 and above,
// which are the layers beneath it.
bool layerInView(const Texture *texture, int16_t index) {
  if (texture->layerViewMode == kViewCurrent) return index == texture->currentLayerIndex;
  if (texture->layerViewMode == kViewFromCurrent) return index >= texture->currentLayerIndex;
  return true;
}

void evaluateSample(const Texture *texture, SampleState &s, ShadingContext &context,
                    const Point3 &point, const Point3 &normal, double u, double v, Rgba *colour,
                    SampleMaps *maps, ShadingContext *mapsContext) {
  s.normal = normal;
  Point3 unit = normal;
  // A normal of (0, 0, 1), the drawings' own, is its own unit normal.
  if (!(normal.x == 0.0 && normal.y == 0.0 && normal.z == 1.0)) {
    // The normal must have a length above zero: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
    const double length =
        std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    unit = {normal.x / length, normal.y / length, normal.z / length};
  }
  s.shadingPoint = point;
  Rgba d = *colour;

  bool asked = false;
  int16_t inside = 1;
  // The highest index is the bottom layer, so three layers run as 2, 1, 0. With none, the loop is
  // skipped and the working colour goes on unchanged.
  for (int16_t i = static_cast<int16_t>(evaluatedLayers(texture) - 1); i >= 0; --i) {
    if (!layerInView(texture, i)) continue;
    // The geometry is restarted for each layer because shading the one before may have moved
    // shadingPoint.
    inside = runGeometry(texture, s, unit, point.z);
    asked = true;
    evaluateLayer(texture, s, context, i, u, v, &d);
  }
  // The albedo is taken here, after the last layer and before lighting changes d.
  if (maps) maps->albedo = d;
  if (lightingRuns(texture)) {
    inside = runGeometry(texture, s, unit, point.z);
    asked = true;
    // Height and geometry normal are read before shadeSurface, which leaves in s.normal the normal
    // that the maps take afterwards.
    if (maps) {
      maps->height = surfaceHeight(texture, s, point.z);
      maps->geometryNormal = s.normal;
    }
    shadeSurface(texture, s, context, &d);
    if (maps) maps->normal = s.normal;
  } else if (maps && mapsContext) {
    // The maps' normal of a surface that is not lit, in a context of its own.
    inside = runGeometry(texture, s, unit, point.z);
    asked = true;
    maps->height = surfaceHeight(texture, s, point.z);
    maps->geometryNormal = s.normal;
    bumpSurface(texture, s, *mapsContext, d);
    maps->normal = s.normal;
  }
  // The geometry's answer depends only on the pixel, so one question serves.
  if (!asked) inside = runGeometry(texture, s, unit, point.z);
  // A pixel outside the surface still keeps its composited albedo in the maps; only the colour is
  // cleared.
  if (maps) maps->inside = inside;
  *colour = inside ? d : ClearColor;
}

void convertSolidColor(ColorLayer *layer) {
  layer->kind = kColorGradientWash;
  layer->washType = kWashSolid;
  colorMapModifyPin(&layer->colorMap, 0, nullptr, &layer->foreColor, &layer->foreColor);
}

void convertSolidLayers(Texture *texture) {
  const RenderState *state = texture->sample.renderState;
  if (!state) return;
  const int16_t count = evaluatedLayers(texture);
  ColorLayer *layer = texture->layers;
  for (int16_t i = 0; layer && i < count; layer = layer->next, ++i) {
    if (layer->kind != kColorSolid || layer->transferMode < 0) continue;
    // A layer passed over here stays a Solid Color, so a later call converts it once it comes into
    // view or its cache slot is dirty.
    if (!layerInView(texture, i) || servedByCache(state, i)) continue;
    convertSolidColor(layer);
  }
}

void evaluateLayer(const Texture *texture, SampleState &s, ShadingContext &context, int16_t index,
                   double u, double v, Rgba *d) {
  RenderState *state = s.renderState;
  // Only layers that the work area's tables cover are evaluated; a layer
  // deleted since the preparation has nothing to show.
  if (index < 0 || index >= evaluatedLayers(texture)) return;
  const ColorLayer *layer = GetLayer(texture, index);
  if (!layer || layer->transferMode < 0) return;
  if (layer->kind == kColorFilter || layer->kind == kColorLayerOff) return;

  PixMap *holder = state->cacheHolder;
  // The slot holds the layer's own colour before compositing, so cached and shaded samples both go
  // on to compositeLayer.
  if (servedByCache(state, index)) {
    s.layerColor = cacheRead(holder, index, s.column, s.row);
  } else {
    s.layerColor = ClearColor;
    s.currentLayer = const_cast<ColorLayer *>(layer); // the shaders only read it
    const int16_t kind = layer->kind;
    if (kind == kColorGradientWash) {
      gradientWash(s, layer, u, v);
    } else if (colorKindIsProcedural(kind)) {
      s.layerMatrix = layerMatrixOf(texture, index);
      shadeProcedural(s, context, tileModeOf(state->layerTiles[index], layer->tiling),
                      &state->layerTiles[index].period);
    } else if (kind == kColorImageMap) {
      if (const PixMap *picture = state->pictures[index]) {
        // The picture's rows count from stripTop: with stripTop 128, sample row 130 reads picture
        // row 2. Without a picture the layer keeps ClearColor.
        getPixel(picture, s.column, s.row - state->stripTop, &s.layerColor.r, &s.layerColor.g,
                 &s.layerColor.b);
        s.layerColor.a = 1.0;
      }
    }
    // Kinds 0, 12, 14, negative kinds and an unconverted Solid Color keep
    // ClearColor: opaque black.
    if (holder && holder->useCaches && index < holder->cacheCount)
      cacheWrite(holder, index, s.column, s.row, s.layerColor);
  }
  compositeLayer(s.layerColor, d, layer->transferMode);
}

void shadeProcedural(SampleState &s, ShadingContext &context, int16_t tileMode,
                     const LatticePeriod *period) {
  // Each pass overwrites shadingPoint, so the shifts all start from this copy and do not add up.
  const Point3 p = s.shadingPoint;
  setPeriod(context, tileMode == kTilePeriodic ? period : nullptr);
  if (tileMode == kTileBlend) {
    constexpr int16_t kRecordPasses[] = {TileShiftX, TileShiftY, TileShiftXY};
    for (int16_t pass : kRecordPasses) {
      s.shadingPoint = setTilePass(context.tile, tileFrame(s), p, pass);
      shadeLayer(s, context);
      // The colour of a recording pass is dropped; what the blend needs from it is kept in
      // context.tile.
      s.layerColor = ClearColor;
    }
    // The blend pass comes last because it combines the values that the three shifted passes
    // recorded.
    s.shadingPoint = setTilePass(context.tile, tileFrame(s), p, TileBlend);
  } else {
    s.shadingPoint = setTilePass(context.tile, tileFrame(s), p, TilePlain);
  }
  shadeLayer(s, context);
  // The period is taken off again so that the next user of this context does not inherit the
  // layer's lattice.
  setPeriod(context, nullptr);
  Rgba &c = s.layerColor;
  // A red of 1.3 becomes 1 and -0.2 becomes 0; alpha is left as the shader set it.
  c.r = c.r < 0.0 ? 0.0 : c.r > 1.0 ? 1.0 : c.r;
  c.g = c.g < 0.0 ? 0.0 : c.g > 1.0 ? 1.0 : c.g;
  c.b = c.b < 0.0 ? 0.0 : c.b > 1.0 ? 1.0 : c.b;
}

void textureColor(Texture *texture, ShadingContext &context, const Point3 &point,
                  const Point3 &normal, double u, double v, Rgba *colour) {
  if (!texture->sample.renderState) return;
  convertSolidLayers(texture);
  // This writes the texture's own sample state, so two calls on one texture must not overlap.
  evaluateSample(texture, texture->sample, context, point, normal, u, v, colour);
}

} // namespace qx
