// The colour shaders as the colour evaluation calls them.
#pragma once

#include <cstdint>

#include "frame/texture.h"
#include "shading/shading_context.h"

namespace qx {

// Shades the sample state's current layer, a layer of kind 2..8 or 15 and
// above: sets the texture point to the shading point in the layer's space
// (the layer matrix) and runs the kind's shader, which writes the layer
// colour through the tiling blend and the layer's colour map. Kinds without a
// shader (22, 23, 25 and above, and those the evaluation handles itself)
// leave the layer colour as it is.
void shadeLayer(SampleState &sample, ShadingContext &context);
inline void shadeLayer(Texture *texture, ShadingContext &context) {
  shadeLayer(texture->sample, context);
}

// The gradient wash of kind 9: the layer's colour map at the position given by
// the wash type, u and v being the sample's place in the picture (0..1). A
// wash type outside -1..13 gives a colour of all zeros. Not tiled. Answers 0.
// The colour goes to the sample's layerColor.
int16_t gradientWash(SampleState &sample, const ColorLayer *layer, double u, double v);
inline int16_t gradientWash(Texture *texture, ColorLayer *layer, double u, double v) {
  return gradientWash(texture->sample, layer, u, v);
}

// Number of colour-shader kinds in the dispatch table (0..24).
inline constexpr int kColorShaderKinds = 25;

// Whether the dispatch runs a shader for the kind.
bool hasColorShader(int16_t kind);

} // namespace qx
