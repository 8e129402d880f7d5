// The bump shaders: each perturbs a sample's surface normal from its texture
// point and the bump layer's parameters, so that the lighting shows waves,
// ripples, wrinkles, bumps, dents or cellular relief.
#pragma once

#include <cstdint>

#include "frame/texture.h"
#include "shading/shading_context.h"

namespace qx {

// A shader reads the sample's texturePoint and normal and the bump layer, and
// writes only the sample's normal: perturbed and of unit length, or left as
// the caller set it where the perturbed normal has no length.
using BumpShade = void(const BumpLayer &bump, SampleState &sample, ShadingContext &context);
using BumpShader = BumpShade *;

struct BumpKind {
  const char *name; // the kind's name in the bump-shader name list
  BumpShader shade; // null: the kind runs no shader here
};

// Kinds 0..11, one line each, as the bump-shader name list has them.
inline constexpr int kBumpKindCount = 12;

// The table line of a kind, or null for a kind beyond the table.
const BumpKind *bumpKind(int16_t kind);

// Runs the shader of the texture's bump kind on the sample state. Kinds
// without a shader (0 "None", 6 "Bump Map", 7, 10 and beyond) leave the
// normal untouched.
void shadeBump(const Texture *texture, SampleState &sample, ShadingContext &context);

// The shaders of the table, for the lighting and for tests.
BumpShade shadeWaves;      // kind 1
BumpShade shadeRipples;    // kind 2
BumpShade shadeWrinkles;   // kind 3
BumpShade shadeBumps;      // kind 4
BumpShade shadeDents;      // kind 5
BumpShade shadeCellRelief; // kind 8, by pictureMapping
BumpShade shadeLobeRelief; // kind 9

} // namespace qx
