// Layer transforms: rotation, scale, magnification and translation.

#include "support/matrix.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

// Rotation is in degrees about each axis. `in` is the point handed to transformPoint and `out` the
// layer point it must give.
struct Case {
  const char *what;
  Point3 rotation, scale, translation;
  double magnification;
  Point3 in, out;
};

TEST(Matrices, MapPointsIntoLayerSpace) {
  const Case cases[] = {
      {"rotate z 90, x axis", {0, 0, 90}, {1, 1, 1}, {0, 0, 0}, 1, {1, 0, 0}, {0, -1, 0}},
      {"rotate z 90, y axis", {0, 0, 90}, {1, 1, 1}, {0, 0, 0}, 1, {0, 1, 0}, {1, 0, 0}},
      {"scale 2", {0, 0, 0}, {2, 2, 2}, {0, 0, 0}, 1, {2, 0, 0}, {1, 0, 0}},
      {"magnification 0.5", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, 0.5, {0.5, 0, 0}, {1, 0, 0}},
      {"translate", {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, 1, {1, 2, 3}, {0, 0, 0}},
      {"rotate x 90", {90, 0, 0}, {1, 1, 1}, {0, 0, 0}, 1, {0, 1, 0}, {0, 0, -1}},
      {"rotate y 90", {0, 90, 0}, {1, 1, 1}, {0, 0, 0}, 1, {1, 0, 0}, {0, 0, 1}},
      // Undo the translation, then the rotation, then the scale.
      {"all", {0, 0, 90}, {2, 2, 2}, {1, 0, 0}, 1, {1, 2, 0}, {1, 0, 0}},
  };
  // The last row traced: (1,2,0) less the translation (1,0,0) is (0,2,0), the rotation turns that
  // into (2,0,0), and the scale of 2 halves it to (1,0,0). Another order of steps would give a
  // different point.
  for (const Case &c : cases) {
    MatrixPair pair;
    buildMatrices(&pair, c.rotation, c.scale, c.translation, c.magnification);
    Point3 p = transformPoint(pair, c.in);
    EXPECT_NEAR(p.x, c.out.x, 1e-12) << c.what;
    EXPECT_NEAR(p.y, c.out.y, 1e-12) << c.what;
    EXPECT_NEAR(p.z, c.out.z, 1e-12) << c.what;
  }
}

TEST(Matrices, InverseUndoesForward) {
  MatrixPair pair;
  buildMatrices(&pair, {30, -45, 120}, {1.5, 0.5, 3}, {-2, 4, 0.25}, 1.25);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      // Entry (r, c) of m times inverse must be 1 on the diagonal and 0 elsewhere. Unequal scales
      // and three nonzero angles make a wrong order of factors show up.
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += pair.m[r][k] * pair.inverse[k][c];
      EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-12) << r << "," << c;
    }
}

} // namespace
} // namespace qx
