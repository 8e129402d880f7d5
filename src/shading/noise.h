// The process-wide noise tables and the noise primitives that every procedural
// shader draws on. The tables are built by initNoiseTables (QX_InitLibrary) and
// only read afterwards, so any number of threads may shade at once.
#pragma once

#include <cmath>
#include <cstdint>

#include "support/types.h"

namespace qx {

struct LatticeBasis;

inline constexpr int kHashTableSize = 4096;
inline constexpr int kRTableSize = 267; // 256 hash values + the 11 offsets vectorNoise reads
inline constexpr int kSineTableSize = 1000;
inline constexpr int kWaveCount = 10;

struct NoiseTables {
  int16_t *HashTable;                 // permutation of 0..4095; null when not allocated
  double *RTable;                     // kRTableSize values in -1..1; null when not allocated
  double *SineTable;                  // sin(2*pi*i/1000); null when not allocated
  Point3 WaveCenters[kWaveCount];     // unit vectors
  double WaveFrequencies[kWaveCount]; // 0.01..1.01, one per centre
  int32_t gnRandCount;                // draws taken from RandomTable, never reset
};

// Written only by initNoiseTables.
extern NoiseTables gNoiseTables;

// Builds every table: 0, or 8 when the sine table cannot be allocated. A
// second call builds new tables, continuing the draws; the old ones stay.
int16_t initNoiseTables();

inline const int16_t *hashTable() {
  return gNoiseTables.HashTable;
}
inline const double *rTable() {
  return gNoiseTables.RTable;
}
inline const double *sineTable() {
  return gNoiseTables.SineTable;
}
inline const Point3 *waveCenters() {
  return gNoiseTables.WaveCenters;
}
inline const double *waveFrequencies() {
  return gNoiseTables.WaveFrequencies;
}
inline int32_t randCount() {
  return gNoiseTables.gnRandCount;
}

// 0..4095 from the low 12 bits of each coordinate; 0 without a hash table.
int32_t latticeHash(int32_t ix, int32_t iy, int32_t iz);

// Without a hash table or RTable, noise answers 0.5 and vectorNoise the zero
// vector (so turbulence answers 0.96875 and vectorTurbulence zero). Given a
// period (lattice_period.h), the lattice corners are reduced modulo it before
// they are hashed, so the noise repeats by every vector of the period
// lattice; null: the plain noise.
double noise(double x, double y, double z, const LatticeBasis *period = nullptr); // 0..1
// Each component within +-3.5.
Point3 vectorNoise(double x, double y, double z, const LatticeBasis *period = nullptr);
// Five octaves, 0..1.9375.
double turbulence(double x, double y, double z, const LatticeBasis *period = nullptr);
Point3 vectorTurbulence(double x, double y, double z, const LatticeBasis *period = nullptr);

// sin(2*pi*t) read from the sine table, no interpolation; 0 without the table.
double sineWave(double t);
// 0 at integers, 1 at half-integers. Inline: the shaders take it for every
// sample of a run, several times over.
inline double triangleWave(double t) {
  double f = t >= 0.0 ? t - std::trunc(t) : t + 1.0 + std::trunc(-t);
  return f < 0.5 ? 2.0 * f : 2.0 * (1.0 - f);
}

// Six octaves of noise folded about 0.5: octave k samples 4 * 2^k * (x, y,
// z) and weighs by 2^-k (powers of two, so the order of the factors does not
// change the bits); the sum stays within 0..0.984375. Granite's value.
inline double graniteNoise(double x, double y, double z, const LatticeBasis *period = nullptr) {
  x = 4.0 * x, y = 4.0 * y, z = 4.0 * z;
  double t = 0.0, f = 1.0;
  for (int k = 0; k < 6; ++k, f *= 2.0)
    t += std::fabs(0.5 - noise(x * f, y * f, z * f, period)) / f;
  return t;
}

// Folded noise at frequencies 1, 2 and 4, each octave at 1/f of the height:
// the relief of Wrinkles.
inline double foldedNoise(double x, double y, double z, const LatticeBasis *period = nullptr) {
  double h = 0.0;
  for (double f = 1.0; f <= 4.0; f *= 2.0)
    h += triangleWave((0.5 - noise(f * x, f * y, f * z, period)) / f);
  return h;
}

} // namespace qx
