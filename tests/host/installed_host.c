/* A tiny host built against an installed tree. */
#include <qx32100.h>

#include <stdio.h>

int main(void) {
  int version = (int)QXE_VersionNumber();
  printf("qx32100 %d\n", version);
  return version == QX_VERSION_NUMBER ? 0 : 1;
}
