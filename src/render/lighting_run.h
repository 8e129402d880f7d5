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

// Lights the run: r, g, b become the lit colours, clamped into 0..1 (a value
// that is not a number becomes 0); the alpha of a lit sample is 0.
void lightRun(const Texture *texture, LitRun &run);

} // namespace qx
