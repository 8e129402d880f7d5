// Wrinkles, Bumps and Dents: reliefs drawn from lattice noise.
#include "shading/bump_normal.h"
#include "shading/bump_shaders.h"
#include "shading/noise.h"
#include "shading/shading_context.h"

namespace qx {

namespace {

constexpr double kNoiseStep = 0.05; // height-gradient step of Wrinkles and Dents

// The sum stays within 0..1.75, as the three octaves reach at most 1, 0.5 and 0.25, and it creases
// where an octave's noise crosses 0.5.
inline double wrinkleHeight(const Point3 &q, const LatticeBasis *period) {
  return foldedNoise(q.x, q.y, q.z, period);
}

// Pits where the noise is high: 1 - noise^3.
inline double dentHeight(const Point3 &q, const LatticeBasis *period) {
  double n = noise(q.x, q.y, q.z, period);
  // Cubing keeps low noise nearly flat and steepens the high end: noise 0.5 gives 0.875, noise 0.9
  // gives 0.271.
  return 1.0 - n * n * n;
}

} // namespace

void shadeWrinkles(const BumpLayer &bump, SampleState &sample, ShadingContext &context) {
  // The period's axis order must match the order in which the height passes its coordinates to the
  // noise.
  addPerturbation(
      context.tile, sample.normal,
      heightGradient([&](const Point3 &q) { return wrinkleHeight(q, periodXYZ(context)); },
                     sample.texturePoint, kNoiseStep, bump.amplitude));
}

void shadeBumps(const BumpLayer &bump, SampleState &sample, ShadingContext &context) {
  const Point3 &p = sample.texturePoint;
  // The noise vector itself is the perturbation, with no height or step; without noise tables it
  // is zero and the normal gets no relief.
  const Point3 v = vectorNoise(p.x, p.y, p.z, periodXYZ(context));
  const double a = bump.amplitude;
  addPerturbation(context.tile, sample.normal, {a * v.x, a * v.y, a * v.z});
}

void shadeDents(const BumpLayer &bump, SampleState &sample, ShadingContext &context) {
  addPerturbation(context.tile, sample.normal,
                  heightGradient([&](const Point3 &q) { return dentHeight(q, periodXYZ(context)); },
                                 sample.texturePoint, kNoiseStep, bump.amplitude));
}

} // namespace qx
