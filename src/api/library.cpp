// Library start and end. The start is where every folder's process-wide
// tables are built, so it lives above all of them.

#include "api/thread_context.h"
#include "shading/noise.h"

#include "qx32100.h"

extern "C" {

// Builds the process-wide noise tables: 0, or 8 when memory runs out. The
// calling thread's generator starts again as if seeded with 0.
int16_t QX_InitLibrary(void) {
  qx::srand(qx::callingThreadContext().random, 0);
  return qx::initNoiseTables();
}

// Releases nothing: the noise tables live until the process ends.
void QX_FiniLibrary(void) {}

} // extern "C"
