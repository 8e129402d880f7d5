// Texture files: the object stream, the trailing elements and a zero byte.
// Loading also takes TIFF files, recognised by their byte-order mark.

#include "persist/nxo.h"
#include "persist/tiff.h"
#include "persist/trailing_elements.h"
#include "qx32100.h"

using namespace qx;

extern "C" QX_Texture *QX_LoadTexture(const char *file, int16_t count,
                                      QX_TrailingElement *elements) {
  Stream stream;
  if (streamOpen(&stream, file, 0) != 0) return nullptr;
  char start[3];
  const int32_t got = streamRead(&stream, start, 3);
  const bool tiff = got > 0 && startsTiffFile(start, static_cast<size_t>(got));
  streamClose(&stream);
  if (streamOpen(&stream, file, 0) != 0) return nullptr;

  Texture *texture = nullptr;
  if (tiff) {
    texture = loadTiffTexture(&stream);
  } else if (nxoReadTexture(&stream, &texture) == 0) {
    int32_t end = streamTell(&stream);
    int32_t size = streamSeek(&stream, 0, 2);
    streamSeek(&stream, end, 0);
    if (end >= 0 && size >= end && elementsFit(int64_t{size} - end, count, elements))
      readElements(&stream, count, elements);
  }
  streamClose(&stream);
  return texture;
}

extern "C" int16_t QX_SaveTexture(QX_Texture *texture, const char *file, int16_t count,
                                  const QX_TrailingElement *elements) {
  Stream stream;
  if (streamOpen(&stream, file, 1) != 0) return 0;
  const unsigned char end = 0;
  bool stored = nxoWriteTexture(&stream, texture) == 0 &&
                writeElements(&stream, count, elements) == 0 && streamWrite(&stream, &end, 1) == 1;
  streamClose(&stream);
  return stored ? 1 : 0;
}
