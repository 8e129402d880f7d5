// The terms of lighting.cpp over a run, each sample's operations in the order
// the one-sample lighting takes them.

#include "render/lighting_run.h"

#include "render/light_kernels.h"
#include "render/lighting.h"
#include "support/simd_target.h"

#include <cmath>

namespace qx {
namespace {

using Values = double[kLitRun];

// Unit vectors from the points toward b, as toward() makes them.
void towardAll(const LitRun &run, const Point3 &b, double *x, double *y, double *z) {
  // A point that lies exactly at b has length 0 and gets 0 / 0, a NaN in each component;
  // specularAll's range test later turns that into no highlight.
  for (int i = 0; i < run.n; ++i) {
    const double dx = b.x - run.qx[i], dy = b.y - run.qy[i], dz = b.z - run.qz[i];
    const double l = std::sqrt(dx * dx + dy * dy + dz * dz);
    x[i] = dx / l, y[i] = dy / l, z[i] = dz / l;
  }
}

// Running totals kept apart from run.r, run.g and run.b, because each light's terms still read the
// surface colour from the run.
struct Sums {
  Values r, g, b;
};

void specularAll(const Texture *texture, const LitRun &run, const Values &lx, const Values &ly,
                 const Values &lz, const Values &vx, const Values &vy, const Values &vz,
                 const Light &light, Sums &sum) {
  // The exponent is the reciprocal of the roughness: 0.05 gives 20, so a cosine of 0.9 falls to
  // about 0.12.
  const double e = 1.0 / texture->roughness;
  const double metal = texture->metallicity;
  Values f;
  for (int i = 0; i < run.n; ++i) {
    const double hx = (lx[i] + vx[i]) * 0.5, hy = (ly[i] + vy[i]) * 0.5, hz = (lz[i] + vz[i]) * 0.5;
    const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    // The half vector is zero when light and eye lie in opposite directions; the test avoids
    // dividing by that length.
    f[i] = hl == 0.0 ? 0.0 : (hx * run.nx[i] + hy * run.ny[i] + hz * run.nz[i]) / hl;
  }
  // An exponent of 1 would change nothing, so the powers are skipped. Zeros and NaNs also bypass
  // pow and keep their value.
  if (e != 1.0)
    for (int i = 0; i < run.n; ++i)
      if (f[i] != 0.0 && f[i] == f[i]) f[i] = std::pow(f[i], e);
  for (int i = 0; i < run.n; ++i) {
    // Both comparisons fail for a NaN, which therefore adds 0. A value above 1 also becomes 0; it
    // is not clamped to 1.
    const double fi = f[i] >= 0.0 && f[i] <= 1.0 ? f[i] : 0.0;
    const double g = fi * light.specular;
    // Metallicity moves the highlight from the light's colour toward the surface's: light 1.0,
    // surface 0.2 and metal 0.25 give 1.0 - 0.8 * 0.25 = 0.8.
    if (metal != 0.0) {
      sum.r[i] += g * (light.color.r - (light.color.r - run.r[i]) * metal);
      sum.g[i] += g * (light.color.g - (light.color.g - run.g[i]) * metal);
      sum.b[i] += g * (light.color.b - (light.color.b - run.b[i]) * metal);
    } else {
      sum.r[i] += g * light.color.r;
      sum.g[i] += g * light.color.g;
      sum.b[i] += g * light.color.b;
    }
  }
}

void diffuseAll(const Texture *texture, const LitRun &run, const Values &lx, const Values &ly,
                const Values &lz, const Light &light, const double *draw, Sums &sum) {
  Values d;
  for (int i = 0; i < run.n; ++i) {
    const double di = run.nx[i] * lx[i] + run.ny[i] * ly[i] + run.nz[i] * lz[i];
    // A surface turned away keeps a faint cosine of 0.0005, while a cosine of exactly 0 stays 0.
    d[i] = di < 0.0 ? 0.0005 : di;
  }
  if (texture->dullness != 1.0) {
    const bool blackSkips = blackDiffuseSkips(light, texture->dullness);
    for (int i = 0; i < run.n; ++i)
      d[i] =
          blackSkips && blackDiffuseIsZero(run, i, d[i]) ? 0.0 : std::pow(d[i], texture->dullness);
  }
  for (int i = 0; i < run.n; ++i) {
    double e = (d[i] >= 0.0 ? d[i] : 0.0) * light.diffuse;
    // The draw only darkens: 0.4 less 0.5 * 0.3 leaves 0.25. The result may go below 0 and is not
    // clamped until the sums are complete.
    if (light.randomness > 0.0) e -= draw[i] * light.randomness;
    sum.r[i] += run.r[i] * light.color.r * e;
    sum.g[i] += run.g[i] * light.color.g * e;
    sum.b[i] += run.b[i] * light.color.b * e;
  }
}

} // namespace

// With n at most kLitRun, rounding it up to a multiple of kLitRunPad cannot pass the end of the
// arrays.
static_assert(kLitRun % kLitRunPad == 0, "a run pads into its arrays");

void lightRun(const Texture *texture, LitRun &run) {
  const int n = run.n;
  if (const LightKernel kernel = lightKernel(simdTarget())) {
    // Whole vectors: the samples past n repeat the first.
    for (int i = n; i < n + (kLitRunPad - n % kLitRunPad) % kLitRunPad; ++i) {
      run.qx[i] = run.qx[0], run.qy[i] = run.qy[0], run.qz[i] = run.qz[0];
      run.nx[i] = run.nx[0], run.ny[i] = run.ny[0], run.nz[i] = run.nz[0];
      run.r[i] = run.r[0], run.g[i] = run.g[0], run.b[i] = run.b[0];
      // Draws are copied just for lights with randomness, the ones the caller supplies draws for.
      for (int k = 0; k < 3; ++k)
        if (texture->lights[k].randomness > 0.0) run.draw[k][i] = run.draw[k][0];
    }
    kernel(texture, run);
    return;
  }
  Sums sum;
  const double ambient = texture->ambient;
  for (int i = 0; i < n; ++i) {
    sum.r[i] = 0.0, sum.g[i] = 0.0, sum.b[i] = 0.0;
    if (ambient != 0.0) {
      sum.r[i] += run.r[i] * ambient;
      sum.g[i] += run.g[i] * ambient;
      sum.b[i] += run.b[i] * ambient;
    }
  }
  // With all three lights off the eye vectors are not needed, and the ambient sums stand alone.
  if (texture->lights[0].state || texture->lights[1].state || texture->lights[2].state) {
    Values vx, vy, vz, lx, ly, lz;
    towardAll(run, EyePoint, vx, vy, vz);
    for (int k = 0; k < 3; ++k) {
      const Light &light = texture->lights[k];
      if (!light.state) continue;
      towardAll(run, light.location, lx, ly, lz);
      if (light.specular > 0.0) specularAll(texture, run, lx, ly, lz, vx, vy, vz, light, sum);
      if (light.diffuse > 0.0) diffuseAll(texture, run, lx, ly, lz, light, run.draw[k], sum);
    }
  }
  // The surface colours are overwritten only now, after the last light has read them.
  for (int i = 0; i < n; ++i) {
    run.r[i] = clampUnit(sum.r[i]);
    run.g[i] = clampUnit(sum.g[i]);
    run.b[i] = clampUnit(sum.b[i]);
  }
}

} // namespace qx
