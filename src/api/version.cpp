// The run-time version of the library.

#include "qx32100.h"

extern "C" int32_t QXE_VersionNumber(void) {
  return QX_VERSION_NUMBER;
}
