// The bump and lighting step: the bump layer perturbs the normal, then
// ambient, highlight and diffuse terms of up to three point lights light the
// composited colour.

#include "render/lighting.h"

#include "frame/host_settings.h"
#include "render/prepare.h"
#include "shading/bump_shaders.h"

#include <cmath>
#include <initializer_list>

namespace qx {
namespace {

// 1/32767: a rand draw of 0..32767 as a fraction of 0..1.
constexpr double kRandScale = 3.051850947599719e-05;

inline bool anyLightOn(const Texture *texture) {
  return texture->lights[0].state || texture->lights[1].state || texture->lights[2].state;
}

// Whether the bump goes through the tiling passes.
inline bool tiled(const Texture *texture) {
  // Without a render state the layer's own Tiling decides, and only a value of exactly 1.0 asks
  // for the passes.
  const RenderState *state = texture->sample.renderState;
  return state ? tileModeOf(state->bumpTile, texture->bump.tiling) == kTileBlend
               : texture->bump.tiling == 1.0;
}

inline double dot(const Point3 &a, const Point3 &b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline double length(const Point3 &v) {
  return std::sqrt(dot(v, v));
}

// Unit vector from a toward b.
inline Point3 toward(const Point3 &a, const Point3 &b) {
  // The length is not tested: a equal to b divides 0 by 0 and gives NaN components, which the
  // range tests in specularTerm and diffuseTerm have to catch.
  Point3 d{b.x - a.x, b.y - a.y, b.z - a.z};
  double l = length(d);
  return {d.x / l, d.y / l, d.z / l};
}

inline TileFrame tileFrame(const SampleState &s) {
  return {s.originX, s.originY, s.column, s.row, s.width, s.height};
}

} // namespace

bool litAsTile(const Texture *texture) {
  return texture->bump.tiling == 1.0 || PeriodicTile(texture);
}

const MatrixPair &bumpMatrixOf(const SampleState &s) {
  const RenderState *state = s.renderState;
  if (state && state->bumpTile.mode == kTilePeriodic) return state->bumpTile.matrix;
  return s.bumpMatrix;
}

void perturbNormal(const Texture *texture, SampleState &s, ShadingContext &context) {
  int16_t kind = texture->bump.kind;
  // These kinds leave the normal and texturePoint untouched; bumpSurface handles kBumpMap from its
  // picture instead.
  if (kind == kBumpNone || kind == kBumpMap) return;
  s.texturePoint = transformPoint(bumpMatrixOf(s), s.shadingPoint);
  const RenderState *state = s.renderState;
  // The period is set just for the shader call and cleared right after, so that later work in the
  // same context does not inherit it.
  setPeriod(context,
            state && state->bumpTile.mode == kTilePeriodic ? &state->bumpTile.period : nullptr);
  shadeBump(texture, s, context);
  setPeriod(context, nullptr);
}

void bumpPasses(const Texture *texture, SampleState &s, ShadingContext &context) {
  // Every pass starts from this saved point and from n0, since the loop overwrites both fields;
  // otherwise shifts and perturbations would add up from pass to pass.
  const Point3 p = s.shadingPoint;
  const TileFrame frame = tileFrame(s);
  if (tiled(texture)) {
    // The shifted samples only record the bump shader's perturbation for the
    // blend of the final pass; lighting them would be thrown away.
    const Point3 n0 = s.normal;
    for (int16_t pass : {TileShiftX, TileShiftY, TileShiftXY}) {
      s.shadingPoint = setTilePass(context.tile, frame, p, pass);
      s.normal = n0;
      perturbNormal(texture, s, context);
    }
    // Set last, because the blend needs the three recorded passes; the caller must run
    // perturbNormal next, as bumpSurface does, to perturb the sample itself.
    s.shadingPoint = setTilePass(context.tile, frame, p, TileBlend);
    s.normal = n0;
  } else {
    s.shadingPoint = setTilePass(context.tile, frame, p, TilePlain);
  }
}

void bumpSurface(const Texture *texture, SampleState &s, ShadingContext &context,
                 const Rgba &colour) {
  bumpPasses(texture, s, context);
  s.layerColor = colour;
  const RenderState *state = s.renderState;
  // A picture bump and a shader bump exclude each other: for kBumpMap the perturbNormal call below
  // returns at once.
  if (state && state->bumpPicture && texture->bump.kind == kBumpMap)
    bumpFromPicture(state->bumpPicture, texture, s, state->stripTop);
  perturbNormal(texture, s, context);
}

void shadeSurface(const Texture *texture, SampleState &s, ShadingContext &context, Rgba *colour) {
  bumpSurface(texture, s, context, *colour);
  lightSurface(texture, s, context);
  s.layerColor.r = clampUnit(s.layerColor.r);
  s.layerColor.g = clampUnit(s.layerColor.g);
  s.layerColor.b = clampUnit(s.layerColor.b);
  *colour = s.layerColor;
}

void bumpAndLight(const Texture *texture, SampleState &s, ShadingContext &context) {
  // No tile pass is set here, so the caller sets one first, as lightPreviewSample does with
  // TilePlain.
  perturbNormal(texture, s, context);
  lightSurface(texture, s, context);
}

void lightSurface(const Texture *texture, SampleState &s, ShadingContext &context) {
  // The light is gathered apart from layerColor, because each term still reads layerColor as the
  // unlit surface colour.
  Rgba sum{0.0, 0.0, 0.0, 0.0};
  const double ambient = texture->ambient;
  if (ambient != 0.0) {
    sum.r += s.layerColor.r * ambient;
    sum.g += s.layerColor.g * ambient;
    sum.b += s.layerColor.b * ambient;
  }
  addLights(texture, s, context.random, &sum);
  s.layerColor = sum;
}

void addLights(const Texture *texture, const SampleState &s, RandomState &random, Rgba *sum) {
  if (!anyLightOn(texture)) return;
  // A tile is lit as one point, so that its opposite edges match.
  const Point3 q = litAsTile(texture) ? Point3{0.0, 0.0, 0.0} : s.shadingPoint;
  const Point3 v = toward(q, EyePoint);
  // The order of the lights is part of the result: each one with diffuse and randomness above 0
  // takes the next draw from the shared generator.
  for (const Light &light : texture->lights) {
    if (!light.state) continue;
    const Point3 lk = toward(q, light.location);
    if (light.specular > 0.0) specularTerm(texture, s, lk, v, light, sum);
    if (light.diffuse > 0.0) diffuseTerm(texture, s, random, lk, light, sum);
  }
}

void specularTerm(const Texture *texture, const SampleState &s, const Point3 &lk, const Point3 &v,
                  const Light &light, Rgba *sum) {
  const Point3 hv{(lk.x + v.x) * 0.5, (lk.y + v.y) * 0.5, (lk.z + v.z) * 0.5};
  const double hl = length(hv);
  // The cosine between the normal and the halfway vector; hl is 0 when light and eye lie in
  // opposite directions. With lk (0.6, 0, 0.8), and v and the normal (0, 0, 1), hv is (0.3, 0,
  // 0.9) and f about 0.949; a roughness of 0.1 makes e 10 and f about 0.59.
  double f = hl == 0.0 ? 0.0 : dot(hv, s.normal) / hl;
  const double e = 1.0 / texture->roughness;
  if (e != 1.0 && f != 0.0 && f == f) f = std::pow(f, e);
  // A value out of range is dropped, not clamped: 1.2 gives 0. The negated test catches a NaN too.
  if (!(f >= 0.0 && f <= 1.0)) f = 0.0;
  const double g = f * light.specular;
  const double metal = texture->metallicity;
  // For a light channel of 1.0, a surface channel of 0.2 and metal 0.5, the highlight's channel is
  // 1.0 - 0.8 * 0.5 = 0.6.
  if (metal != 0.0) {
    // A fully metallic highlight takes the surface colour.
    sum->r += g * (light.color.r - (light.color.r - s.layerColor.r) * metal);
    sum->g += g * (light.color.g - (light.color.g - s.layerColor.g) * metal);
    sum->b += g * (light.color.b - (light.color.b - s.layerColor.b) * metal);
  } else {
    sum->r += g * light.color.r;
    sum->g += g * light.color.g;
    sum->b += g * light.color.b;
  }
}

void diffuseTerm(const Texture *texture, const SampleState &s, RandomState &random,
                 const Point3 &lk, const Light &light, Rgba *sum) {
  double d = dot(s.normal, lk);
  // A surface facing away keeps a trace of light, and the power below never gets a negative base;
  // with dullness 0.5 the trace becomes about 0.022.
  if (d < 0.0) d = 0.0005;
  if (texture->dullness != 1.0) d = std::pow(d, texture->dullness);
  // Written as a negation so that a NaN becomes 0 as well; d < 0.0 would let it through.
  if (!(d >= 0.0)) d = 0.0;
  // With d 0.1, diffuse 1 and randomness 0.2, e ends between 0.1 and about -0.1, depending on the
  // draw.
  double e = d * light.diffuse;
  // The draw may make e negative and darken the sample.
  if (light.randomness > 0.0) e -= (qx::rand(random) & 0x7FFF) * kRandScale * light.randomness;
  sum->r += s.layerColor.r * light.color.r * e;
  sum->g += s.layerColor.g * light.color.g * e;
  sum->b += s.layerColor.b * light.color.b * e;
}

} // namespace qx
