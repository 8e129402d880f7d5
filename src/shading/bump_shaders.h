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

struct BumpKind {
  const char *name; // the kind's name in the bump-shader name list
  BumpShader shade; // null: the kind runs no shader here
};

// Kinds 0..11, one line each, as the bump-shader name list has them.
inline constexpr int kBumpKindCount = 12;

// The table line of a kind, or null for a kind beyond the table.
const BumpKind *bumpKind(int16_t kind);

// Runs the shader of the texture's bump kind on its sample state. Kinds
// without a shader (0 "None", 6 "Bump Map", 7, 10 and beyond) leave the
// normal untouched.
void shadeBump(Texture *texture);

// The shaders of the table, for the lighting and for tests.
void shadeWaves(const BumpLayer &bump, SampleState &sample);      // kind 1
void shadeRipples(const BumpLayer &bump, SampleState &sample);    // kind 2
void shadeWrinkles(const BumpLayer &bump, SampleState &sample);   // kind 3
void shadeBumps(const BumpLayer &bump, SampleState &sample);      // kind 4
void shadeDents(const BumpLayer &bump, SampleState &sample);      // kind 5
void shadeCellRelief(const BumpLayer &bump, SampleState &sample); // kind 8, by pictureMapping
void shadeLobeRelief(const BumpLayer &bump, SampleState &sample); // kind 9

} // namespace qx
