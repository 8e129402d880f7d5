// Disk files through the platform's plain file calls, and the chunked
// transfers in which every disk read and write of the library goes.
#pragma once

#include <cstdint>

namespace qx {

// An open disk file: a file descriptor; kFileError when an open failed.
using FileHandle = int32_t;
inline constexpr FileHandle kFileError = -1;

// Largest piece of one disk transfer.
inline constexpr int32_t kDiskPiece = 32768;

// Why fileOpenRead could not open a file.
enum class OpenFailure : int16_t {
  None,
  Missing,    // no file of that name (or a directory of the path is missing)
  NotRegular, // a directory, a device or a pipe
  Other,      // no permission, a name too long, too many open files, ...
};

// Opens an existing file for reading (relative names from the current
// directory); kFileError when it cannot be opened, and then *why (if given)
// says why.
FileHandle fileOpenRead(const char *name, OpenFailure *why = nullptr);
// Why fileOpenRead refuses a name, as a short text written to text (at most
// bytes, terminated): the system's reason, or that it names no regular file.
void fileOpenFailure(const char *name, char *text, int32_t bytes);
// Creates a file for reading and writing, or truncates an existing one;
// kFileError on failure.
FileHandle fileCreate(const char *name);
// Reads up to n bytes: answers the bytes read (fewer only at the end of the
// file) or -1 on an error.
int32_t fileRead(FileHandle file, void *buffer, int32_t n);
// Writes n bytes: answers the bytes written or -1 on an error.
int32_t fileWrite(FileHandle file, const void *buffer, int32_t n);
// Moves the file position (origin 0 start, 1 current position, 2 end) and
// answers the new position from the start; -1 for an unknown origin, a target
// before the start or beyond the 32-bit range (the position then stays).
int32_t fileSeek(FileHandle file, int32_t offset, int16_t origin);
void fileClose(FileHandle file);

// Calls piece(context, offset, size) for the pieces of an n-byte transfer:
// pieces of kDiskPiece while more than kDiskPiece bytes remain, then one piece
// with the rest (a single empty piece for n = 0). Stops at the first piece
// that answers false. Answers true when every piece answered true.
bool forEachDiskPiece(int32_t n, bool (*piece)(void *context, int32_t offset, int32_t size),
                      void *context);

// Reads n bytes in pieces; answers n when all of them arrived, else 0 (a
// partial read answers 0; the bytes that arrived stay in the buffer).
int32_t readFileChunked(FileHandle file, void *buffer, int32_t n);
// Writes n bytes in the same pieces; answers n when every piece was written
// completely, else 0.
int32_t writeFileChunked(FileHandle file, const void *buffer, int32_t n);

} // namespace qx
