// The noise tables in the form the vector kernels read: the hash table
// widened to 32-bit entries, so that one gather fetches a lane's entry. It is
// built beside the noise tables, from the hash table it names, and only read
// afterwards.
#pragma once

#include <cstdint>

#include "shading/noise.h"

namespace qx {

struct NoiseLanes {
  alignas(64) int32_t Hash[kHashTableSize]; // the hash table's entries
  const int16_t *From;                      // the hash table they were copied from; null: none
  // RTable's entries halved (exactly: none is below the normal range), so
  // that a corner's 0.5 r[0] is read rather than multiplied.
  alignas(64) double HalfR[kRTableSize];
  const double *HalfFrom; // the RTable they were halved from; null: none
};

// Written only by initNoiseTables (through widenHashTable).
extern NoiseLanes gNoiseLanes;

// Copies hash (kHashTableSize entries, or null) into gNoiseLanes.
void widenHashTable(const int16_t *hash);

// Halves rtable (kRTableSize entries, or null) into gNoiseLanes, unless
// halving some entry would round.
void halveRTable(const double *rtable);

// The corner hashes of the cells reduced lately over one lattice, kept for
// later vectors, octaves and rows (reducing a cell costs more than hashing
// it); a slot's cell is (x, y, z), used when `used`. A memo serves one
// thread.
struct CornerMemos {
  struct Slot {
    int32_t x, y, z, used;
    int32_t r[8];
  } slot[64];
};

// What the kernels read: the widened hash table and RTable.
struct LatticeTables {
  const int32_t *hash;
  const double *rtable;
  const double *half;         // rtable's entries halved
  const LatticeBasis *period; // null: the plain lattice
};

// The tables of the current noise space, or false when the kernels cannot
// answer for it (no hash table or RTable, or a hash table that was not
// widened): the one-point functions answer then.
bool latticeTables(LatticeTables *tables);

} // namespace qx
