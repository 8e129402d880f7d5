// The state that shading carries from one sample to the next: the tiling
// passes of the sample being shaded, the cell caches and the random
// generator. Every evaluation is given the context it runs in, beside its
// sample state; a context serves one thread at a time.
//
// What a context held before matters to what it gives later: a cell-cache
// miss reseeds the generator, so the cells served earlier are part of what
// the next random draws give. A drawing that must not depend on what came
// before starts its rows from a known seed and empty caches.
#pragma once

#include "shading/cell_noise.h"
#include "shading/lattice_period.h"
#include "shading/noise_lanes.h"
#include "shading/tile_pass.h"
#include "support/rand.h"

namespace qx {

struct ShadingContext {
  TileState tile;
  CellCaches cells;
  RandomState random;
  // The period lattice of the layer being shaded when it tiles periodically
  // (its copy `lattice`, whose bases carry the memos); null otherwise. Set
  // around one layer's (or the bump's) shading by setPeriod.
  const LatticePeriod *period = nullptr;
  LatticePeriod lattice;
  CornerMemos memos[3];
};

// Shades over `period` (null: no period) from now on. The memos start empty
// for a lattice other than the last one.
inline void setPeriod(ShadingContext &c, const LatticePeriod *period) {
  c.period = period;
  // A copied context holds the memos of the one it was copied from: it takes
  // its own.
  if (!period || (period->serial == c.lattice.serial && c.lattice.xyz.memo == &c.memos[0])) return;
  c.lattice = *period;
  c.lattice.xyz.memo = &c.memos[0];
  c.lattice.yxz.memo = &c.memos[1];
  c.lattice.zyx.memo = &c.memos[2];
  for (CornerMemos &memo : c.memos)
    for (CornerMemos::Slot &slot : memo.slot) slot.used = 0;
}

// The lattice a shader's noise(x, y, z) repeats by, and those of noise(y, x,
// z) and noise(z, y, x); null when the layer does not tile periodically.
inline const LatticeBasis *periodXYZ(const ShadingContext &c) {
  return c.period ? &c.lattice.xyz : nullptr;
}
inline const LatticeBasis *periodYXZ(const ShadingContext &c) {
  return c.period ? &c.lattice.yxz : nullptr;
}
inline const LatticeBasis *periodZYX(const ShadingContext &c) {
  return c.period ? &c.lattice.zyx : nullptr;
}

// Starts the generator from `seed` with empty cell caches.
inline void restartContext(ShadingContext &context, uint32_t seed) {
  srand(context.random, seed);
  resetCellCaches(context.cells);
}

} // namespace qx
