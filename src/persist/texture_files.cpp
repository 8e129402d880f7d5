// Texture files: the object stream, the trailing elements and a zero byte.
// Loading also takes TIFF files, recognised by their byte-order mark.

#include "persist/texture_files.h"

#include "persist/nxo.h"
#include "persist/tiff.h"
#include "persist/trailing_elements.h"
#include "support/file_replace.h"

namespace qx {
namespace {

// Opens the file for reading, noting why it cannot be opened.
bool openToRead(Stream *stream, const char *file, ReadReport *report) {
  if (streamOpen(stream, file, 0) == 0) return true;
  if (report) {
    char reason[kReportDetailBytes];
    fileOpenFailure(file, reason, sizeof reason);
    noteFailure(report, kErrCannotOpen, 0, "%s", reason);
  }
  return false;
}

} // namespace

Texture *loadTextureFile(const char *file, int16_t count, TrailingElement *elements,
                         ReadReport *report) {
  Stream stream;
  if (!openToRead(&stream, file, report)) return nullptr;
  char start[3];
  const int32_t got = streamRead(&stream, start, 3);
  const bool tiff = got > 0 && startsTiffFile(start, static_cast<size_t>(got));
  streamClose(&stream);
  if (!openToRead(&stream, file, report)) return nullptr;

  Texture *texture = nullptr;
  if (tiff) {
    texture = loadTiffTexture(&stream, report);
  } else if (nxoReadTexture(&stream, &texture, report) == 0) {
    int32_t end = streamTell(&stream);
    int32_t size = streamSeek(&stream, 0, 2);
    streamSeek(&stream, end, 0);
    if (end >= 0 && size >= end && elementsFit(int64_t{size} - end, count, elements) &&
        readElements(&stream, count, elements) == 0 && report)
      report->offset = streamTell(&stream);
  }
  streamClose(&stream);
  return texture;
}

namespace {

// The texture file's bytes: the object stream, the elements, a zero byte.
bool writeTextureFile(Stream *stream, Texture *texture, int16_t count,
                      const QX_TrailingElement *elements) {
  const unsigned char end = 0;
  return nxoWriteTexture(stream, texture) == 0 && writeElements(stream, count, elements) == 0 &&
         streamWrite(stream, &end, 1) == 1;
}

// A file written in place gets its bytes only once all of them are made, in
// a RAM file: running out of memory or an element that cannot be written
// leaves the file untouched.
bool saveInPlace(SaveFile *file, Texture *texture, int16_t count,
                 const QX_TrailingElement *elements) {
  RamFile *ram = ramFileNew(0);
  if (!ram) return false;
  Stream stream;
  streamOpen(&stream, ramFileName(ram), 1);
  bool made = writeTextureFile(&stream, texture, count, elements);
  streamClose(&stream);
  bool written = made && saveFileWrite(file, ram->data, static_cast<size_t>(ram->length)) == 0;
  ramFileFree(ram);
  return written;
}

} // namespace

int16_t SaveTexture(Texture *texture, const char *file, int16_t count,
                    const QX_TrailingElement *elements) {
  if (ramFileFromName(file)) {
    Stream stream;
    if (streamOpen(&stream, file, 1) != 0) return 0;
    bool stored = writeTextureFile(&stream, texture, count, elements);
    streamClose(&stream);
    return stored ? 1 : 0;
  }
  SaveFile target;
  if (saveFileBegin(file, &target) != 0) return 0;
  bool written;
  if (target.way == SaveWay::Replace) {
    Stream stream = streamOnFile(target.fd);
    written = writeTextureFile(&stream, texture, count, elements);
  } else {
    written = saveInPlace(&target, texture, count, elements);
  }
  if (!written) {
    saveFileAbandon(&target);
    return 0;
  }
  return saveFileCommit(&target) == 0 ? 1 : 0;
}

} // namespace qx
