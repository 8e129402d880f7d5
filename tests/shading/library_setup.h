// Start-up for shader tests that share a test program with the start-up tests:
// the library is initialised once, and only when no earlier test has done so,
// so that those tests still see the process's first initialisation.
#pragma once

#include "qx32100.h"
#include "shading/noise.h"

namespace qxtest {

inline void ensureLibrary() {
  if (!qx::hashTable() || !qx::rTable() || !qx::sineTable()) QX_InitLibrary();
}

} // namespace qxtest
