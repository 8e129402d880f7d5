// Matrix arithmetic of the layer transforms.

#include "support/matrix.h"

#include <cmath>
#include <cstring>

namespace qx {
namespace {

using Matrix = double[4][4];

void identity(Matrix m) {
  std::memset(m, 0, sizeof(Matrix));
  for (int i = 0; i < 4; ++i) m[i][i] = 1.0;
}

// out = a x b, formed in a temporary so that out may be an operand.
void multiply(Matrix out, const Matrix a, const Matrix b) {
  Matrix t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += a[r][k] * b[k][c];
      t[r][c] = sum;
    }
  std::memcpy(out, t, sizeof(Matrix));
}

// Unlike multiply, this writes straight into out, so out must not be m: in place, m[0][1] would be
// overwritten before it is read for out[1][0].
void transpose(Matrix out, const Matrix m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[r][c] = m[c][r];
}

// M = M x Q and M^-1 = Q^-1 x M^-1.
void compose(MatrixPair *pair, const Matrix q, const Matrix qInverse) {
  multiply(pair->m, pair->m, q);
  multiply(pair->inverse, qInverse, pair->inverse);
}

} // namespace

// Both matrices start as identity and grow together through compose, so the inverse comes from the
// known inverse of each step and no general 4 x 4 inversion is needed.
void buildMatrices(MatrixPair *pair, const Point3 &rotation, const Point3 &scale,
                   const Point3 &translation, double magnification) {
  identity(pair->m);
  identity(pair->inverse);

  Matrix s, sInverse;
  identity(s);
  identity(sInverse);
  s[0][0] = magnification * scale.x;
  s[1][1] = magnification * scale.y;
  s[2][2] = magnification * scale.z;
  // Magnification 2 with scale.x 4 gives 8 forward and 0.125 back; each product must be non-zero
  // to have a finite reciprocal.
  for (int i = 0; i < 3; ++i) sInverse[i][i] = 1.0 / s[i][i];
  compose(pair, s, sInverse);

  constexpr double kRadians = 0.017453292519943295;
  double ax = rotation.x * kRadians, ay = rotation.y * kRadians, az = rotation.z * kRadians;
  double cx = std::cos(ax), sx = std::sin(ax);
  double cy = std::cos(ay), sy = std::sin(ay);
  double cz = std::cos(az), sz = std::sin(az);
  // Signs suit row vectors: 90 degrees about z takes (1, 0, 0) to row 0 of rz, which is (0, 1, 0).
  const Matrix rx = {{1, 0, 0, 0}, {0, cx, sx, 0}, {0, -sx, cx, 0}, {0, 0, 0, 1}};
  const Matrix ry = {{cy, 0, -sy, 0}, {0, 1, 0, 0}, {sy, 0, cy, 0}, {0, 0, 0, 1}};
  const Matrix rz = {{cz, sz, 0, 0}, {-sz, cz, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  Matrix r, rInverse, t;
  multiply(r, rx, ry);
  multiply(r, r, rz);
  // A rotation's inverse is its transpose, and the factors are taken in reverse order: z, y, x.
  transpose(rInverse, rz);
  transpose(t, ry);
  multiply(rInverse, rInverse, t);
  transpose(t, rx);
  multiply(rInverse, rInverse, t);
  compose(pair, r, rInverse);

  Matrix move, moveInverse;
  identity(move);
  identity(moveInverse);
  // The offsets sit in the last row, which the point's fourth component 1 picks up. Composed last,
  // they are not scaled: with x = 3, scale 2 and offset 5 the result is 11, and the inverse gives
  // (11 - 5) x 0.5 = 3.
  move[3][0] = translation.x;
  move[3][1] = translation.y;
  move[3][2] = translation.z;
  moveInverse[3][0] = -translation.x;
  moveInverse[3][1] = -translation.y;
  moveInverse[3][2] = -translation.z;
  compose(pair, move, moveInverse);
}

} // namespace qx
