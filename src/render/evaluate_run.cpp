// The evaluation of a run of samples, stage by stage.

#include "render/evaluate_run.h"

#include "colormap/colormap.h"
#include "render/caches.h"
#include "render/composite.h"
#include "render/evaluate.h"
#include "render/lighting.h"
#include "render/lighting_run.h"
#include "render/prepare.h"
#include "shading/batch_shaders.h"
#include "shading/bump_normal.h"
#include "shading/shaders.h"
#include "support/matrix.h"

namespace qx {
namespace {

constexpr Point3 kUnitNormal{0.0, 0.0, 1.0};

// The layer's batch form when a run may take it: a procedural layer that is
// shaded (not served from its cache slot) and, when it tiles, blends its value
// t and keeps no state (the passes of one sample run together).
ColorValuesFn runShader(const RenderState *state, int16_t index, const ColorLayer *layer) {
  if (!layer || layer->transferMode < 0 || servedByCache(state, index)) return nullptr;
  if (tileModeOf(state->layerTiles[index], layer->tiling) == kTileBlend &&
      (layer->kind == kColorRandomGrain || layer->kind == kColorCellular))
    return nullptr;
  return colorValuesShader(layer->kind);
}

// Whether shading the layer draws random numbers or uses the cell caches.
bool layerKeepsState(const Texture *texture, const RenderState *state, int16_t index) {
  const ColorLayer *layer = GetLayer(texture, index);
  if (!layer || layer->transferMode < 0 || servedByCache(state, index)) return false;
  return layer->kind == kColorRandomGrain || layer->kind == kColorCellular;
}

// Whether the bump and lighting step draws random numbers or uses the cells.
bool lightingKeepsState(const Texture *texture) {
  if (texture->bump.kind == kBumpCellular) return true;
  for (const Light &light : texture->lights)
    if (light.state && light.diffuse > 0.0 && light.randomness > 0.0) return true;
  return false;
}

// Starts sample i of a stage: its pixel, its point and the geometry's answer
// for it. A flat surface covers every pixel and leaves the upright normal and
// the point as they are, so its question needs no asking.
int16_t startSample(const Texture *texture, SampleState &s, const SampleRun &run, int i) {
  s.column = run.column[i];
  s.row = run.row;
  s.shadingPoint = Point3{run.x[i], run.y, run.z};
  if (geometryIsFlat(texture->geometryType)) {
    s.normal = kUnitNormal;
    return 1;
  }
  return runGeometry(texture, s, kUnitNormal, run.z);
}

// The points of one tiling pass over the run, in the layer's space.
struct PassPoints {
  double x[kSampleRun], y[kSampleRun], z[kSampleRun];
  void put(int i, const Point3 &p) { x[i] = p.x, y[i] = p.y, z[i] = p.z; }
  PointBatch batch(int n) const { return {x, y, z, n}; }
};

// The passes of a tiled layer in the order shadeProcedural takes them; the
// blend pass last.
constexpr int16_t kTiledPasses[] = {TileShiftX, TileShiftY, TileShiftXY, TileBlend};

// Layer `index` over the run through its batch form: the samples' geometry
// and texture points, the values (of the three shifted passes too, and their
// blend, when the layer tiles), then each sample's colour map, clamp, cache
// pixel and compositing, as evaluateLayer and shadeProcedural do.
void layerInRun(const Texture *texture, SampleState &s, ShadingContext &context, int16_t index,
                const ColorLayer *layer, ColorValuesFn values, SampleRun &run, int16_t *inside) {
  RenderState *state = s.renderState;
  const MatrixPair &matrix = layerMatrixOf(texture, index);
  const LayerTile &tile = state->layerTiles[index];
  const bool tiled = tileModeOf(tile, layer->tiling) == kTileBlend;
  const int passes = tiled ? 4 : 1;
  PassPoints points[4];
  double fx[kSampleRun], fy[kSampleRun], t[4][kSampleRun];
  s.currentLayer = const_cast<ColorLayer *>(layer); // the shaders only read it
  s.layerMatrix = matrix;
  for (int i = 0; i < run.n; ++i) {
    inside[i] = startSample(texture, s, run, i);
    const TileFrame frame{s.originX, s.originY, s.column, s.row, s.width, s.height};
    if (!tiled) {
      // The plain pass leaves the point as it is and the value unblended.
      points[0].put(
          i, transformPoint(matrix, setTilePass(context.tile, frame, s.shadingPoint, TilePlain)));
      continue;
    }
    for (int k = 0; k < 4; ++k)
      points[k].put(i, transformPoint(matrix, setTilePass(context.tile, frame, s.shadingPoint,
                                                          kTiledPasses[k])));
    fx[i] = context.tile.fx, fy[i] = context.tile.fy;
  }
  setPeriod(context, tile.mode == kTilePeriodic ? &tile.period : nullptr);
  for (int k = 0; k < passes; ++k) values(*layer, points[k].batch(run.n), t[k], context);
  setPeriod(context, nullptr);
  double *value = t[passes - 1];
  if (tiled)
    for (int i = 0; i < run.n; ++i) {
      TileState &tile = context.tile;
      tile.value2 = t[0][i], tile.value1 = t[1][i], tile.value5 = t[2][i];
      tile.fx = fx[i], tile.fy = fy[i];
      blendTileValue(tile, &value[i]);
    }
  PixMap *holder = state->cacheHolder;
  const bool cached = holder && holder->useCaches && index < holder->cacheCount;
  for (int i = 0; i < run.n; ++i) {
    // The colour is worked on as a value: the lookup and the cache each
    // have a copy of their own in memory, so that the compositing never
    // reads back, two at a time, fields just stored one by one.
    Rgba looked = ClearColor;
    colorMapGetColor(layer->colorMap, value[i], &looked);
    Rgba c = looked;
    c.r = c.r < 0.0 ? 0.0 : c.r > 1.0 ? 1.0 : c.r;
    c.g = c.g < 0.0 ? 0.0 : c.g > 1.0 ? 1.0 : c.g;
    c.b = c.b < 0.0 ? 0.0 : c.b > 1.0 ? 1.0 : c.b;
    if (cached) {
      const Rgba kept = c;
      cacheWrite(holder, index, run.column[i], run.row, kept);
    }
    compositeLayer(c, &run.colour[i], layer->transferMode);
    s.layerColor = c;
  }
  const PassPoints &last = points[passes - 1];
  s.texturePoint = Point3{last.x[run.n - 1], last.y[run.n - 1], last.z[run.n - 1]};
}

// Whether layer `index` is the wash a Solid Color layer became, shaded (not
// served from its cache slot): one colour for every sample.
bool solidWash(const RenderState *state, int16_t index, const ColorLayer *layer) {
  return layer && layer->transferMode >= 0 && layer->kind == kColorGradientWash &&
         layer->washType == kWashSolid && !servedByCache(state, index);
}

// A solid wash over the run: its colour worked out once, as evaluateLayer
// works it out for each sample, then each sample's cache pixel and
// compositing. Replacing by an opaque colour is the colour itself.
void solidInRun(const Texture *texture, SampleState &s, int16_t index, const ColorLayer *layer,
                SampleRun &run, int16_t *inside) {
  s.layerColor = ClearColor;
  s.currentLayer = const_cast<ColorLayer *>(layer); // the shaders only read it
  gradientWash(s, layer, run.u[0], run.v);
  const Rgba c = s.layerColor;
  PixMap *holder = s.renderState->cacheHolder;
  const bool cached = holder && holder->useCaches && index < holder->cacheCount;
  const bool replaces = layer->transferMode == kTransferReplace && c.a == 1.0;
  for (int i = 0; i < run.n; ++i) {
    inside[i] = startSample(texture, s, run, i);
    if (cached) cacheWrite(holder, index, run.column[i], run.row, c);
    if (replaces)
      run.colour[i] = c;
    else
      compositeLayer(c, &run.colour[i], layer->transferMode);
  }
}

// 1/32767: a rand draw of 0..32767 as a fraction of 0..1.
constexpr double kRandScale = 3.051850947599719e-05;

// The bump and lighting step over the run, as shadeSurface takes it: each
// sample's geometry, tiling passes of the bump, Bump Map picture and random
// draws in turn (with its bump when the bump kind has no batch form or the
// bump tiles), then the bump perturbations of the batch form and the lighting
// of the run. Without `light` only the normals are worked out, for the maps.
void lightingInRun(const Texture *texture, SampleState &s, ShadingContext &context, SampleRun &run,
                   int16_t *inside, bool light) {
  const RenderState *state = s.renderState;
  const bool picture = state && state->bumpPicture && texture->bump.kind == kBumpMap;
  // A tile is lit as one point, so that its opposite edges match.
  const bool tiled = litAsTile(texture);
  const LayerTile *bumpTile = state ? &state->bumpTile : nullptr;
  const bool blended = bumpTile ? tileModeOf(*bumpTile, texture->bump.tiling) == kTileBlend
                                : texture->bump.tiling == 1.0;
  setPeriod(context, bumpTile && bumpTile->mode == kTilePeriodic ? &bumpTile->period : nullptr);
  const LatticeBasis *period = periodXYZ(context);
  const BumpValuesFn bump = blended ? nullptr : bumpValuesShader(texture->bump.kind);
  // Without a bump the plain pass only sets the pass (the point stays as it
  // is) and nothing perturbs the normal: the pass is set once, after the run,
  // as the last sample's passes leave it.
  const bool noBump = !blended && texture->bump.kind == kBumpNone;
  LitRun lit;
  lit.n = run.n;
  double tx[kSampleRun], ty[kSampleRun], tz[kSampleRun];
  for (int i = 0; i < run.n; ++i) {
    inside[i] = startSample(texture, s, run, i);
    if (run.maps) {
      run.maps[i].height = surfaceHeight(texture, s, run.z);
      run.maps[i].geometryNormal = s.normal;
    }
    if (!noBump) bumpPasses(texture, s, context);
    s.layerColor = run.colour[i];
    if (picture) bumpFromPicture(state->bumpPicture, texture, s, state->stripTop);
    if (bump) {
      const Point3 q = transformPoint(bumpMatrixOf(s), s.shadingPoint);
      tx[i] = q.x, ty[i] = q.y, tz[i] = q.z;
    } else if (!noBump) {
      perturbNormal(texture, s, context);
    }
    const Point3 q = tiled ? Point3{0.0, 0.0, 0.0} : s.shadingPoint;
    lit.qx[i] = q.x, lit.qy[i] = q.y, lit.qz[i] = q.z;
    lit.nx[i] = s.normal.x, lit.ny[i] = s.normal.y, lit.nz[i] = s.normal.z;
    lit.r[i] = run.colour[i].r, lit.g[i] = run.colour[i].g, lit.b[i] = run.colour[i].b;
    for (int k = 0; light && k < 3; ++k) {
      const Light &l = texture->lights[k];
      if (l.state && l.diffuse > 0.0 && l.randomness > 0.0)
        lit.draw[k][i] = (qx::rand(context.random) & 0x7FFF) * kRandScale;
    }
  }
  if (noBump && run.n > 0)
    setTilePass(context.tile, {s.originX, s.originY, s.column, s.row, s.width, s.height},
                s.shadingPoint, TilePlain);
  if (bump) {
    double vx[kSampleRun], vy[kSampleRun], vz[kSampleRun];
    bump(texture->bump, {tx, ty, tz, run.n, period}, vx, vy, vz);
    setPeriod(context, nullptr);
    for (int i = 0; i < run.n; ++i) {
      // The plain pass adds the perturbation unblended.
      Point3 normal{lit.nx[i], lit.ny[i], lit.nz[i]};
      setNormalised(normal, {normal.x + vx[i], normal.y + vy[i], normal.z + vz[i]});
      lit.nx[i] = normal.x, lit.ny[i] = normal.y, lit.nz[i] = normal.z;
    }
    s.texturePoint = Point3{tx[run.n - 1], ty[run.n - 1], tz[run.n - 1]};
  }
  if (run.maps)
    for (int i = 0; i < run.n; ++i) run.maps[i].normal = Point3{lit.nx[i], lit.ny[i], lit.nz[i]};
  if (!light) return;
  lightRun(texture, lit);
  for (int i = 0; i < run.n; ++i) run.colour[i] = Rgba{lit.r[i], lit.g[i], lit.b[i], 0.0};
  s.layerColor = run.colour[run.n - 1];
}

} // namespace

bool evaluatesInRuns(const Texture *texture, bool preview) {
  const RenderState *state = texture->sample.renderState;
  if (!state) return false;
  int stateful = 0;
  for (int16_t i = 0; i < evaluatedLayers(texture); ++i)
    if (layerInView(texture, i) && layerKeepsState(texture, state, i)) ++stateful;
  const bool stateLit = lightingKeepsState(texture);
  if (lightingRuns(texture) && stateLit) ++stateful;
  if (preview && stateLit) ++stateful;
  return stateful <= 1;
}

bool runReplacesWorking(const Texture *texture) {
  const RenderState *state = texture->sample.renderState;
  if (!state) return false;
  for (int16_t index = static_cast<int16_t>(evaluatedLayers(texture) - 1); index >= 0; --index) {
    if (!layerInView(texture, index)) continue;
    const ColorLayer *layer = GetLayer(texture, index);
    if (!solidWash(state, index, layer) || layer->transferMode != kTransferReplace) return false;
    Rgba c = ClearColor;
    colorMapGetColor(layer->colorMap, 0.0, &c);
    return c.a == 1.0;
  }
  return false;
}

void evaluateRun(const Texture *texture, SampleState &s, ShadingContext &context, SampleRun &run) {
  if (run.n <= 0) return;
  const RenderState *state = s.renderState;
  s.normal = kUnitNormal;
  int16_t inside[kSampleRun];
  bool asked = false;
  for (int16_t index = static_cast<int16_t>(evaluatedLayers(texture) - 1); index >= 0; --index) {
    if (!layerInView(texture, index)) continue;
    asked = true;
    const ColorLayer *layer = GetLayer(texture, index);
    if (solidWash(state, index, layer)) {
      solidInRun(texture, s, index, layer, run, inside);
      continue;
    }
    if (ColorValuesFn values = runShader(state, index, layer)) {
      layerInRun(texture, s, context, index, layer, values, run, inside);
      continue;
    }
    for (int i = 0; i < run.n; ++i) {
      inside[i] = startSample(texture, s, run, i);
      evaluateLayer(texture, s, context, index, run.u[i], run.v, &run.colour[i]);
    }
  }
  if (run.maps)
    for (int i = 0; i < run.n; ++i) run.maps[i].albedo = run.colour[i];
  if (lightingRuns(texture)) {
    asked = true;
    lightingInRun(texture, s, context, run, inside, true);
  } else if (run.maps) {
    // The maps' normal of a surface that is not lit, in a context of its own.
    lightingInRun(texture, s, *run.mapsContext, run, inside, false);
    asked = true;
  }
  if (!asked)
    for (int i = 0; i < run.n; ++i) {
      inside[i] = startSample(texture, s, run, i);
    }
  for (int i = 0; i < run.n; ++i) {
    if (run.maps) run.maps[i].inside = inside[i];
    if (!inside[i]) run.colour[i] = ClearColor;
  }
}

} // namespace qx
