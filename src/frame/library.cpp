// Library start and end.
#include "api/thread_context.h"
#include "qx32100.h"
#include "shading/noise.h"

// Builds the process-wide noise tables: 0, or 8 when memory runs out. The
// calling thread's generator starts again as if seeded with 0.
QX_API int16_t QX_InitLibrary(void) {
  qx::srand(qx::callingThreadContext().random, 0);
  return qx::initNoiseTables();
}

// Releases nothing: the noise tables live until the process ends.
QX_API void QX_FiniLibrary(void) {}
