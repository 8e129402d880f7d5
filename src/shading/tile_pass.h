// Seamless-tiling sample passes: a shader's raw result is recorded for three
// shifted samples and blended into the final sample, so that a pixel map's
// opposite edges match. The passes of one sample share a TileState, which
// the shading context of the evaluating thread holds.
#pragma once

#include <cstdint>

#include "support/types.h"

namespace qx {

enum TilePass : int16_t {
  TilePlain = 0,   // plain sample, no tiling
  TileShiftY = 1,  // record the sample at y + 2B
  TileShiftX = 2,  // record the sample at x + 2A
  TileShiftXY = 5, // record the sample at x + 2A, y + 2B
  TileBlend = 6,   // final sample, blended with the three recorded ones
};

// What the tiling passes need from a texture's sample state.
struct TileFrame {
  double originX, originY; // A, B: world point of the sample at column 0, row 0
  int16_t column, row;     // pixel being rendered
  int16_t width, height;   // pixel map
};

// The pass being shaded and what the shifted passes recorded for the blend.
struct TileState {
  int16_t pass = TilePlain;
  double fx = 0.0, fy = 0.0;                       // blend weights
  double value1 = 0.0, value2 = 0.0, value5 = 0.0; // scalars recorded by passes 1, 2, 5
  Point3 vector1{}, vector2{}, vector5{};
};

// Sets the blend weights column / (width - 1) and row / (height - 1) (0 for a
// map one pixel wide or high) and the pass; answers the point the shader
// reads, shifted as the pass says (z never). Other pass values act as 0.
Point3 setTilePass(TileState &tile, const TileFrame &frame, const Point3 &point, int16_t pass);

// Passes 1, 2, 5 record the result unchanged; pass 6 replaces it with
// (1-fy)((1-fx)V0 + fx V2) + fy((1-fx)V1 + fx V5); other passes do nothing.
void blendTileValue(TileState &tile, double *value);
void blendTileVector(TileState &tile, Point3 *vector);

} // namespace qx
