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
#include "support/matrix.h"

namespace qx {
namespace {

constexpr Point3 kUnitNormal{0.0, 0.0, 1.0};

// The layer's batch form when a run may take it: a procedural layer that does
// not tile, shaded (not served from its cache slot).
ColorValuesFn runShader(const RenderState *state, int16_t index, const ColorLayer *layer) {
  if (!layer || layer->transferMode < 0 || layer->tiling == 1.0) return nullptr;
  if (servedByCache(state, index)) return nullptr;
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

void startSample(SampleState &s, const SampleRun &run, int i) {
  s.column = run.column[i];
  s.row = run.row;
  s.shadingPoint = Point3{run.x[i], run.y, run.z};
}

// Layer `index` over the run through its batch form: the samples' geometry
// and texture points, the values, then each sample's colour map, clamp,
// cache pixel and compositing, as evaluateLayer and shadeProcedural do.
void layerInRun(const Texture *texture, SampleState &s, ShadingContext &context, int16_t index,
                const ColorLayer *layer, ColorValuesFn values, SampleRun &run, int16_t *inside) {
  RenderState *state = s.renderState;
  const MatrixPair &matrix = state->layerMatrices[index];
  double px[kSampleRun], py[kSampleRun], pz[kSampleRun], t[kSampleRun];
  s.currentLayer = const_cast<ColorLayer *>(layer); // the shaders only read it
  s.layerMatrix = matrix;
  for (int i = 0; i < run.n; ++i) {
    startSample(s, run, i);
    inside[i] = runGeometry(texture, s, kUnitNormal, run.z);
    // The plain pass leaves the point as it is and the value unblended.
    const Point3 q =
        setTilePass(context.tile, {s.originX, s.originY, s.column, s.row, s.width, s.height},
                    s.shadingPoint, TilePlain);
    const Point3 p = transformPoint(matrix, q);
    px[i] = p.x, py[i] = p.y, pz[i] = p.z;
  }
  values(*layer, {px, py, pz, run.n}, t, context);
  PixMap *holder = state->cacheHolder;
  const bool cached = holder && holder->useCaches && index < holder->cacheCount;
  for (int i = 0; i < run.n; ++i) {
    Rgba c = ClearColor;
    colorMapGetColor(layer->colorMap, t[i], &c);
    c.r = c.r < 0.0 ? 0.0 : c.r > 1.0 ? 1.0 : c.r;
    c.g = c.g < 0.0 ? 0.0 : c.g > 1.0 ? 1.0 : c.g;
    c.b = c.b < 0.0 ? 0.0 : c.b > 1.0 ? 1.0 : c.b;
    if (cached) cacheWrite(holder, index, run.column[i], run.row, c);
    compositeLayer(c, &run.colour[i], layer->transferMode);
    s.layerColor = c;
  }
  s.texturePoint = Point3{px[run.n - 1], py[run.n - 1], pz[run.n - 1]};
}

// 1/32767: a rand draw of 0..32767 as a fraction of 0..1.
constexpr double kRandScale = 3.051850947599719e-05;

// The bump and lighting step over the run, as shadeSurface takes it for a
// bump layer that does not tile: each sample's geometry, Bump Map picture and
// random draws in turn (with its bump when the bump kind has no batch form),
// then the bump perturbations of the batch form and the lighting of the run.
void lightingInRun(const Texture *texture, SampleState &s, ShadingContext &context, SampleRun &run,
                   int16_t *inside) {
  const RenderState *state = s.renderState;
  const bool picture = state && state->bumpPicture && texture->bump.kind == kBumpMap;
  const BumpValuesFn bump = bumpValuesShader(texture->bump.kind);
  LitRun lit;
  lit.n = run.n;
  double tx[kSampleRun], ty[kSampleRun], tz[kSampleRun];
  for (int i = 0; i < run.n; ++i) {
    startSample(s, run, i);
    inside[i] = runGeometry(texture, s, kUnitNormal, run.z);
    s.shadingPoint =
        setTilePass(context.tile, {s.originX, s.originY, s.column, s.row, s.width, s.height},
                    s.shadingPoint, TilePlain);
    s.layerColor = run.colour[i];
    if (picture) bumpFromPicture(state->bumpPicture, texture, s, state->stripTop);
    if (bump) {
      const Point3 p = transformPoint(s.bumpMatrix, s.shadingPoint);
      tx[i] = p.x, ty[i] = p.y, tz[i] = p.z;
    } else {
      perturbNormal(texture, s, context);
    }
    lit.qx[i] = s.shadingPoint.x, lit.qy[i] = s.shadingPoint.y, lit.qz[i] = s.shadingPoint.z;
    lit.nx[i] = s.normal.x, lit.ny[i] = s.normal.y, lit.nz[i] = s.normal.z;
    lit.r[i] = run.colour[i].r, lit.g[i] = run.colour[i].g, lit.b[i] = run.colour[i].b;
    for (int k = 0; k < 3; ++k) {
      const Light &light = texture->lights[k];
      if (light.state && light.diffuse > 0.0 && light.randomness > 0.0)
        lit.draw[k][i] = (qx::rand(context.random) & 0x7FFF) * kRandScale;
    }
  }
  if (bump) {
    double vx[kSampleRun], vy[kSampleRun], vz[kSampleRun];
    bump(texture->bump, {tx, ty, tz, run.n}, vx, vy, vz);
    for (int i = 0; i < run.n; ++i) {
      // The plain pass adds the perturbation unblended.
      Point3 normal{lit.nx[i], lit.ny[i], lit.nz[i]};
      setNormalised(normal, {normal.x + vx[i], normal.y + vy[i], normal.z + vz[i]});
      lit.nx[i] = normal.x, lit.ny[i] = normal.y, lit.nz[i] = normal.z;
    }
    s.texturePoint = Point3{tx[run.n - 1], ty[run.n - 1], tz[run.n - 1]};
  }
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
    if (ColorValuesFn values = runShader(state, index, layer)) {
      layerInRun(texture, s, context, index, layer, values, run, inside);
      continue;
    }
    for (int i = 0; i < run.n; ++i) {
      startSample(s, run, i);
      inside[i] = runGeometry(texture, s, kUnitNormal, run.z);
      evaluateLayer(texture, s, context, index, run.u[i], run.v, &run.colour[i]);
    }
  }
  if (lightingRuns(texture) && lightsInRuns(texture)) {
    asked = true;
    lightingInRun(texture, s, context, run, inside);
  } else if (lightingRuns(texture)) {
    asked = true;
    for (int i = 0; i < run.n; ++i) {
      startSample(s, run, i);
      inside[i] = runGeometry(texture, s, kUnitNormal, run.z);
      shadeSurface(texture, s, context, &run.colour[i]);
    }
  }
  if (!asked)
    for (int i = 0; i < run.n; ++i) {
      startSample(s, run, i);
      inside[i] = runGeometry(texture, s, kUnitNormal, run.z);
    }
  for (int i = 0; i < run.n; ++i)
    if (!inside[i]) run.colour[i] = ClearColor;
}

} // namespace qx
