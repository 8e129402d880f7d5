// The colour-shader dispatch: one line per kind.
#include <iterator>

#include "shading/shader_kit.h"
#include "shading/shaders.h"
#include "support/matrix.h"

namespace qx {

namespace {

struct ColorShader {
  const char *name;
  ColorShadeFn shade; // null: shadeLayer runs nothing for the kind
};

// Kinds 15 and above bear the bump-shader names. Kinds without a function are
// made by the colour evaluation itself (solid colour, wash, picture, filter)
// or paint nothing.
constexpr ColorShader kColorShaders[] = {
    {"None", nullptr},              // 0
    {"Solid Color", nullptr},       // 1: becomes a gradient wash
    {"Clouds", shadeClouds},        // 2
    {"Marble", shadeMarble},        // 3
    {"Wood", shadeWood},            // 4
    {"Checkers", shadeCheckers},    // 5
    {"Spots", shadeSpots},          // 6
    {"Agate", shadeAgate},          // 7
    {"Granite", shadeGranite},      // 8
    {"Gradient Wash", nullptr},     // 9: gradientWash
    {"Image Map", nullptr},         // 10
    {"Filter", nullptr},            // 11
    {"-", nullptr},                 // 12
    {"Layer Off", nullptr},         // 13
    {"-", nullptr},                 // 14
    {"None", shadeSineSum},         // 15
    {"Waves", shadeSphericalRings}, // 16
    {"Ripples", shadeRidged},       // 17
    {"Wrinkles", shadeLobes},       // 18
    {"Bumps", shadePoweredNoise},   // 19
    {"Dents", shadeGrain},          // 20
    {"Bump Map", shadeCellular},    // 21
    {"Unused", nullptr},            // 22
    {"Unused", nullptr},            // 23
    {"Unused", shadeVectorColor},   // 24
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
  if (ColorShadeFn shade = kColorShaders[kind].shade) shade(sample, context, *layer);
}

const char *colorShaderName(int16_t kind) {
  if (kind < 0 || kind >= kColorShaderKinds) return nullptr;
  return kColorShaders[kind].name;
}

} // namespace qx
