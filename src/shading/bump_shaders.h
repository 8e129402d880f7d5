// The bump shaders: each perturbs a sample's surface normal from its texture
// point and the bump layer's parameters, so that the lighting shows waves,
// ripples, wrinkles, bumps, dents or cellular relief.
#pragma once

#include <cstdint>

#include "frame/texture.h"

namespace qx {

// A shader reads the sample's texturePoint and normal and the bump layer, and
// writes only the sample's normal: perturbed and of unit length, or left as
// the caller set it where the perturbed normal has no length.
using BumpShader = void (*)(const BumpLayer &bump, SampleState &sample);

// The shader of a kind, or null for a kind that runs none here (the kinds'
// names and what each reads are in the kinds' table, frame/kinds.h).
BumpShader bumpShader(int16_t kind);

// Runs the shader of the texture's bump kind on its sample state. Kinds
// without a shader (0 "None", 6 "Bump Map", 7, 10 and beyond) leave the
// normal untouched.
void shadeBump(const Texture *texture, SampleState &sample);
inline void shadeBump(Texture *texture) {
  shadeBump(texture, texture->sample);
}

// The shaders of the table, for the lighting and for tests.
void shadeWaves(const BumpLayer &bump, SampleState &sample);      // kind 1
void shadeRipples(const BumpLayer &bump, SampleState &sample);    // kind 2
void shadeWrinkles(const BumpLayer &bump, SampleState &sample);   // kind 3
void shadeBumps(const BumpLayer &bump, SampleState &sample);      // kind 4
void shadeDents(const BumpLayer &bump, SampleState &sample);      // kind 5
void shadeCellRelief(const BumpLayer &bump, SampleState &sample); // kind 8, by pictureMapping
void shadeLobeRelief(const BumpLayer &bump, SampleState &sample); // kind 9

} // namespace qx
