// Seeds: many textures of one style from one texture. A seed moves every
// colour layer and the bump layer to another place of its pattern by adding
// an offset to its Translate (X, Y, Z). The offsets are drawn from the seed by
// a generator written out here (splitmix64), so that a seed gives the same
// offsets, and the same pictures, with every compiler and standard library.
// The change is made to the stored attributes: a texture file of a seeded
// texture holds its new Translate and draws the same picture when loaded.
// Seed 0 leaves the texture as it is.
//
// Everything here goes through the C interface (QX_GetAttr, QX_SetAttr), so
// that another host can do the same from the same description:
//
//   mix(z)   = z ^= z >> 30, z *= 0xbf58476d1ce4e5b9, z ^= z >> 27,
//              z *= 0x94d049bb133111eb, z ^= z >> 31 (64-bit wrapping)
//   a stream for (seed, purpose) starts at state = mix(seed) ^ mix(purpose);
//   each draw adds 0x9e3779b97f4a7c15 to state and answers mix(state).
//   purpose 0 is the bump layer, 1 + i colour layer i, and kSettingPurpose + j
//   the j-th value that `qxtex vary` draws.
//   An offset is three draws (X, Y, Z), each taken as an integer k from
//   -64000 to 64000 by k = ((draw >> 32) * 128001 >> 32) - 64000, and
//   added as k / 64: within +-1000 units, on a grid of 1/64 that a double
//   holds exactly.
#pragma once

#include "qx32100.h"

#include <array>
#include <cstdint>

namespace qxtex {

// The numbers drawn from one seed for one purpose.
class SeedStream {
public:
  SeedStream(uint64_t seed, uint64_t purpose);
  uint64_t next();
  // Uniform in [0, 1), on a grid of 2^-53.
  double unit();
  // Uniform among the n integers 0..n-1 (n >= 1); the bias of the remainder
  // is below n / 2^64.
  uint64_t below(uint64_t n);

private:
  uint64_t state_;
};

// splitmix64's finaliser.
uint64_t mixBits(uint64_t z);

constexpr uint64_t kBumpPurpose = 0;
constexpr uint64_t kSettingPurpose = uint64_t{1} << 32;
inline uint64_t layerPurpose(int16_t layer) {
  return 1 + static_cast<uint64_t>(layer);
}

// The shift of the place that purpose names, in units of Translate.
std::array<double, 3> seedOffset(uint64_t seed, uint64_t purpose);

// Adds the seed's offsets to the Translate of every colour layer and of the
// bump layer; nothing for seed 0. QX_OK, or the first refusal of the library.
int16_t applySeed(QX_Texture *texture, uint64_t seed);

} // namespace qxtex
