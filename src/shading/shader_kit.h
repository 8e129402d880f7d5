// What the colour shaders share: their signature, the common ending and the
// turbulent displacement, and the list of shaders that the dispatch runs.
#pragma once

#include "colormap/colormap.h"
#include "frame/sample_state.h"
#include "frame/texture.h"
#include "shading/noise.h"
#include "shading/tile_pass.h"

namespace qx {

// A shader reads the layer and the sample's texture point and writes the
// sample's layer colour (and may move the texture point).
using ColorShadeFn = void (*)(SampleState &sample, const ColorLayer &layer);

// The common ending: the tiling blend, then the layer's colour map, which
// clamps t to 0..1.
inline void finishShade(SampleState &sample, const ColorLayer &layer, double t) {
  blendTileValue(&t);
  colorMapGetColor(layer.colorMap, t, &sample.layerColor);
}

// p += amount * vectorTurbulence(p), componentwise.
inline void displace(Point3 &p, double amount) {
  const Point3 d = vectorTurbulence(p.x, p.y, p.z);
  p.x = p.x + amount * d.x;
  p.y = p.y + amount * d.y;
  p.z = p.z + amount * d.z;
}

void shadeClouds(SampleState &sample, const ColorLayer &layer);   // kind 2
void shadeMarble(SampleState &sample, const ColorLayer &layer);   // kind 3
void shadeWood(SampleState &sample, const ColorLayer &layer);     // kind 4
void shadeCheckers(SampleState &sample, const ColorLayer &layer); // kind 5
void shadeSpots(SampleState &sample, const ColorLayer &layer);    // kind 6
void shadeAgate(SampleState &sample, const ColorLayer &layer);    // kind 7
void shadeGranite(SampleState &sample, const ColorLayer &layer);  // kind 8

void shadeSineSum(SampleState &sample, const ColorLayer &layer);        // kind 15
void shadeSphericalRings(SampleState &sample, const ColorLayer &layer); // kind 16
void shadeRidged(SampleState &sample, const ColorLayer &layer);         // kind 17
void shadeLobes(SampleState &sample, const ColorLayer &layer);          // kind 18
void shadePoweredNoise(SampleState &sample, const ColorLayer &layer);   // kind 19
void shadeGrain(SampleState &sample, const ColorLayer &layer);          // kind 20
void shadeCellular(SampleState &sample, const ColorLayer &layer);       // kind 21
void shadeVectorColor(SampleState &sample, const ColorLayer &layer);    // kind 24

} // namespace qx
