/*
 * Makes opposite edges of a map match by mixing four samples bilinearly. For each sample the
 * caller runs setTilePass, shades the point it answers and hands the result to blendTileValue or
 * blendTileVector, which records it or, in pass 6, mixes it. Passes 1, 2 and 5 must come before
 * pass 6 on the same TileState, or the mix reads what an earlier sample left there.
 */
#include "shading/tile_pass.h"

namespace qx {

namespace {

inline double weight(int16_t index, int16_t size) {
  // In a map 5 wide, columns 0, 2 and 4 give 0, 0.5 and 1, so the last column takes the x-shifted
  // samples in full. A size of 1 would divide by zero.
  return size > 1 ? static_cast<double>(index) / static_cast<double>(size - 1) : 0.0;
}

inline double blend(double v0, double v1, double v2, double v5, double fx, double fy) {
  return (1.0 - fy) * ((1.0 - fx) * v0 + fx * v2) + fy * ((1.0 - fx) * v1 + fx * v5);
}

} // namespace

// Only the blend of pass 6 reads the weights, and every blend follows the
// setTilePass of its own pass, so the other passes leave them alone.
Point3 setTilePass(TileState &tile, const TileFrame &frame, const Point3 &point, int16_t pass) {
  if (pass == TileBlend) {
    tile.fx = weight(frame.column, frame.width);
    tile.fy = weight(frame.row, frame.height);
  }
  tile.pass = pass;
  Point3 p = point;
  if (pass == TileShiftX || pass == TileShiftXY) p.x += 2.0 * frame.originX;
  if (pass == TileShiftY || pass == TileShiftXY) p.y += 2.0 * frame.originY;
  return p;
}

void blendTileValue(TileState &tile, double *value) {
  switch (tile.pass) {
  case TileShiftY:
    tile.value1 = *value;
    break;
  case TileShiftX:
    tile.value2 = *value;
    break;
  case TileShiftXY:
    tile.value5 = *value;
    break;
  case TileBlend:
    *value = blend(*value, tile.value1, tile.value2, tile.value5, tile.fx, tile.fy);
    break;
  default:
    break;
  }
}

void blendTileVector(TileState &tile, Point3 *vector) {
  switch (tile.pass) {
  case TileShiftY:
    tile.vector1 = *vector;
    break;
  case TileShiftX:
    tile.vector2 = *vector;
    break;
  case TileShiftXY:
    tile.vector5 = *vector;
    break;
  case TileBlend: {
    const Point3 v0 = *vector;
    vector->x = blend(v0.x, tile.vector1.x, tile.vector2.x, tile.vector5.x, tile.fx, tile.fy);
    vector->y = blend(v0.y, tile.vector1.y, tile.vector2.y, tile.vector5.y, tile.fx, tile.fy);
    vector->z = blend(v0.z, tile.vector1.z, tile.vector2.z, tile.vector5.z, tile.fx, tile.fy);
    break;
  }
  default:
    break;
  }
}

} // namespace qx
