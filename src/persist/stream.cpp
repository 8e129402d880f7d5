// Streams: one set of reading and writing calls for disk files and RAM files.

#include "persist/stream.h"

#include <algorithm>
#include <cstring>

namespace qx {

int16_t streamOpen(Stream *stream, const char *name, int16_t create) {
  *stream = Stream{};
  if (RamFile *ram = ramFileFromName(name)) {
    stream->isRam = 1;
    stream->ramFile = ram;
    ram->position = ram->data;
    return 0;
  }
  stream->file = create ? fileCreate(name) : fileOpenRead(name);
  return stream->file == kFileError ? 1 : 0;
}

Stream streamOnFile(FileHandle file) {
  Stream stream{};
  stream.file = file;
  return stream;
}

int16_t streamClose(Stream *stream) {
  if (!stream->isRam && stream->file != kFileError) {
    fileClose(stream->file);
    // A second close must not reach a descriptor opened meanwhile.
    stream->file = kFileError;
  }
  return 0;
}

int32_t streamRead(Stream *stream, void *buffer, int32_t n) {
  if (!stream->isRam) return readFileChunked(stream->file, buffer, n);
  // As many bytes as the data holds from the position on, never more.
  RamFile *ram = stream->ramFile;
  const unsigned char *end = ram->data + ram->length;
  int32_t available = ram->position < end ? static_cast<int32_t>(end - ram->position) : 0;
  int32_t count = std::clamp(n, 0, available);
  if (count > 0) std::memcpy(buffer, ram->position, static_cast<size_t>(count));
  ram->position += count;
  return count;
}

int32_t streamWrite(Stream *stream, const void *buffer, int32_t n) {
  if (!stream->isRam) return writeFileChunked(stream->file, buffer, n);
  return ramFileWrite(stream->ramFile, buffer, n) == 0 ? n : 0;
}

int32_t streamSeek(Stream *stream, int32_t offset, int16_t origin) {
  if (stream->isRam) return ramFileSeek(stream->ramFile, offset, origin);
  return fileSeek(stream->file, offset, origin);
}

int32_t streamTell(Stream *stream) {
  return streamSeek(stream, 0, 1);
}

int16_t hostByteOrder() {
  return kByteOrderLittle;
}

} // namespace qx
