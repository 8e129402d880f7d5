// The foundation demo: starts the library with its diagnostic output shown on
// standard error, then prints the random-draw counter and a few noise and
// turbulence values that anyone can check against another build.

#include "frame/diag.h"
#include "shading/noise.h"

#include "qx32100.h"

#include <cstdio>

int main() {
  std::printf("qx32100 %d.%d.%d\n", QX_VERSION_MAJOR, QX_VERSION_MINOR, QX_VERSION_PATCH);
  std::fflush(stdout);
  qx::diagSwitches().debugger = 1; // show the start-up messages
  int16_t status = QX_InitLibrary();
  qx::diagSwitches().debugger = 0;
  std::printf("QX_InitLibrary answered %d; gnRandCount = %d\n", status, qx::randCount());
  if (status != 0) return 1;

  const double points[][3] = {{0.0, 0.0, 0.0},
                              {0.5, 0.25, 1.477},
                              {1.25, -3.5, 1.477},
                              {-7.75, 2.125, 0.5},
                              {100.3, 42.7, -3.1}};
  std::printf("\n%-24s %-10s %-10s %s\n", "point", "noise", "turbulence", "vectorNoise");
  for (const auto &p : points) {
    qx::Point3 v = qx::vectorNoise(p[0], p[1], p[2]);
    std::printf("(%6.3f, %6.3f, %6.3f) %-10.6f %-10.6f (%.6f, %.6f, %.6f)\n", p[0], p[1], p[2],
                qx::noise(p[0], p[1], p[2]), qx::turbulence(p[0], p[1], p[2]), v.x, v.y, v.z);
  }
  std::printf("\nsineWave(0.25) = %.6f, triangleWave(0.25) = %.6f\n", qx::sineWave(0.25),
              qx::triangleWave(0.25));
  return 0;
}
