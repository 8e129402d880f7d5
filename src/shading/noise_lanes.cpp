// The widened hash table of the vector kernels.
#include "shading/noise_lanes.h"

namespace qx {

NoiseLanes gNoiseLanes{};

void widenHashTable(const int16_t *hash) {
  gNoiseLanes.From = nullptr;
  if (!hash) return;
  for (int i = 0; i < kHashTableSize; ++i) gNoiseLanes.Hash[i] = hash[i];
  gNoiseLanes.From = hash;
}

bool latticeTables(LatticeTables *tables) {
  const int16_t *hash = gNoiseTables.HashTable;
  const double *rtable = gNoiseTables.RTable;
  if (!hash || !rtable || gNoiseLanes.From != hash) return false;
  *tables = {gNoiseLanes.Hash, rtable, nullptr};
  return true;
}

} // namespace qx
