// Waves and Ripples: concentric sine waves around the ten wave centres, each
// tilting the normal along the direction from its centre.
#include <cmath>

#include "shading/bump_normal.h"
#include "shading/bump_shaders.h"
#include "shading/noise.h"
#include "shading/shading_context.h"

namespace qx {

namespace {

// Adds, for every wave centre Q, the wave s x A / r x 0.1 along d = p - Q
// (Waves also divide by the centre's frequency factor f, and scale the
// frequency by it), then blends the whole accumulated normal.
template <bool kFrequencyFactors>
inline void shadeWaveCentres(const BumpLayer &bump, SampleState &sample, ShadingContext &context) {
  const Point3 *centres = waveCenters();
  const double *factors = waveFrequencies();
  const double amplitude = bump.amplitude, frequency = bump.frequency, phase = bump.phase;
  const Point3 p = sample.texturePoint;
  Point3 n = sample.normal;
  for (int k = 0; k < kWaveCount; ++k) {
    const Point3 d{p.x - centres[k].x, p.y - centres[k].y, p.z - centres[k].z};
    double r2 = d.x * d.x + d.y * d.y + d.z * d.z;
    if (r2 == 0.0) r2 = 1.0; // on the centre itself: d is zero, so is its wave
    const double r = std::sqrt(r2);
    double g;
    if constexpr (kFrequencyFactors) {
      const double f = factors[k];
      g = sineWave(r * frequency * f + phase) * amplitude / f / r * 0.1;
    } else {
      g = sineWave(r * frequency + phase) * amplitude / r * 0.1;
    }
    n = {n.x + g * d.x, n.y + g * d.y, n.z + g * d.z};
  }
  blendTileVector(context.tile, &n);
  setNormalised(sample.normal, n);
}

} // namespace

void shadeWaves(const BumpLayer &bump, SampleState &sample, ShadingContext &context) {
  shadeWaveCentres<true>(bump, sample, context);
}

void shadeRipples(const BumpLayer &bump, SampleState &sample, ShadingContext &context) {
  shadeWaveCentres<false>(bump, sample, context);
}

} // namespace qx
