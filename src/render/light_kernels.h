// The lighting of a run in vector code, one set per SIMD target: each
// sample's operations those of lighting_run.cpp's scalar terms, in their
// order, a lane per sample; the two powers are taken lane by lane with the
// scalar pow, which no vector code reproduces bit for bit.
#pragma once

#include "render/lighting_run.h"
#include "support/simd_target.h"

namespace qx {

// Lights run.n samples in place as lightRun does; the arrays must hold
// run.n rounded up to a multiple of kLitRunPad samples, those beyond run.n
// any finite values (they are worked out and thrown away).
using LightKernel = void (*)(const Texture *texture, LitRun &run);

inline constexpr int kLitRunPad = 8;

// The kernel of target; null for kScalar and for a target the build has no
// code for. The caller makes sure that the CPU runs it.
LightKernel lightKernel(SimdTarget target);

} // namespace qx
