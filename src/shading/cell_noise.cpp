// Feature points per cell and the caches of their neighbourhoods.
#include "shading/cell_noise.h"

#include <cmath>

#include "shading/cell_kernels.h"
#include "shading/lattice_period.h"
#include "shading/noise.h"
#include "support/rand.h"

namespace qx {

namespace {

// A cell corner as a lattice coordinate for latticeHash, which reads only its
// low 12 bits. Corners beyond the 32-bit range keep their exact low 12 bits;
// a corner that is not finite counts as 0.
[[gnu::noinline]] int32_t wideLattice(double corner) {
  if (!std::isfinite(corner)) return 0;
  return static_cast<int32_t>(std::fmod(corner, 4096.0));
}

inline int32_t lattice(double corner) {
  if (corner > -2147483648.0 && corner < 2147483648.0) return static_cast<int32_t>(corner);
  return wideLattice(corner);
}

using Corner = CellCorner;

inline Corner cornerOf(double x, double y, double z) {
  return {std::floor(x - 1e-10), std::floor(y - 1e-10), std::floor(z - 1e-10)};
}

inline double offset(RandomState &random) {
  return (qx::rand(random) % 10000) * 0.0001;
}

// The hash of a cell: of its corner, reduced modulo the period lattice when
// there is one and the corner lies within the 32-bit range.
inline int32_t cellHash(const Corner &c, const LatticeBasis *period) {
  if (period && std::fabs(c.x) < 2147483648.0 && std::fabs(c.y) < 2147483648.0 &&
      std::fabs(c.z) < 2147483648.0) {
    int64_t r[3] = {static_cast<int64_t>(c.x), static_cast<int64_t>(c.y),
                    static_cast<int64_t>(c.z)};
    reduceCorner(*period, r);
    return latticeHash(static_cast<int32_t>(r[0] & 4095), static_cast<int32_t>(r[1] & 4095),
                       static_cast<int32_t>(r[2] & 4095));
  }
  return latticeHash(lattice(c.x), lattice(c.y), lattice(c.z));
}

inline CellSite siteAt(RandomState &random, const Corner &c, const LatticeBasis *period) {
  int32_t h = cellHash(c, period);
  qx::srand(random, static_cast<uint32_t>(h));
  CellSite site;
  site.point.x = c.x + offset(random);
  site.point.y = c.y + offset(random);
  site.point.z = c.z + offset(random);
  site.hash = h;
  return site;
}

// The neighbours are taken from the cell's corner, not from the sample point,
// so that every sample in the cell would build the same list.
void rebuild(RandomState &random, CellList &list, const Corner &corner, int32_t hash,
             const LatticeBasis *period) {
  int32_t count = 0;
  for (int dx = -2; dx <= 2; ++dx)
    for (int dy = -2; dy <= 2; ++dy)
      for (int dz = -2; dz <= 2; ++dz) {
        int edges = (dx == 2 || dx == -2) + (dy == 2 || dy == -2) + (dz == 2 || dz == -2);
        if (edges > 1) continue;
        const Point3 p =
            siteAt(random, {corner.x + dx, corner.y + dy, corner.z + dz}, period).point;
        list.xs[count] = p.x, list.ys[count] = p.y, list.zs[count] = p.z;
        list.points[count++] = p;
      }
  list.count = count;
  list.hash = hash;
  list.corner = corner;
  list.table = hashTable();
  list.period = period;
}

inline bool holds(const CellList &list, const Corner &c, int32_t hash, const LatticeBasis *period) {
  return list.hash == hash && list.corner.x == c.x && list.corner.y == c.y &&
         list.corner.z == c.z && list.table == hashTable() && list.period == period;
}

[[gnu::noinline]] const CellList &findOrBuild(RandomState &random, CellSlot &slot,
                                              const Corner &corner, int32_t hash,
                                              const LatticeBasis *period) {
  for (int32_t w = 0; w < kCellWays; ++w)
    if (holds(slot.ways[w], corner, hash, period)) {
      slot.recent = w;
      return slot.ways[w];
    }
  const int32_t w = slot.victim;
  slot.victim = (w + 1) % kCellWays;
  slot.recent = w;
  rebuild(random, slot.ways[w], corner, hash, period);
  return slot.ways[w];
}

inline const CellList &listFor(RandomState &random, CellSlot &slot, const Corner &corner,
                               int32_t hash, const LatticeBasis *period) {
  const CellList &last = slot.ways[slot.recent];
  if (holds(last, corner, hash, period)) return last;
  return findOrBuild(random, slot, corner, hash, period);
}

} // namespace

// A list whose hash is -1 holds no cell, so this serves as a fresh cache.
void resetCellCaches(CellCaches &caches) {
  for (CellSlot &slot : caches.slots) {
    for (CellList &list : slot.ways) list.hash = -1;
    slot.recent = 0;
    slot.victim = 0;
  }
}

CellSite cellPoint(RandomState &random, double x, double y, double z) {
  return siteAt(random, cornerOf(x, y, z), nullptr);
}

CellDistances cellNoise(CellCaches &caches, RandomState &random, int slot, double x, double y,
                        double z, const LatticeBasis *period) {
  if (slot < 0 || slot >= kCellSlots) slot = 0;
  const Corner corner = cornerOf(x, y, z);
  const int32_t hash = siteAt(random, corner, period).hash;
  const CellList &cache = listFor(random, caches.slots[slot], corner, hash, period);

  CellDistances out;
  out.hash = hash;
  const Point3 *p = cache.points;
  auto toward = [&](const Point3 &q) { return Point3{q.x - x, q.y - y, q.z - z}; };
  auto squared = [](const Point3 &v) { return v.x * v.x + v.y * v.y + v.z * v.z; };

  int32_t a = 0, b = 0;
  if (const NearestTwoFn nearestTwo = nearestTwoKernel(simdTarget()))
    if (nearestTwo({cache.xs, cache.ys, cache.zs}, cache.count, x, y, z, &a, &b)) {
      out.nearest = toward(p[a]), out.second = toward(p[b]);
      out.f1 = squared(out.nearest), out.f2 = squared(out.second);
      return out;
    }

  Point3 v0 = toward(p[0]), v1 = toward(p[1]);
  double d0 = squared(v0), d1 = squared(v1);
  if (d1 < d0) {
    out.f1 = d1, out.nearest = v1, out.f2 = d0, out.second = v0;
  } else {
    out.f1 = d0, out.nearest = v0, out.f2 = d1, out.second = v1;
  }
  for (int32_t i = 2; i < cache.count; ++i) {
    Point3 v = toward(p[i]);
    double d = squared(v);
    if (d < out.f1) {
      out.f2 = out.f1, out.second = out.nearest;
      out.f1 = d, out.nearest = v;
    } else if (d < out.f2) {
      out.f2 = d, out.second = v;
    }
  }
  return out;
}

} // namespace qx
