// The lighting of a run of samples: the ambient, highlight and diffuse terms
// of shadeSurface over arrays of lit points, normals and surface colours, so
// that the vector work of many samples is done together. Each lit colour is,
// bit for bit, the one bumpAndLight and shadeSurface give the sample.
#pragma once

#include "frame/texture.h"
#include "shading/noise_batch.h"

namespace qx {

inline constexpr int kLitRun = kNoiseBatch;

struct LitRun {
  int n = 0;
  double qx[kLitRun], qy[kLitRun], qz[kLitRun]; // the lit points (the origin for a tiled bump)
  double nx[kLitRun], ny[kLitRun], nz[kLitRun]; // unit normals after the bump
  double r[kLitRun], g[kLitRun], b[kLitRun];    // surface colour in, lit colour out
  // The draws of the lights with Randomness, (rand & 0x7FFF) / 32767, taken
  // by the caller sample by sample in light order.
  double draw[3][kLitRun];
};

// Whether a black sample's diffuse term of `light` may go without its power:
// with the light's constants finite and a dullness that is not negative, a
// power of a value in 0..1 is in 0..1 or a NaN (which the term turns into 0),
// so the term is a finite value times a zero colour, a zero. Every sum starts
// at +0 and so is never -0, and adding a zero of either sign leaves it as it
// is: the term may take any value in 0..1 for the power, 0 say.
inline bool blackDiffuseSkips(const Light &light, double dullness) {
  auto finite = [](double x) { return x - x == 0.0; };
  return !(dullness < 0.0) && finite(light.diffuse) && finite(light.color.r) &&
         finite(light.color.g) && finite(light.color.b) &&
         (!(light.randomness > 0.0) || finite(light.randomness));
}

// Whether sample i of the run, of diffuse cosine d (before the power), is
// black and its cosine in 0..1, so that under a light of blackDiffuseSkips
// its diffuse term is a zero.
inline bool blackDiffuseIsZero(const LitRun &run, int i, double d) {
  return run.r[i] == 0.0 && run.g[i] == 0.0 && run.b[i] == 0.0 && d >= 0.0 && d <= 1.0;
}

// Lights the run: r, g, b become the lit colours, clamped into 0..1 (a value
// that is not a number becomes 0); the alpha of a lit sample is 0.
void lightRun(const Texture *texture, LitRun &run);

} // namespace qx
