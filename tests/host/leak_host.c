/* A host built with AddressSanitizer, linking the library built without it,
   that still holds a drawn pixel map and a prepared texture with a picture
   layer when it exits: LeakSanitizer must find every block of theirs
   referenced. Run as "leak_host drop", it also drops a block of its own,
   which LeakSanitizer must report (the check that it runs at all). */
#include "qx32100.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static QX_Texture *gTexture;
static QX_PixMap *gMap;
static void *volatile gDropped;

int main(int argc, char **argv) {
  int16_t kind = 10; /* Image Map: preparing gives the texture a picture map */
  if (QX_InitLibrary() != 0) return 1;
  gTexture = QX_AllocTexture();
  gMap = QX_AllocPixMap(32, 24);
  if (!gTexture || !gMap || QX_AddColorLayer(gTexture) == QX_LAYER_NONE) return 1;
  if (QX_SetAttr(gTexture, 1, 0, QX_ATTR_COLOR_KIND, &kind) != -1) return 1;
  QX_RenderPrepare(gTexture, gMap);
  if (!QX_IsRenderPrepared(gTexture)) return 1;
  QX_DrawTexture(gTexture, gMap, 1, 0, NULL);
  if (argc > 1 && strcmp(argv[1], "drop") == 0) {
    void *block = malloc(37);
    if (!block) return 1;
    memset(block, 1, 37);
    gDropped = block;
    gDropped = NULL;
  }
  printf("holding the texture and the map\n");
  return 0;
}
