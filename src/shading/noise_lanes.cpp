// The widened hash table of the vector kernels.
#include "shading/noise_lanes.h"

#include <cfloat>
#include <cmath>

namespace qx {

NoiseLanes gNoiseLanes{};

void widenHashTable(const int16_t *hash) {
  // From is cleared before the copy and set after the last entry, so a null table leaves
  // latticeTables answering false.
  gNoiseLanes.From = nullptr;
  if (!hash) return;
  for (int i = 0; i < kHashTableSize; ++i) gNoiseLanes.Hash[i] = hash[i];
  gNoiseLanes.From = hash;
}

void halveRTable(const double *rtable) {
  gNoiseLanes.HalfFrom = nullptr;
  if (!rtable) return;
  for (int i = 0; i < kRTableSize; ++i) {
    const double half = 0.5 * rtable[i];
    // A NaN entry or a half below the normal range ends the loop with HalfFrom still null: 2^-1022
    // halves exactly to 2^-1023, yet is refused because that is under DBL_MIN.
    if (half + half != rtable[i] || (rtable[i] != 0.0 && std::fabs(half) < DBL_MIN)) return;
    gNoiseLanes.HalfR[i] = half;
  }
  gNoiseLanes.HalfFrom = rtable;
}

bool latticeTables(LatticeTables *tables) {
  const int16_t *hash = gNoiseTables.HashTable;
  const double *rtable = gNoiseTables.RTable;
  if (!hash || !rtable || gNoiseLanes.From != hash || gNoiseLanes.HalfFrom != rtable) return false;
  *tables = {gNoiseLanes.Hash, rtable, gNoiseLanes.HalfR, nullptr};
  return true;
}

} // namespace qx
