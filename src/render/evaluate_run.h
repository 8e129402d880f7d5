// Samples of one row evaluated together: a run of neighbouring samples goes
// through the evaluation stage by stage (each colour layer, then the bump and
// lighting step) instead of sample by sample, so that a layer's shader can
// work out all of the run's values at once through the batch noise.
//
// A stage reads the texture and what its sample brings (point, normal,
// working colour) and writes only that sample's working colour, its cache
// pixels and the shading context. The tiling passes and the sample state are
// rewritten by every stage of every sample before they are read, so only the
// random generator and the cell caches carry anything from one sample to the
// next. While at most one stage of an evaluation draws on them, taking the
// stages in turn over the run draws exactly what sample by sample draws, in
// the same order: each sample's colour is the same, bit for bit.
#pragma once

#include "frame/texture.h"
#include "render/maps.h"
#include "shading/noise_batch.h"
#include "shading/shading_context.h"
#include "support/types.h"

#include <cstdint>

namespace qx {

inline constexpr int kSampleRun = kNoiseBatch;

// Up to kSampleRun samples of picture row `row` at world y and z, normal
// (0, 0, 1).
struct SampleRun {
  int n = 0;
  int16_t row = 0;
  double y = 0.0, z = 0.0, v = 0.0;
  int16_t column[kSampleRun];
  double x[kSampleRun], u[kSampleRun];
  Rgba colour[kSampleRun]; // the working colour in, the sample's colour out
  // When not null, receives what the material maps read of each sample; the
  // bump of a surface that is not lit is then worked out in mapsContext, so
  // that the lit colours and the draws they make stay as they are.
  SampleMaps *maps = nullptr;
  ShadingContext *mapsContext = nullptr;
};

// Whether the texture's samples may be evaluated in runs: at most one stage of
// its evaluation (with the light preview drawn beside every sample, when
// `preview`, as one more stage) draws random numbers or uses the cell caches.
bool evaluatesInRuns(const Texture *texture, bool preview);

// Whether the first layer a run evaluates replaces the working colour of every
// sample by an opaque colour of its own (a Solid Color layer), so that the
// run's working colours in are never read.
bool runReplacesWorking(const Texture *texture);

// The colours of a run, each what evaluateSample answers for its sample at the
// normal (0, 0, 1), worked out in the sample state s and the context.
void evaluateRun(const Texture *texture, SampleState &s, ShadingContext &context, SampleRun &run);

} // namespace qx
