// Cellular noise: one pseudo-random feature point per unit cell, and the
// distances from a point to the nearest two of them. Shared by the colour
// shaders and the cellular bump relief.
#pragma once

#include <cstdint>

#include "support/types.h"

namespace qx {

// The feature point of the cell holding (x, y, z) and the cell's hash.
struct CellSite {
  Point3 point;
  int32_t hash; // latticeHash of the cell corner, 0..4095
};

// The cell's corner is floor(c - 1e-10) on each axis, so a point exactly on a
// boundary belongs to the lower cell. Reseeds the calling thread's rand with
// the hash and draws the point's x, y, z offsets (each 0..0.9999) from it.
CellSite cellPoint(double x, double y, double z);

// Number of cell caches; octave i of the summed cellular modes uses cache i.
inline constexpr int kCellSlots = 3;
// Feature points searched around a cell: its 3 x 3 x 3 block plus the nine
// cells beyond each of the block's six faces.
inline constexpr int kCellNeighbours = 81;

struct CellDistances {
  double f1, f2;  // squared distances to the nearest and second-nearest point
  Point3 nearest; // nearest feature point minus the sample point
  Point3 second;  // second-nearest feature point minus the sample point
  int32_t hash;   // hash of the sample's own cell
};

// Searches the 81 feature points around the cell of (x, y, z). The list is
// kept in the calling thread's cache `slot` (0..2; any other value uses 0),
// which remembers the lists of the last four cells it served, and is built
// only for a cell not among them. The answer depends only on the point, never
// on what the cache held. Ties keep the point found first.
CellDistances cellNoise(int slot, double x, double y, double z);

// Empties the calling thread's cell caches. Building a list reseeds the
// thread's rand, so a drawing that wants later draws to depend only on what
// it evaluates (not on the cells served before) starts from empty caches.
void resetCellCaches();

// Keeps a copy of the calling thread's cell caches from its making and puts it
// back when it goes, so that work done on the thread in between (the rows a
// threaded drawing gives the calling thread) leaves the caches as it found
// them. It lives and dies on one thread. Making it takes heap memory and
// throws std::bad_alloc when there is none.
class KeptCellCaches {
public:
  KeptCellCaches();
  ~KeptCellCaches();
  KeptCellCaches(const KeptCellCaches &) = delete;
  KeptCellCaches &operator=(const KeptCellCaches &) = delete;

private:
  struct Copy;
  Copy *copy_;
};

} // namespace qx
