// What the colour shaders share: their signature, the common ending and the
// turbulent displacement, and the list of shaders that the dispatch runs.
#pragma once

#include "colormap/colormap.h"
#include "frame/sample_state.h"
#include "frame/texture.h"
#include "shading/noise.h"
#include "shading/shading_context.h"
#include "support/rand.h"

namespace qx {

// A shader reads the layer and the sample's texture point and writes the
// sample's layer colour (and may move the texture point); the context gives it
// the tiling pass, the cell caches and the random generator.
using ColorShade = void(SampleState &sample, ShadingContext &context, const ColorLayer &layer);
using ColorShadeFn = ColorShade *;

// The common ending: the tiling blend, then the layer's colour map, which
// clamps t to 0..1.
inline void finishShade(SampleState &sample, ShadingContext &context, const ColorLayer &layer,
                        double t) {
  blendTileValue(context.tile, &t);
  colorMapGetColor(layer.colorMap, t, &sample.layerColor);
}

// p += amount * vectorTurbulence(p), componentwise, over the period lattice
// of the layer when it tiles periodically.
inline void displace(Point3 &p, double amount, const LatticeBasis *period) {
  const Point3 d = vectorTurbulence(p.x, p.y, p.z, period);
  p.x = p.x + amount * d.x;
  p.y = p.y + amount * d.y;
  p.z = p.z + amount * d.z;
}

// The value t of Cellular at the (displaced) texture point p, from the
// context's cell caches and generator.
double cellularValue(ShadingContext &context, const ColorLayer &layer, const Point3 &p);

// The value t of Grain of amplitude c: one draw from the generator.
inline double grainValue(RandomState &random, double c) {
  return ((qx::rand(random) % 10000) * 0.0001 - 0.5) * c + 0.5;
}

ColorShade shadeClouds;   // kind 2
ColorShade shadeMarble;   // kind 3
ColorShade shadeWood;     // kind 4
ColorShade shadeCheckers; // kind 5
ColorShade shadeSpots;    // kind 6
ColorShade shadeAgate;    // kind 7
ColorShade shadeGranite;  // kind 8

ColorShade shadeSineSum;        // kind 15
ColorShade shadeSphericalRings; // kind 16
ColorShade shadeRidged;         // kind 17
ColorShade shadeLobes;          // kind 18
ColorShade shadePoweredNoise;   // kind 19
ColorShade shadeGrain;          // kind 20
ColorShade shadeCellular;       // kind 21
ColorShade shadeVectorColor;    // kind 24

} // namespace qx
