// The procedural relief of the height map: the drawing keeps, for every
// pixel, the slope that the bump layer's procedural shader gave the normal
// (the shading normal's slope less the geometry's) and the height of the
// bevel and Bump Map picture; once the whole picture is drawn, the slopes are
// integrated into the height whose slopes they are as nearly as any height
// can be (a least-squares solution of the Poisson equation), and the height
// map is written from both, quantised once.
#pragma once

#include "support/types.h"

#include <complex>
#include <cstdint>
#include <vector>

namespace qx {

struct ReliefField {
  int32_t width = 0, height = 0;
  bool periodic = false;      // the bump tiles: opposite edges meet
  double strength = 1.0;      // the normal map's slope scale, applied to the relief too
  std::vector<double> base;   // bevel and Bump Map height, 0 where there is no surface
  std::vector<double> slopeX; // d relief / d column, in pixels per pixel
  std::vector<double> slopeY; // d relief / d row (rows grow down the picture)
  std::vector<uint8_t> inside;
  std::vector<std::complex<double>> grid; // the integration's, claimed with the rest
};

// Sets the field up for a picture: false when out of memory.
bool setUpRelief(ReliefField &field, int32_t width, int32_t height, bool periodic, double strength);

// Keeps one sample's values for its pixel, or the step x step block it
// stands for (rows top .. bottom - 1, columns column .. right - 1).
void keepRelief(ReliefField &field, int32_t column, int32_t right, int32_t top, int32_t bottom,
                double base, const Point3 &normal, const Point3 &geometryNormal, int16_t inside);

// Adds the relief to the kept base heights of the surface: the integral of
// the kept slopes in picture widths, its highest point on the surface at 0,
// times the strength; the least-squares solution of its compact Laplacian on
// a torus when the field is periodic, else with free (mirrored) edges; the
// transforms' lines shared among up to `threads` threads. May throw
// std::bad_alloc (for a line's work space) or std::system_error (a thread
// that cannot start).
void integrateRelief(ReliefField &field, int32_t threads);

} // namespace qx
