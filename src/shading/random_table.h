// The fixed table of random values from which start-up seeds the noise tables,
// so that the noise space is the same on every run and every platform.
#pragma once

#include <array>
#include <cstdint>

namespace qx {

inline constexpr int kRandomTableSize = 4110;

// 4110 values in 0..32767; zero only at index 0 and 4106..4109.
extern const std::array<int16_t, kRandomTableSize> RandomTable;

} // namespace qx
