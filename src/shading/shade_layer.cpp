// The colour-shader dispatch: one line per kind.
#include <iterator>

#include "shading/shader_kit.h"
#include "shading/shaders.h"
#include "support/matrix.h"

namespace qx {

namespace {

// The shader of each kind, in kind order; the kinds' names and what each
// reads are in the kinds' table (frame/kinds.h). Kinds without a function are
// made by the colour evaluation itself (solid colour, wash, picture, filter)
// or paint nothing.
constexpr ColorShadeFn kColorShaders[] = {
    nullptr,             // 0
    nullptr,             // 1: becomes a gradient wash
    shadeClouds,         // 2
    shadeMarble,         // 3
    shadeWood,           // 4
    shadeCheckers,       // 5
    shadeSpots,          // 6
    shadeAgate,          // 7
    shadeGranite,        // 8
    nullptr,             // 9: gradientWash
    nullptr,             // 10
    nullptr,             // 11
    nullptr,             // 12
    nullptr,             // 13
    nullptr,             // 14
    shadeSineSum,        // 15
    shadeSphericalRings, // 16
    shadeRidged,         // 17
    shadeLobes,          // 18
    shadePoweredNoise,   // 19
    shadeGrain,          // 20
    shadeCellular,       // 21
    nullptr,             // 22
    nullptr,             // 23
    shadeVectorColor,    // 24
};
static_assert(std::size(kColorShaders) == kColorShaderKinds, "one line per colour kind");

} // namespace

void shadeLayer(SampleState &sample, ShadingContext &context) {
  const ColorLayer *layer = sample.currentLayer;
  if (!layer) return;
  sample.texturePoint = transformPoint(sample.layerMatrix, sample.shadingPoint);
  // Negative kinds become large here and fall outside the table.
  const uint16_t kind = static_cast<uint16_t>(layer->kind);
  if (kind >= kColorShaderKinds) return;
  if (ColorShadeFn shade = kColorShaders[kind]) shade(sample, context, *layer);
}

bool hasColorShader(int16_t kind) {
  return kind >= 0 && kind < kColorShaderKinds && kColorShaders[kind] != nullptr;
}

} // namespace qx
