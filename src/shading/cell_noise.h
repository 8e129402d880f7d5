// Cellular noise: one pseudo-random feature point per unit cell, and the
// distances from a point to the nearest two of them. Shared by the colour
// shaders and the cellular bump relief.
#pragma once

#include <cstdint>

#include "support/rand.h"
#include "support/types.h"

namespace qx {

struct LatticeBasis;

// The feature point of the cell holding (x, y, z) and the cell's hash.
struct CellSite {
  Point3 point;
  int32_t hash; // latticeHash of the cell corner, 0..4095
};

// The cell's corner is floor(c - 1e-10) on each axis, so a point exactly on a
// boundary belongs to the lower cell. Reseeds `random` with the hash and draws
// the point's x, y, z offsets (each 0..0.9999) from it.
CellSite cellPoint(RandomState &random, double x, double y, double z);

// Number of cell caches; octave i of the summed cellular modes uses cache i.
inline constexpr int kCellSlots = 3;
// Feature points searched around a cell: its 3 x 3 x 3 block plus the nine
// cells beyond each of the block's six faces.
inline constexpr int kCellNeighbours = 81;
// Lists that one cache keeps: enough that the four tiling passes of one
// sample, each in another cell, do not rebuild their lists every time.
inline constexpr int kCellWays = 4;

struct CellCorner {
  double x, y, z;
};

// One list: the feature points around the cell it was built for. Besides the
// hash, the cell's corner and the hash table it was built with identify the
// list, so that two cells with the same hash, or tables rebuilt by a second
// start-up, never share one.
//
// For the vector search the points are also kept by coordinate in groups: the
// 27 of the 3 x 3 x 3 block first, then the nine beyond each face (x below,
// x above, y below, y above, z below, z above), each group padded to whole
// runs of kCellGroupLanes with points at infinity. `index` holds each
// point's place in `points` (the order of the scan, which settles ties).
inline constexpr int kCellGroupLanes = 8;
inline constexpr int kCellBlockSlots = 32; // the block's 27, padded
inline constexpr int kCellFaceSlots = 16;  // a face's 9, padded
inline constexpr int kCellFaces = 6;
inline constexpr int kCellLaidOut = kCellBlockSlots + kCellFaces * kCellFaceSlots;

struct CellList {
  int32_t hash = -1; // -1 until first built: no cell has it
  int32_t count = 0; // points in the list
  Point3 points[kCellNeighbours]{};
  double xs[kCellLaidOut]{};
  double ys[kCellLaidOut]{};
  double zs[kCellLaidOut]{};
  double index[kCellLaidOut]{};
  CellCorner corner{};
  // The nearest two of the last sample searched in the list (-1: none), the
  // vector search's first guess for the next.
  int32_t last[2] = {-1, -1};
  const int16_t *table = nullptr;
  const LatticeBasis *period = nullptr; // the lattice the cells were hashed over
};

// One cache: the lists of the last cells it served.
struct CellSlot {
  CellList ways[kCellWays];
  int32_t recent = 0; // the list that answered last
  int32_t victim = 0; // the list replaced next (round robin)
};

// The cell caches of one shading context; they start empty.
struct CellCaches {
  CellSlot slots[kCellSlots];
};

struct CellDistances {
  double f1, f2;  // squared distances to the nearest and second-nearest point
  Point3 nearest; // nearest feature point minus the sample point
  Point3 second;  // second-nearest feature point minus the sample point
  int32_t hash;   // hash of the sample's own cell
};

// Searches the 81 feature points around the cell of (x, y, z). The list is
// kept in cache `slot` of `caches` (0..2; any other value uses 0), which
// remembers the lists of the last four cells it served, and is built only for
// a cell not among them. The answer depends only on the point, never on what
// the cache held; but building a list reseeds `random` and draws from it, so
// what later draws give depends on the cells the caches served before. Ties
// keep the point found first. Given a period lattice, each cell's corner is
// reduced modulo it before it is hashed, and its feature point stays in the
// cell itself, so the pattern repeats by the lattice.
CellDistances cellNoise(CellCaches &caches, RandomState &random, int slot, double x, double y,
                        double z, const LatticeBasis *period = nullptr);

// Fills the points of `list` for the cell at `corner` from the 81 points of
// its neighbours in the scan's order (dx, then dy, then dz, from -2 to 2, with
// the twelve edges of the 5 x 5 x 5 block left out); the point of each
// neighbour lies within its own unit cell.
void setCellPoints(CellList &list, const CellCorner &corner, const Point3 *points);

// Empties the caches, so that what later draws give depends only on the
// cells served from now on.
void resetCellCaches(CellCaches &caches);

} // namespace qx
