// Ridged multifractal noise: octaves of folded noise, each weighted by the
// signal of the octave before it.
#pragma once

#include "shading/noise_batch.h"

namespace qx {

// The largest octave count the exponent table serves; larger counts are cut
// to it.
inline constexpr int kRidgedMaxOctaves = 11;

// signal = (offset - |2 noise(p) - 1|)^2 starts the result; each further
// octave scales p by lacunarity, weights its signal by the last signal times
// gain (clamped to 0..1) and adds it times exponent[i]. The exponent table,
// exponent[i] = lacunarity^(-i H), is built from the first call's H and
// lacunarity in the process and kept: later calls use it whatever they pass.
double ridgedMultifractal(double x, double y, double z, double H, double lacunarity, int octaves,
                          double offset, double gain, const LatticeBasis *period = nullptr);

// ridgedMultifractal of every point of the batch, bit for bit.
void ridgedMultifractalBatch(const PointBatch &p, double H, double lacunarity, int octaves,
                             double offset, double gain, double *out);

} // namespace qx
