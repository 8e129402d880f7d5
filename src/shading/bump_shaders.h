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

// The shader of a kind, or null for a kind that runs none here (the kinds'
// names and what each reads are in the kinds' table, frame/kinds.h).
BumpShader bumpShader(int16_t kind);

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
