// Library start and end. The start is where every folder's process-wide
// tables are built, so it lives above all of them.

#include "shading/noise.h"

#include "qx32100.h"

extern "C" {

// Builds the process-wide noise tables: 0, or 8 when memory runs out.
int16_t QX_InitLibrary(void) {
  return qx::initNoiseTables();
}

// Releases nothing: the noise tables live until the process ends.
void QX_FiniLibrary(void) {}

} // extern "C"
