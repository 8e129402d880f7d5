// The period lattice of a seamless tile in a layer's texture space: the
// picture's two period vectors, rounded to whole lattice vectors, span a
// sublattice of the noise lattice, and every lattice corner is reduced modulo
// that sublattice before it is hashed, so that noise repeats across the
// picture. Built at preparation, only read while drawing.
#pragma once

#include <cstdint>

namespace qx {

struct CornerMemos;

// An echelon basis of a rank-2 sublattice of Z^3: b1 is zero before column
// j1 and b1[j1] > 0; b2 is zero up to column j1 and before column j2 > j1,
// b2[j2] > 0, and 0 <= b1[j2] < b2[j2]. Each coset of the sublattice then has
// one representative c with 0 <= c[j1] < b1[j1] and 0 <= c[j2] < b2[j2].
struct LatticeBasis {
  int64_t b1[3], b2[3];
  int j1, j2;
  bool axisAligned;          // b1 = (b1[0], 0, 0), b2 = (0, b2[1], 0): x and y wrap on their own
  double inverse1, inverse2; // 1 / b1[j1], 1 / b2[j2]
  // Where the vector kernels keep the corners of the cells reduced lately
  // (noise_lanes.h); null: nowhere. Only a shading context's own copy of a
  // basis has one (shading_context.h).
  CornerMemos *memo = nullptr;
};

// The lattice of a layer and the lattices of the argument orders the shaders
// call noise with (noise(y, x, z), noise(z, y, x)).
struct LatticePeriod {
  LatticeBasis xyz;
  LatticeBasis yxz;
  LatticeBasis zyx;
  uint64_t serial = 0; // tells this lattice apart from every other one the process made
};

// The largest component a period vector may have.
inline constexpr int32_t kMaxPeriod = 1 << 20;

// The echelon basis of the lattice spanned by p1 and p2; false when they are
// linearly dependent or a component lies beyond +-kMaxPeriod.
bool makeLatticeBasis(const int32_t p1[3], const int32_t p2[3], LatticeBasis *basis);
// The lattice and its permutations; false as makeLatticeBasis.
bool makeLatticePeriod(const int32_t p1[3], const int32_t p2[3], LatticePeriod *period);

// floor(a / d) for d > 0 from the estimate a * (1 / d) taken toward zero,
// which lies within two of it for |a| below 2^52; the remainder settles it.
inline int64_t floorDivBy(int64_t a, int64_t d, double inverse) {
  int64_t q = static_cast<int64_t>(static_cast<double>(a) * inverse);
  int64_t r = a - q * d;
  while (r < 0) --q, r += d;
  while (r >= d) ++q, r -= d;
  return q;
}

// Replaces c by the representative of its coset.
inline void reduceCorner(const LatticeBasis &b, int64_t c[3]) {
  const int64_t m1 = floorDivBy(c[b.j1], b.b1[b.j1], b.inverse1);
  for (int k = 0; k < 3; ++k) c[k] -= m1 * b.b1[k];
  const int64_t m2 = floorDivBy(c[b.j2], b.b2[b.j2], b.inverse2);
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

// periodicCornerHashes for a basis with pivots J1 and J2 (known at compile
// time, so that the components stay in registers). The representative of
// the lower corner; stepping along the free axis J3 (the one that is no
// pivot) never leaves the representatives, so the corners that differ only
// there share their inner lookups, the hash taken in pivot order.
template <int J1, int J2, typename Hash>
inline void periodicHashesIn(const Hash *hash, const LatticeBasis &b, int32_t ix, int32_t iy,
                             int32_t iz, int32_t r[8]) {
  constexpr int J3 = 3 - J1 - J2;
  const int64_t a1 = b.b1[J1], a2 = b.b2[J2];
  const int64_t b10 = b.b1[0], b11 = b.b1[1], b12 = b.b1[2];
  const int64_t b20 = b.b2[0], b21 = b.b2[1], b22 = b.b2[2];
  int64_t c0 = ix, c1 = iy, c2 = iz;
  auto at = [](int j, int64_t x, int64_t y, int64_t z) { return j == 0 ? x : j == 1 ? y : z; };
  const int64_t m1 = floorDivBy(at(J1, c0, c1, c2), a1, b.inverse1);
  c0 -= m1 * b10, c1 -= m1 * b11, c2 -= m1 * b12;
  const int64_t m2 = floorDivBy(at(J2, c0, c1, c2), a2, b.inverse2);
  c0 -= m2 * b20, c1 -= m2 * b21, c2 -= m2 * b22;
  for (int u = 0; u < 2; ++u)
    for (int v = 0; v < 2; ++v) {
      int64_t s0 = c0 + (J1 == 0 ? u : 0), s1 = c1 + (J1 == 1 ? u : 0) + (J2 == 1 ? v : 0),
              s2 = c2 + (J2 == 2 ? v : 0);
      const int64_t over1 = at(J1, s0, s1, s2) >= a1;
      s0 -= over1 * b10, s1 -= over1 * b11, s2 -= over1 * b12;
      const int64_t p2 = at(J2, s0, s1, s2);
      const int64_t step2 = (p2 >= a2) - (p2 < 0);
      s0 -= step2 * b20, s1 -= step2 * b21, s2 -= step2 * b22;
      const int32_t h = hash[hash[static_cast<int32_t>(at(J1, s0, s1, s2) & 4095)] ^
                             static_cast<int32_t>(at(J2, s0, s1, s2) & 4095)];
      const int64_t free = at(J3, s0, s1, s2);
      int e[3];
      e[J1] = u, e[J2] = v;
      for (int w = 0; w < 2; ++w) {
        e[J3] = w;
        r[e[0] * 4 + e[1] * 2 + e[2]] = hash[h ^ static_cast<int32_t>((free + w) & 4095)] & 255;
      }
    }
}

// The RTable index of the eight corners of the cell whose lower corner is
// (ix, iy, iz): each corner reduced modulo the lattice, its components p
// taken in pivot order (j1, j2, then the third axis: x, y, z for most
// lattices), and the low 8 bits of H[H[H[p1] ^ p2] ^ p3]. Corner k has steps
// k >> 2, (k >> 1) & 1, k & 1 along x, y, z.
template <typename Hash>
inline void periodicCornerHashes(const Hash *hash, const LatticeBasis &b, int32_t ix, int32_t iy,
                                 int32_t iz, int32_t r[8]) {
  if (b.axisAligned) {
    // Each axis wraps by itself, so the corners share their inner lookups
    // as the plain lattice's do.
    const int32_t a = static_cast<int32_t>(b.b1[0]), d = static_cast<int32_t>(b.b2[1]);
    int32_t x0 = ix % a, y0 = iy % d;
    if (x0 < 0) x0 += a;
    if (y0 < 0) y0 += d;
    const int32_t x1 = x0 + 1 == a ? 0 : x0 + 1, y1 = y0 + 1 == d ? 0 : y0 + 1;
    x0 &= 4095, y0 &= 4095;
    const int32_t xa = x1 & 4095, ya = y1 & 4095, z0 = iz & 4095, z1 = (iz + 1) & 4095;
    const int32_t h0 = hash[x0], h1 = hash[xa];
    const int32_t h00 = hash[h0 ^ y0], h01 = hash[h0 ^ ya], h10 = hash[h1 ^ y0],
                  h11 = hash[h1 ^ ya];
    r[0] = hash[h00 ^ z0] & 255, r[1] = hash[h00 ^ z1] & 255;
    r[2] = hash[h01 ^ z0] & 255, r[3] = hash[h01 ^ z1] & 255;
    r[4] = hash[h10 ^ z0] & 255, r[5] = hash[h10 ^ z1] & 255;
    r[6] = hash[h11 ^ z0] & 255, r[7] = hash[h11 ^ z1] & 255;
    return;
  }
  switch (b.j1 * 3 + b.j2) {
  case 1: // j1 = 0, j2 = 1
    return periodicHashesIn<0, 1>(hash, b, ix, iy, iz, r);
  case 2: // j1 = 0, j2 = 2
    return periodicHashesIn<0, 2>(hash, b, ix, iy, iz, r);
  default: // j1 = 1, j2 = 2
    return periodicHashesIn<1, 2>(hash, b, ix, iy, iz, r);
  }
}

} // namespace qx
