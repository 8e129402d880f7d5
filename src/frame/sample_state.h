// The per-sample working fields that every texture carries, with the matrix
// pairs through which the shaders map world points into layer space.
#pragma once

#include "support/matrix.h"
#include "support/types.h"

#include <cstdint>

namespace qx {

struct ColorLayer;
struct RenderState;

// Rewritten by every drawing and evaluation; never stored.
struct SampleState {
  int16_t width, height;    // size in pixels of the picture being drawn
  double stepX, stepY;      // world distance between neighbouring samples
  int16_t pixelStep;        // sample step in pixels (1 = every pixel)
  double originX, originY;  // world coordinates of the sample at column 0, row 0
  int16_t column, row;      // the pixel being evaluated
  int16_t bevelRect[4];     // inner rectangle: left, top, right, bottom
  int16_t bevelSize;        // bevel width in pixels
  Point3 shadingPoint;      // world point of the sample
  Point3 texturePoint;      // the sample point in the shaded layer's space
  Point3 normal;            // surface normal of the sample
  Rgba layerColor;          // colour of the shaded layer; in lighting the surface colour
  ColorLayer *currentLayer; // the layer being shaded
  void *reserved;
  RenderState *renderState; // null while the texture is not prepared
  MatrixPair layerMatrix;   // matrices of the layer being shaded
  MatrixPair bumpMatrix;    // matrices of the bump layer
};

} // namespace qx
