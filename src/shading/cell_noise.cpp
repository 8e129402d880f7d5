// Feature points per cell and the caches of their neighbourhoods.
#include "shading/cell_noise.h"

#include <cmath>
#include <limits>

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
  // The cast is undefined outside the int32 range, and a NaN fails both comparisons, so either
  // goes to wideLattice.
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

// The 81 neighbours of a cell: the offsets -2..2 on each axis with at most
// one of them at -2 or 2.
constexpr bool isNeighbour(int dx, int dy, int dz) {
  return (dx == 2 || dx == -2) + (dy == 2 || dy == -2) + (dz == 2 || dz == -2) <= 1;
}

// Corners within this bound keep every neighbour's corner (corner - 2 ..
// corner + 2) inside the 32-bit range, where a corner's lattice coordinate is
// the corner itself.
constexpr double kNarrowCorner = 2147483640.0;

// The 81 feature points as siteAt draws them, the shared steps of their
// hashes taken once: a hash is table[table[table[ix] ^ iy] ^ iz], so the
// first step is one per dx and the second one per (dx, dy). Leaves the
// generator as the last siteAt leaves it.
void drawNeighbours(RandomState &random, const int16_t *table, const Corner &corner,
                    Point3 *points) {
  const int32_t ix = static_cast<int32_t>(corner.x), iy = static_cast<int32_t>(corner.y),
                iz = static_cast<int32_t>(corner.z);
  int32_t count = 0;
  RandomState r = random;
  for (int dx = -2; dx <= 2; ++dx) {
    const int32_t hx = table[(ix + dx) & 4095];
    for (int dy = -2; dy <= 2; ++dy) {
      const int32_t hxy = table[hx ^ ((iy + dy) & 4095)];
      for (int dz = -2; dz <= 2; ++dz) {
        if (!isNeighbour(dx, dy, dz)) continue;
        qx::srand(r, static_cast<uint32_t>(table[hxy ^ ((iz + dz) & 4095)]));
        Point3 &p = points[count++];
        p.x = (corner.x + dx) + (qx::rand(r) % 10000) * 0.0001;
        p.y = (corner.y + dy) + (qx::rand(r) % 10000) * 0.0001;
        p.z = (corner.z + dz) + (qx::rand(r) % 10000) * 0.0001;
      }
    }
  }
  random = r;
}

// The neighbours are taken from the cell's corner, not from the sample point,
// so that every sample in the cell would build the same list.
void rebuild(RandomState &random, CellList &list, const Corner &corner, int32_t hash,
             const LatticeBasis *period) {
  Point3 points[kCellNeighbours];
  const int16_t *table = hashTable();
  if (!period && table && std::fabs(corner.x) < kNarrowCorner &&
      std::fabs(corner.y) < kNarrowCorner && std::fabs(corner.z) < kNarrowCorner) {
    drawNeighbours(random, table, corner, points);
  } else {
    int32_t count = 0;
    for (int dx = -2; dx <= 2; ++dx)
      for (int dy = -2; dy <= 2; ++dy)
        for (int dz = -2; dz <= 2; ++dz) {
          if (!isNeighbour(dx, dy, dz)) continue;
          points[count++] =
              siteAt(random, {corner.x + dx, corner.y + dy, corner.z + dz}, period).point;
        }
  }
  setCellPoints(list, corner, points);
  list.hash = hash;
  list.table = table;
  list.period = period;
}

// The generator as siteAt leaves it for a cell of hash h: seeded with h, then
// three offsets drawn (what cellNoise needs of the sample's own cell is only
// its hash, not its point).
inline void seedAsDrawn(RandomState &random, int32_t h) {
  qx::srand(random, static_cast<uint32_t>(h));
  for (int i = 0; i < 3; ++i) qx::rand(random);
}

inline bool holds(const CellList &list, const Corner &c, int32_t hash, const LatticeBasis *period) {
  return list.hash == hash && list.corner.x == c.x && list.corner.y == c.y &&
         list.corner.z == c.z && list.table == hashTable() && list.period == period;
}

[[gnu::noinline]] CellList &findOrBuild(RandomState &random, CellSlot &slot, const Corner &corner,
                                        int32_t hash, const LatticeBasis *period) {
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

inline CellList &listFor(RandomState &random, CellSlot &slot, const Corner &corner, int32_t hash,
                         const LatticeBasis *period) {
  CellList &last = slot.ways[slot.recent];
  if (holds(last, corner, hash, period)) return last;
  return findOrBuild(random, slot, corner, hash, period);
}

} // namespace

// A list whose hash is -1 holds no cell, so this serves as a fresh cache.
void resetCellCaches(CellCaches &caches) {
  for (CellSlot &slot : caches.slots) {
    for (CellList &list : slot.ways) list.hash = -1;
    slot.recent = 0;
    // Restarts the order of replacement, on which the later rebuilds that reseed the generator
    // depend.
    slot.victim = 0;
  }
}

void setCellPoints(CellList &list, const CellCorner &corner, const Point3 *points) {
  constexpr double kFar = std::numeric_limits<double>::infinity();
  int32_t filled[1 + kCellFaces] = {};
  int32_t count = 0;
  for (int dx = -2; dx <= 2; ++dx)
    for (int dy = -2; dy <= 2; ++dy)
      for (int dz = -2; dz <= 2; ++dz) {
        if (!isNeighbour(dx, dy, dz)) continue;
        // Group 0 is the block; 1 + 2 axis + (side above) a face.
        const int group = dx == -2   ? 1
                          : dx == 2  ? 2
                          : dy == -2 ? 3
                          : dy == 2  ? 4
                          : dz == -2 ? 5
                          : dz == 2  ? 6
                                     : 0;
        const int at =
            (group == 0 ? 0 : kCellBlockSlots + (group - 1) * kCellFaceSlots) + filled[group]++;
        const Point3 &p = points[count];
        list.points[count] = p;
        list.xs[at] = p.x, list.ys[at] = p.y, list.zs[at] = p.z;
        list.index[at] = count++;
      }
  for (int group = 0; group <= kCellFaces; ++group) {
    const int start = group == 0 ? 0 : kCellBlockSlots + (group - 1) * kCellFaceSlots;
    const int size = group == 0 ? kCellBlockSlots : kCellFaceSlots;
    for (int k = filled[group]; k < size; ++k) {
      list.xs[start + k] = list.ys[start + k] = list.zs[start + k] = kFar;
      list.index[start + k] = kCellLaidOut + k; // after every real point
    }
  }
  list.count = count;
  list.corner = corner;
  list.last[0] = list.last[1] = -1;
}

CellSite cellPoint(RandomState &random, double x, double y, double z) {
  return siteAt(random, cornerOf(x, y, z), nullptr);
}

CellDistances cellNoise(CellCaches &caches, RandomState &random, int slot, double x, double y,
                        double z, const LatticeBasis *period) {
  if (slot < 0 || slot >= kCellSlots) slot = 0;
  const Corner corner = cornerOf(x, y, z);
  // Without a period a cell's hash depends only on its corner and the hash
  // table, so the list that answered last gives it when it was built for the
  // same cell.
  const CellList &recent = caches.slots[slot].ways[caches.slots[slot].recent];
  const int32_t hash = !period && !recent.period && recent.hash >= 0 &&
                               recent.table == hashTable() && recent.corner.x == corner.x &&
                               recent.corner.y == corner.y && recent.corner.z == corner.z
                           ? recent.hash
                           : cellHash(corner, period);
  seedAsDrawn(random, hash);
  CellList &cache = listFor(random, caches.slots[slot], corner, hash, period);

  CellDistances out;
  out.hash = hash;
  const Point3 *p = cache.points;
  auto toward = [&](const Point3 &q) { return Point3{q.x - x, q.y - y, q.z - z}; };
  auto squared = [](const Point3 &v) { return v.x * v.x + v.y * v.y + v.z * v.z; };

  int32_t a = cache.last[0], b = cache.last[1];
  if (const NearestTwoFn nearestTwo = nearestTwoKernel(simdTarget()))
    if (nearestTwo(cache, x, y, z, &a, &b)) {
      cache.last[0] = a, cache.last[1] = b;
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
