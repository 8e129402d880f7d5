/* A complete small host: it makes a marble texture, draws it into a pixel
   map, samples one colour, and stores the texture in a data block and reads
   it back. It uses nothing but the public header. */
#include <qx32100.h>

#include <stdio.h>
#include <stdlib.h>

static int fail(const char *what) {
  fprintf(stderr, "host: %s\n", what);
  return 1;
}

int main(void) {
  if (QX_InitLibrary() != QX_OK) return fail("the library could not start");

  /* A texture starts with one Solid Color layer; make it marble. */
  QX_Texture *texture = QX_AllocTexture();
  if (!texture) return fail("out of memory");
  int16_t marble = QX_COLOR_KIND_MARBLE;
  QX_Rgba vein = {0.25, 0.10, 0.05, 1.0}, stone = {0.95, 0.92, 0.85, 1.0};
  double turbulence = 0.8;
  QX_SetAttr(texture, 0, 0, QX_ATTR_COLOR_KIND, &marble);
  QX_SetAttr(texture, 0, 0, QX_ATTR_TURBULENCE, &turbulence);
  QX_SetAttr(texture, 0, 0, QX_ATTR_FOREGROUND, &vein);
  QX_SetAttr(texture, 0, 0, QX_ATTR_BACKGROUND, &stone);

  /* The colour map runs from the vein colour to the stone colour, with a
     sharp dark band in the middle. */
  QX_Rgba dark = {0.1, 0.05, 0.0, 1.0};
  QX_ModifyPin(texture, 0, 0, NULL, &vein, &vein);
  QX_ModifyPin(texture, 0, 1, NULL, &stone, &stone);
  QX_InsertPin(texture, 0, 0.5, &dark, &stone);

  /* Draw it: prepare for the pixel map, draw every pixel, clean up. */
  QX_PixMap *map = QX_AllocPixMap(64, 48);
  if (!map) return fail("out of memory");
  QX_RenderPrepare(texture, map);
  QX_DrawTexture(texture, map, 1, 0, NULL);
  double r, g, b;
  QX_GetPixel(map, 32, 24, &r, &g, &b);
  printf("pixel (32, 24): %.3f %.3f %.3f\n", r, g, b);
  QX_RenderCleanup(texture);

  /* Store the texture in a data block and read it back. */
  int32_t size = QX_GetDataBlockSize(texture, 0, NULL);
  void *block = malloc((size_t)size);
  if (!block || QX_Texture2DataBlock(texture, block, &size, 0, NULL) != QX_OK)
    return fail("could not store the texture");
  QX_Texture *copy = QX_DataBlock2Texture(block, size, 0, NULL);
  free(block);
  if (!copy) return fail("could not read the texture back");
  int16_t kind = 0;
  QX_GetAttr(copy, 0, 0, QX_ATTR_COLOR_KIND, &kind);
  printf("stored in %d bytes; the copy's layer 0 is \"%s\" (kind %d)\n", (int)size,
         QX_GetColorLayerName(copy, 0), (int)kind);

  QX_FreeTexture(copy);
  QX_FreeTexture(texture);
  QX_FreePixMap(map);
  QX_FiniLibrary();
  return kind == marble ? 0 : 1;
}
