// Transform matrices of colour layers and the bump layer: the matrix pair,
// how it is built and how it maps a point.
#pragma once

#include "support/types.h"

namespace qx {

// A 4 x 4 forward matrix M followed by its inverse, each row-major. Points
// are row vectors: p maps to (p.x, p.y, p.z, 1) x M.
struct MatrixPair {
  double m[4][4];
  double inverse[4][4];
};
static_assert(sizeof(MatrixPair) == 32 * sizeof(double));

// Fills pair with M = S x R x T and its inverse T^-1 x R^-1 x S^-1, where S
// scales by magnification x scale, R rotates by the rotation angles in degrees
// (x, then y, then z) and T translates.
void buildMatrices(MatrixPair *pair, const Point3 &rotation, const Point3 &scale,
                   const Point3 &translation, double magnification);

// (p.x, p.y, p.z, 1) x M^-1, the first three components: a world point in the
// space of the layer the pair belongs to.
inline Point3 transformPoint(const MatrixPair &pair, const Point3 &p) {
  const double(*n)[4] = pair.inverse;
  return {p.x * n[0][0] + p.y * n[1][0] + p.z * n[2][0] + n[3][0],
          p.x * n[0][1] + p.y * n[1][1] + p.z * n[2][1] + n[3][1],
          p.x * n[0][2] + p.y * n[1][2] + p.z * n[2][2] + n[3][2]};
}

} // namespace qx
