// The colour shaders over a run of samples: for the kinds whose shader only
// works out a value t from the texture point and ends in the colour map, the
// values t of many texture points at once, through the batch noise. Each t is,
// bit for bit, the one the kind's shader hands to its colour map for that
// point; the caller ends each sample as finishShade does.
#pragma once

#include "frame/texture.h"
#include "shading/noise_batch.h"
#include "shading/shading_context.h"

namespace qx {

// Writes t[0..p.n) for the texture points p (n at most kNoiseBatch). The
// kinds that draw from the context's generator or cell caches do so point by
// point in order, as their shader does sample by sample.
using ColorValuesFn = void (*)(const ColorLayer &layer, const PointBatch &p, double *t,
                               ShadingContext &context);

// Batch forms kept beside their one-sample shaders.
void checkersValues(const ColorLayer &layer, const PointBatch &p, double *t,
                    ShadingContext &context);

// The batch form of the kind's shader, or null when the kind has none (its
// samples are shaded one at a time).
ColorValuesFn colorValuesShader(int16_t kind);

// Writes the perturbations (vx, vy, vz)[0..p.n) that the bump shader of the
// kind adds to the normal at the texture points p, before the tiling blend.
using BumpValuesFn = void (*)(const BumpLayer &bump, const PointBatch &p, double *vx, double *vy,
                              double *vz);

// The batch form of the bump kind's shader, or null when it has none.
BumpValuesFn bumpValuesShader(int16_t kind);

} // namespace qx
