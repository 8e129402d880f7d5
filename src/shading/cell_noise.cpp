// Feature points per cell and the per-thread caches of their neighbourhoods.
#include "shading/cell_noise.h"

#include <algorithm>
#include <cmath>
#include <iterator>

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

struct Corner {
  double x, y, z;
};

inline Corner cornerOf(double x, double y, double z) {
  return {std::floor(x - 1e-10), std::floor(y - 1e-10), std::floor(z - 1e-10)};
}

inline double offset() {
  return (qx::rand() % 10000) * 0.0001;
}

inline CellSite siteAt(const Corner &c) {
  int32_t h = latticeHash(lattice(c.x), lattice(c.y), lattice(c.z));
  qx::srand(static_cast<uint32_t>(h));
  CellSite site;
  site.point.x = c.x + offset();
  site.point.y = c.y + offset();
  site.point.z = c.z + offset();
  site.hash = h;
  return site;
}

// One list: the feature points around the cell it was built for. Besides the
// hash, the cell's corner and the hash table it was built with identify the
// list, so that two cells with the same hash, or tables rebuilt by a second
// start-up, never share one.
struct CellList {
  int32_t hash;  // -1 until first built: no cell has it
  int32_t count; // points in the list
  Point3 points[kCellNeighbours];
  Corner corner;
  const int16_t *table;
};

// A cache slot keeps the lists of the last few cells asked for, so that the
// four tiling passes of one sample, each in another cell, do not rebuild
// their lists every time.
constexpr int kCellWays = 4;

struct CellSlot {
  CellList ways[kCellWays];
  int32_t recent; // the list that answered last
  int32_t victim; // the list replaced next (round robin)
};

constexpr CellList kEmptyList{-1, 0, {}, {}, nullptr};
constexpr CellSlot kEmptySlot{{kEmptyList, kEmptyList, kEmptyList, kEmptyList}, 0, 0};

thread_local CellSlot cellCache[kCellSlots] = {kEmptySlot, kEmptySlot, kEmptySlot};

// The neighbours are taken from the cell's corner, not from the sample point,
// so that every sample in the cell would build the same list.
void rebuild(CellList &list, const Corner &corner, int32_t hash) {
  int32_t count = 0;
  for (int dx = -2; dx <= 2; ++dx)
    for (int dy = -2; dy <= 2; ++dy)
      for (int dz = -2; dz <= 2; ++dz) {
        int edges = (dx == 2 || dx == -2) + (dy == 2 || dy == -2) + (dz == 2 || dz == -2);
        if (edges > 1) continue;
        list.points[count++] = siteAt({corner.x + dx, corner.y + dy, corner.z + dz}).point;
      }
  list.count = count;
  list.hash = hash;
  list.corner = corner;
  list.table = hashTable();
}

inline bool holds(const CellList &list, const Corner &c, int32_t hash) {
  return list.hash == hash && list.corner.x == c.x && list.corner.y == c.y &&
         list.corner.z == c.z && list.table == hashTable();
}

[[gnu::noinline]] const CellList &findOrBuild(CellSlot &slot, const Corner &corner, int32_t hash) {
  for (int32_t w = 0; w < kCellWays; ++w)
    if (holds(slot.ways[w], corner, hash)) {
      slot.recent = w;
      return slot.ways[w];
    }
  const int32_t w = slot.victim;
  slot.victim = (w + 1) % kCellWays;
  slot.recent = w;
  rebuild(slot.ways[w], corner, hash);
  return slot.ways[w];
}

inline const CellList &listFor(CellSlot &slot, const Corner &corner, int32_t hash) {
  const CellList &last = slot.ways[slot.recent];
  if (holds(last, corner, hash)) return last;
  return findOrBuild(slot, corner, hash);
}

} // namespace

// A list whose hash is -1 holds no cell, so this serves as a fresh cache.
void resetCellCaches() {
  for (CellSlot &slot : cellCache) {
    for (CellList &list : slot.ways) list.hash = -1;
    slot.recent = 0;
    slot.victim = 0;
  }
}

struct KeptCellCaches::Copy {
  CellSlot slots[kCellSlots];
};

KeptCellCaches::KeptCellCaches() : copy_(new Copy) {
  std::copy(std::begin(cellCache), std::end(cellCache), copy_->slots);
}

KeptCellCaches::~KeptCellCaches() {
  std::copy(std::begin(copy_->slots), std::end(copy_->slots), cellCache);
  delete copy_;
}

CellSite cellPoint(double x, double y, double z) {
  return siteAt(cornerOf(x, y, z));
}

CellDistances cellNoise(int slot, double x, double y, double z) {
  if (slot < 0 || slot >= kCellSlots) slot = 0;
  const Corner corner = cornerOf(x, y, z);
  const int32_t hash = siteAt(corner).hash;
  const CellList &cache = listFor(cellCache[slot], corner, hash);

  CellDistances out;
  out.hash = hash;
  const Point3 *p = cache.points;
  auto toward = [&](const Point3 &q) { return Point3{q.x - x, q.y - y, q.z - z}; };
  auto squared = [](const Point3 &v) { return v.x * v.x + v.y * v.y + v.z * v.z; };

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
