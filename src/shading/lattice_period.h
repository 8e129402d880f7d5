// The period lattice of a seamless tile in a layer's texture space: the
// picture's two period vectors, rounded to whole lattice vectors, span a
// sublattice of the noise lattice, and every lattice corner is reduced modulo
// that sublattice before it is hashed, so that noise repeats across the
// picture. Built at preparation, only read while drawing.
#pragma once

#include <cstdint>

namespace qx {

// An echelon basis of a rank-2 sublattice of Z^3: b1 is zero before column
// j1 and b1[j1] > 0; b2 is zero up to column j1 and before column j2 > j1,
// b2[j2] > 0, and 0 <= b1[j2] < b2[j2]. Each coset of the sublattice then has
// one representative c with 0 <= c[j1] < b1[j1] and 0 <= c[j2] < b2[j2].
struct LatticeBasis {
  int64_t b1[3], b2[3];
  int j1, j2;
};

// The lattice of a layer and the lattices of the argument orders the shaders
// call noise with (noise(y, x, z), noise(z, y, x)).
struct LatticePeriod {
  LatticeBasis xyz;
  LatticeBasis yxz;
  LatticeBasis zyx;
};

// The largest component a period vector may have.
inline constexpr int32_t kMaxPeriod = 1 << 20;

// The echelon basis of the lattice spanned by p1 and p2; false when they are
// linearly dependent or a component lies beyond +-kMaxPeriod.
bool makeLatticeBasis(const int32_t p1[3], const int32_t p2[3], LatticeBasis *basis);
// The lattice and its permutations; false as makeLatticeBasis.
bool makeLatticePeriod(const int32_t p1[3], const int32_t p2[3], LatticePeriod *period);

inline int64_t floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Replaces c by the representative of its coset.
inline void reduceCorner(const LatticeBasis &b, int64_t c[3]) {
  const int64_t m1 = floorDiv(c[b.j1], b.b1[b.j1]);
  for (int k = 0; k < 3; ++k) c[k] -= m1 * b.b1[k];
  const int64_t m2 = floorDiv(c[b.j2], b.b2[b.j2]);
  for (int k = 0; k < 3; ++k) c[k] -= m2 * b.b2[k];
}

// The representative of r + (ex, ey, ez) for a representative r and steps
// of 0 or 1: at most one step of each basis vector.
inline void stepCorner(const LatticeBasis &b, const int64_t r[3], int ex, int ey, int ez,
                       int64_t s[3]) {
  s[0] = r[0] + ex, s[1] = r[1] + ey, s[2] = r[2] + ez;
  if (s[b.j1] >= b.b1[b.j1])
    for (int k = 0; k < 3; ++k) s[k] -= b.b1[k];
  if (s[b.j2] >= b.b2[b.j2]) {
    for (int k = 0; k < 3; ++k) s[k] -= b.b2[k];
  } else if (s[b.j2] < 0) {
    for (int k = 0; k < 3; ++k) s[k] += b.b2[k];
  }
}

// The RTable index (low 8 bits of the hash H[H[H[x] ^ y] ^ z]) of the eight
// corners of the cell whose lower corner is (ix, iy, iz), reduced modulo the
// lattice; corner k has steps k >> 2, (k >> 1) & 1, k & 1.
template <typename Hash>
inline void periodicCornerHashes(const Hash *hash, const LatticeBasis &b, int32_t ix, int32_t iy,
                                 int32_t iz, int32_t r[8]) {
  int64_t c[3] = {ix, iy, iz};
  reduceCorner(b, c);
  for (int k = 0; k < 8; ++k) {
    int64_t s[3];
    stepCorner(b, c, k >> 2, (k >> 1) & 1, k & 1, s);
    const int32_t hx = hash[static_cast<int32_t>(s[0] & 4095)];
    const int32_t hy = hash[hx ^ static_cast<int32_t>(s[1] & 4095)];
    r[k] = hash[hy ^ static_cast<int32_t>(s[2] & 4095)] & 255;
  }
}

} // namespace qx
