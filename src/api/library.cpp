// Library start and end.
#include "qx32100.h"
#include "shading/noise.h"

// Builds the process-wide noise tables: 0, or 8 when memory runs out.
QX_API int16_t QX_InitLibrary(void) {
  return qx::initNoiseTables();
}

// Releases nothing: the noise tables live until the process ends.
QX_API void QX_FiniLibrary(void) {}
