/* A tiny host built against an installed tree. */
#include <qx32100.h>

#include <stdio.h>
#include <string.h>

int main(void) {
  int version = (int)QXE_VersionNumber();
  /* The SIMD choice: the part of the library that needs Highway at run time. */
  const char *simd = QXE_SimdTarget();
  int scalar = QXE_SetSimdTarget("scalar") == QX_OK && strcmp(QXE_SimdTarget(), "scalar") == 0;
  printf("qx32100 %d (%s)\n", version, simd);
  return version == QX_VERSION_NUMBER && scalar ? 0 : 1;
}
