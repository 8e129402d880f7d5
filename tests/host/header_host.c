/* A host written from the public header alone, in C99: it makes a texture,
   draws it, stores it as a file, loads that file and damaged copies of it
   with QXE_LoadTextureEx, and names every result it meets. Usage:
   header_host DIRECTORY (where its files go). Exit status 0 when every
   answer is the one the header promises. */
#include "qx32100.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;

static int stop(const char *what) {
  fprintf(stderr, "header_host: %s\n", what);
  return 1;
}

static void expect(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "header_host: %s\n", what);
    ++failures;
  }
}

/* One line about a report: the code by name, where reading stopped, what was
   found. */
static void show(const char *what, const QXE_LoadReport *report) {
  printf("%-22s %s at byte %lld: %s (%s)\n", what, QXE_ResultName(report->result),
         (long long)report->offset, QXE_ResultMessage(report->result), report->detail);
}

/* Writes the first n bytes of data as the file, with byte `at` replaced by
   `value` when at is below n. */
static int writeFile(const char *path, const unsigned char *data, long n, long at, int value) {
  FILE *f = fopen(path, "wb");
  long i;
  if (!f) return 0;
  for (i = 0; i < n; ++i) fputc(i == at ? value : data[i], f);
  return fclose(f) == 0;
}

static unsigned char *readFile(const char *path, long *size) {
  FILE *f = fopen(path, "rb");
  unsigned char *data;
  if (!f) return NULL;
  fseek(f, 0, SEEK_END);
  *size = ftell(f);
  fseek(f, 0, SEEK_SET);
  data = (unsigned char *)malloc((size_t)*size);
  if (data && fread(data, 1, (size_t)*size, f) != (size_t)*size) {
    free(data);
    data = NULL;
  }
  fclose(f);
  return data;
}

int main(int argc, char **argv) {
  char path[1024], damaged[1024];
  QXE_LoadReport report;
  QX_Texture *texture, *loaded;
  QX_PixMap *map;
  unsigned char *bytes;
  long size = 0;
  int16_t marble = QX_COLOR_KIND_MARBLE, kind = 0;
  double turbulence = 0.7, r, g, b;
  int16_t started;

  if (argc != 2) {
    fprintf(stderr, "usage: header_host DIRECTORY\n");
    return 2;
  }
  started = QX_InitLibrary();
  if (started != QX_OK) {
    fprintf(stderr, "header_host: the library did not start: %s\n", QXE_ResultMessage(started));
    return 1;
  }
  expect(strcmp(QXE_ResultName(QX_ERR_NO_MEMORY), "QX_ERR_NO_MEMORY") == 0, "the name of 8");
  expect(strcmp(QXE_ResultName(12345), "unknown result") == 0, "an unknown code");

  /* A marble texture, drawn into a small map. */
  texture = QX_AllocTexture();
  map = QX_AllocPixMap(32, 24);
  if (!texture || !map) return stop("out of memory");
  expect(QX_SetAttr(texture, 0, 0, QX_ATTR_COLOR_KIND, &marble) == -1, "the shader is set");
  expect(QX_SetAttr(texture, 0, 0, QX_ATTR_TURBULENCE, &turbulence) == -1, "turbulence is set");
  QX_RenderPrepare(texture, map);
  expect(QX_IsRenderPrepared(texture) == 1, "prepared");
  expect(QX_DrawTexture(texture, map, 1, 0, NULL) == QX_OK, "drawn");
  QX_GetPixel(map, 16, 12, &r, &g, &b);
  printf("%s: pixel (16, 12) %.3f %.3f %.3f\n", QX_GetColorLayerName(texture, 0), r, g, b);
  QX_RenderCleanup(texture);

  /* Stored and loaded back whole. */
  snprintf(path, sizeof path, "%s/header_host.nxo", argv[1]);
  snprintf(damaged, sizeof damaged, "%s/header_host_damaged.nxo", argv[1]);
  expect(QX_SaveTexture(texture, path, 0, NULL) == 1, "saved");
  loaded = QXE_LoadTextureEx(path, 0, NULL, &report);
  show("whole", &report);
  expect(loaded && report.result == QX_OK && report.detail[0] == '\0', "loaded whole");
  expect(QX_GetAttr(loaded, 0, 0, QX_ATTR_COLOR_KIND, &kind) == -1 && kind == marble,
         "marble back");
  QX_FreeTexture(loaded);

  bytes = readFile(path, &size);
  if (!bytes || size < 700) return stop("the saved file cannot be read back");

  /* A wrong check value in the version block (bytes 16 and 17, 100 as it is
     written): no texture, reading stopped after the value. */
  expect(writeFile(damaged, bytes, size, 16, 99), "a damaged copy written");
  loaded = QXE_LoadTextureEx(damaged, 0, NULL, &report);
  show("check value 99", &report);
  expect(!loaded && report.result == QXE_ERR_CHECK_FAILED && report.offset == 18,
         "the check value is reported at byte 18");

  /* Cut short in its body: a texture as far as it was read, reading stopped
     where the data ends. */
  expect(writeFile(damaged, bytes, 600, -1, 0), "a short copy written");
  loaded = QXE_LoadTextureEx(damaged, 0, NULL, &report);
  show("cut at 600 bytes", &report);
  expect(loaded && report.result == QX_ERR_SHORT_READ && report.offset == 600,
         "the short read is reported at byte 600");
  QX_FreeTexture(loaded);

  /* No such file; and no report wanted. */
  snprintf(damaged, sizeof damaged, "%s/no such file.nxo", argv[1]);
  loaded = QXE_LoadTextureEx(damaged, 0, NULL, &report);
  show("missing", &report);
  expect(!loaded && report.result == QXE_ERR_CANNOT_OPEN, "a missing file cannot be opened");
  loaded = QXE_LoadTextureEx(path, 0, NULL, NULL);
  expect(loaded != NULL, "loaded without a report");
  QX_FreeTexture(loaded);

  free(bytes);
  QX_FreeTexture(texture);
  QX_FreePixMap(map);
  QX_FiniLibrary();
  return failures == 0 ? 0 : 1;
}
