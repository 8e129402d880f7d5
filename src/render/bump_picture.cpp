// The normal of a Bump Map sample, from the brightness differences of its
// picture pixel and the neighbours to the right and below.

#include "render/lighting.h"

namespace qx {
namespace {

constexpr double kThird = 0.3333333333333333;

// Mean of the three channels of picture pixel (i, j), row 0 at the top;
// black outside the picture.
inline double brightness(const PixMap *picture, int i, int j) {
  double r, g, b;
  getPixel(picture, i, j, &r, &g, &b);
  return (r + g + b) * kThird;
}

} // namespace

void bumpFromPicture(const PixMap *picture, Texture *texture, int16_t top) {
  SampleState &s = texture->sample;
  // The picture has one extra pixel on every side of the drawing.
  const int px = s.column + 1, py = s.row - top + 1;
  const double b0 = brightness(picture, px, py);
  const double bRight = brightness(picture, px + 1, py);
  const double bBelow = brightness(picture, px, py + 1);
  const double bDiagonal = brightness(picture, px + 1, py + 1);
  const double gx = b0 - (2.0 * bRight + bDiagonal) * kThird;
  const double gy = b0 - (2.0 * bBelow + bDiagonal) * kThird;
  const double len = std::sqrt(gx * gx + gy * gy + 0.0625);
  const double a = texture->bump.amplitude;
  Point3 n{s.normal.x + a * (gx / len), s.normal.y + a * (gy / len), s.normal.z + a * (0.25 / len)};
  // Should the perturbation cancel the normal, the sample keeps its own.
  if (normalize(&n)) s.normal = n;
}

} // namespace qx
