// Disk transfers in pieces of at most 32768 bytes, all or nothing.

#include "support/platform_file.h"

namespace qx {
namespace {

struct ReadTransfer {
  FileHandle file;
  unsigned char *bytes;
};

struct WriteTransfer {
  FileHandle file;
  const unsigned char *bytes;
};

bool readPiece(void *context, int32_t offset, int32_t size) {
  auto *t = static_cast<ReadTransfer *>(context);
  // A short read counts as failure, which ends the loop in forEachDiskPiece.
  return fileRead(t->file, t->bytes + offset, size) == size;
}

bool writePiece(void *context, int32_t offset, int32_t size) {
  auto *t = static_cast<WriteTransfer *>(context);
  return fileWrite(t->file, t->bytes + offset, size) == size;
}

} // namespace

bool forEachDiskPiece(int32_t n, bool (*piece)(void *context, int32_t offset, int32_t size),
                      void *context) {
  int32_t offset = 0;
  int32_t remaining = n;
  // A remainder of exactly one full piece is left to the final call. With n = 70000, pieces start
  // at 0 and 32768, and the last 4464 bytes at 65536.
  while (remaining > kDiskPiece) {
    if (!piece(context, offset, kDiskPiece)) return false;
    offset += kDiskPiece;
    remaining -= kDiskPiece;
  }
  // With n = 0 this still calls piece once, with size 0.
  return piece(context, offset, remaining);
}

int32_t readFileChunked(FileHandle file, void *buffer, int32_t n) {
  // A negative n would skip the loop and reach readPiece as a negative size.
  if (n < 0) return 0;
  ReadTransfer t{file, static_cast<unsigned char *>(buffer)};
  return forEachDiskPiece(n, readPiece, &t) ? n : 0;
}

int32_t writeFileChunked(FileHandle file, const void *buffer, int32_t n) {
  if (n < 0) return 0;
  WriteTransfer t{file, static_cast<const unsigned char *>(buffer)};
  // Pieces written before a failure stay in the file, although the answer is 0.
  return forEachDiskPiece(n, writePiece, &t) ? n : 0;
}

} // namespace qx
