// The calling thread's shading context, in which the library's exports shade
// and draw: tests that call the shading internals directly use it too, so
// that their draws and cell caches are the ones the exports go on from.
#pragma once

#include "api/thread_context.h"

namespace qxtest {

inline qx::ShadingContext &threadContext() {
  return qx::callingThreadContext();
}
inline qx::TileState &threadTile() {
  return qx::callingThreadContext().tile;
}
inline qx::RandomState &threadRandom() {
  return qx::callingThreadContext().random;
}
inline qx::CellCaches &threadCells() {
  return qx::callingThreadContext().cells;
}

} // namespace qxtest
