/* The public header compiles as plain C99 and a C host links the library. */
#include "qx32100.h"

#include <stdio.h>

int main(void) {
  QX_Rgba colour = {0.0, 0.5, 1.0, 1.0};
  QX_Rect rect = {0, 0, 7, 7};
  QX_TrailingElement element = {1, 4, NULL};
  QX_ProgressProc progress = NULL;
  if (QXE_VersionNumber() != QX_VERSION_NUMBER) {
    fprintf(stderr, "version %d, header says %d\n", (int)QXE_VersionNumber(), QX_VERSION_NUMBER);
    return 1;
  }
  /* The numbers and the attribute description are usable from C. */
  QXE_AttrInfo info;
  if (QXE_GetAttrInfo(QX_ATTR_TURBULENCE, QX_COLOR_KIND_CLOUDS, 0, &info) != 1 || !info.read ||
      info.getType != QXE_VALUE_DOUBLE || info.title == 0 ||
      QXE_GetAttrInfo(QX_ATTR_COLOR_KIND, 0, 0, &info) != 1 ||
      info.valueCount != QX_COLOR_KIND_COUNT || info.values[QX_COLOR_KIND_MARBLE].name[0] != 'M') {
    fprintf(stderr, "QXE_GetAttrInfo does not describe the attributes\n");
    return 1;
  }
  (void)colour;
  (void)rect;
  (void)element;
  (void)progress;
  return 0;
}
