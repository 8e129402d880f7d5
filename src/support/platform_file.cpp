// Disk files through POSIX descriptors.

#include "support/platform_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace qx {

// Only regular files are read: a name from a stored texture could otherwise
// point at a pipe nobody writes to (the open or the read would wait for ever)
// or at a device without end. Opening does not wait for a writer.
FileHandle fileOpenRead(const char *name, OpenFailure *why) {
  OpenFailure ignored;
  if (!why) why = &ignored;
  *why = OpenFailure::Other;
  if (!name) return kFileError;
  int fd;
  do fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) *why = OpenFailure::Missing;
    if (errno == EISDIR) *why = OpenFailure::NotRegular;
    return kFileError;
  }
  struct stat info;
  const bool stated = ::fstat(fd, &info) == 0;
  int flags = ::fcntl(fd, F_GETFL);
  if (!stated || !S_ISREG(info.st_mode) || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    if (stated && !S_ISREG(info.st_mode)) *why = OpenFailure::NotRegular;
    ::close(fd);
    return kFileError;
  }
  *why = OpenFailure::None;
  return fd;
}

namespace {

// strerror_r comes in two forms; either gives a text that no other thread
// overwrites.
[[maybe_unused]] const char *errorText(int answer, const char *buffer) {
  return answer == 0 ? buffer : "unknown error";
}
[[maybe_unused]] const char *errorText(const char *answer, const char *) {
  return answer;
}

} // namespace

// A name that stat cannot reach gets the system's reason; one that it finds
// but that is not a regular file is never opened here (opening a device may
// do something); a regular file is opened again for the reason it refused.
void fileOpenFailure(const char *name, char *text, int32_t bytes) {
  if (bytes <= 0) return;
  const auto n = static_cast<size_t>(bytes);
  char reason[128];
  struct stat info;
  if (!name) {
    std::snprintf(text, n, "no file name was given");
  } else if (::stat(name, &info) != 0) {
    std::snprintf(text, n, "%s", errorText(strerror_r(errno, reason, sizeof reason), reason));
  } else if (S_ISDIR(info.st_mode)) {
    std::snprintf(text, n, "a directory, not a regular file");
  } else if (!S_ISREG(info.st_mode)) {
    std::snprintf(text, n, "not a regular file");
  } else {
    int fd;
    do fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      ::close(fd);
      std::snprintf(text, n, "the reason is not known (the file opens now)");
    } else {
      std::snprintf(text, n, "%s", errorText(strerror_r(errno, reason, sizeof reason), reason));
    }
  }
}

FileHandle fileCreate(const char *name) {
  if (!name) return kFileError;
  int fd;
  do fd = ::open(name, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  return fd < 0 ? kFileError : fd;
}

int32_t fileRead(FileHandle file, void *buffer, int32_t n) {
  if (n < 0) return -1;
  auto *bytes = static_cast<unsigned char *>(buffer);
  int32_t done = 0;
  // A single read may deliver less than asked before the end of the file
  // (signals, pipes); keep reading until the request is met or the file ends.
  while (done < n) {
    ssize_t got = ::read(file, bytes + done, static_cast<size_t>(n - done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<int32_t>(got);
  }
  return done;
}

int32_t fileWrite(FileHandle file, const void *buffer, int32_t n) {
  if (n < 0) return -1;
  const auto *bytes = static_cast<const unsigned char *>(buffer);
  int32_t done = 0;
  while (done < n) {
    ssize_t put = ::write(file, bytes + done, static_cast<size_t>(n - done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (put == 0) break;
    done += static_cast<int32_t>(put);
  }
  return done;
}

int32_t fileSeek(FileHandle file, int32_t offset, int16_t origin) {
  int whence;
  switch (origin) {
  case 0:
    whence = SEEK_SET;
    break;
  case 1:
    whence = SEEK_CUR;
    break;
  case 2:
    whence = SEEK_END;
    break;
  default:
    return -1;
  }
  off_t before = ::lseek(file, 0, SEEK_CUR);
  if (before < 0) return -1;
  off_t after = ::lseek(file, offset, whence);
  if (after < 0) return -1;
  if (after > INT32_MAX) {
    ::lseek(file, before, SEEK_SET);
    return -1;
  }
  return static_cast<int32_t>(after);
}

void fileClose(FileHandle file) {
  // The descriptor is released even when close reports an interruption.
  ::close(file);
}

} // namespace qx
