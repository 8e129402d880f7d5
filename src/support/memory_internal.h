// Counters of the pool, shared between the files of the memory layer.
#pragma once

#include <cstdint>

namespace qx {

struct PoolStats {
  int32_t pointerSerial;
  int32_t pointerCount;
  int32_t poolTotal;
  int16_t chunkCount;
};
PoolStats poolStats();

} // namespace qx
