// Saving a file by replacing it, by writing it in place, or by streaming to
// it, through plain POSIX calls.

#include "file_replace.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {
namespace {

// Characters of the temporary's six-character tail.
constexpr char kTailCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kTailLength = 6;
constexpr int kTempAttempts = 100;

// The length of the folder part of path, its last '/' included (0 for a name
// in the current folder).
size_t folderLength(const char *path) {
  const char *slash = std::strrchr(path, '/');
  return slash ? static_cast<size_t>(slash - path) + 1 : 0;
}

// The folder of path as a name of its own: "." for the current folder.
void folderOf(const char *path, char *folder) {
  size_t n = folderLength(path);
  if (n == 0) {
    std::strcpy(folder, ".");
    return;
  }
  std::memcpy(folder, path, n);
  folder[n] = '\0';
}

// Bits for a temporary's name: from the kernel's generator when it answers,
// else from the clock and the process id; a counter keeps the tries of one
// process apart either way. Uniqueness itself comes from O_EXCL.
uint64_t nameBits() {
  static std::atomic<uint64_t> counter{0};
  uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    bits = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
           (static_cast<uint64_t>(getpid()) << 40);
  }
  return bits ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
}

int openRetrying(const char *path, int flags, mode_t mode) {
  int fd;
  do fd = ::open(path, flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// Creates ".NAME.XXXXXX" beside the target, NAME cut so that the whole fits
// a file name. A file that replaces another is created readable by its owner
// only (it takes the old permissions at the end); a new file gets the
// permissions every new file gets (the process's umask, a folder's default
// access list).
int createTemp(SaveFile *file) {
  size_t folder = folderLength(file->target);
  const char *base = file->target + folder;
  size_t keep = std::strlen(base);
  const size_t room = NAME_MAX - 2 - kTailLength;
  if (keep > room) keep = room;
  if (folder + 2 + keep + kTailLength >= kSavePathMax) return ENAMETOOLONG;
  char *at = file->temp;
  std::memcpy(at, file->target, folder);
  at += folder;
  *at++ = '.';
  std::memcpy(at, base, keep);
  at += keep;
  *at++ = '.';
  char *tail = at;
  tail[kTailLength] = '\0';
  const mode_t mode = file->existed ? 0600 : 0666;
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    uint64_t bits = nameBits();
    for (int i = 0; i < kTailLength; ++i) {
      tail[i] = kTailCharacters[bits % (sizeof kTailCharacters - 1)];
      bits /= sizeof kTailCharacters - 1;
    }
    int fd = openRetrying(file->temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0) {
      file->fd = fd;
      return 0;
    }
    if (errno != EEXIST) break;
  }
  int error = errno;
  file->temp[0] = '\0';
  return error;
}

// Whether the folder's sticky bit keeps this process from renaming over the
// target (a shared folder such as /tmp holding someone else's file).
bool stickyForbids(const SaveFile *file, const struct stat &target) {
  char folder[kSavePathMax];
  folderOf(file->target, folder);
  struct stat info;
  if (::stat(folder, &info) != 0 || !(info.st_mode & S_ISVTX)) return false;
  uid_t me = geteuid();
  return me != 0 && target.st_uid != me && info.st_uid != me;
}

// Carries the old file's owner and group over to the temporary where this
// process may, then its permissions; set-id bits only along with the owner or
// group they belong to.
int keepAttributes(SaveFile *file) {
  if (fchown(file->fd, file->uid, file->gid) != 0)
    (void)fchown(file->fd, static_cast<uid_t>(-1), file->gid);
  struct stat now;
  if (fstat(file->fd, &now) != 0) return errno;
  mode_t mode = file->mode & 07777;
  if (now.st_uid != file->uid) mode &= ~static_cast<mode_t>(S_ISUID);
  if (now.st_gid != file->gid) mode &= ~static_cast<mode_t>(S_ISGID);
  return fchmod(file->fd, mode) != 0 ? errno : 0;
}

// Makes the rename durable. A failure is not reported: the new file is in
// place, and a crash before the folder reaches the disk brings back the old
// file, never a broken one.
void flushFolder(const char *target) {
  char folder[kSavePathMax];
  folderOf(target, folder);
  int fd = openRetrying(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return;
  (void)fsync(fd);
  ::close(fd);
}

// Closes fd; answers 0 or the error close reported (an interruption is no
// error: the descriptor is released all the same).
int closeChecked(int fd) {
  return ::close(fd) != 0 && errno != EINTR ? errno : 0;
}

int commitReplace(SaveFile *file) {
  int error = file->existed ? keepAttributes(file) : 0;
  if (error == 0 && fsync(file->fd) != 0) error = errno;
  if (error == 0) {
    int fd = file->fd;
    file->fd = -1;
    error = closeChecked(fd);
  }
  if (error == 0 && std::rename(file->temp, file->target) != 0) error = errno;
  if (error != 0) {
    saveFileAbandon(file);
    errno = error;
    return error;
  }
  file->temp[0] = '\0';
  flushFolder(file->target);
  return 0;
}

int commitInPlace(SaveFile *file) {
  int error = 0;
  off_t end = lseek(file->fd, 0, SEEK_CUR);
  if (end < 0 || ftruncate(file->fd, end) != 0 || fsync(file->fd) != 0) error = errno;
  int fd = file->fd;
  file->fd = -1;
  int closed = closeChecked(fd);
  if (error == 0) error = closed;
  errno = error;
  return error;
}

} // namespace

int saveFileFind(const char *name, SaveFile *file) {
  file->way = SaveWay::Replace;
  file->existed = false;
  file->fd = -1;
  file->mode = 0;
  file->uid = 0;
  file->gid = 0;
  file->target[0] = '\0';
  file->temp[0] = '\0';
  if (!name || !*name) return errno = ENOENT;
  size_t length = std::strlen(name);
  if (length >= kSavePathMax) return errno = ENAMETOOLONG;
  std::memcpy(file->target, name, length + 1);

  struct stat info;
  for (int hops = 0;; ++hops) {
    if (::lstat(file->target, &info) != 0) {
      if (errno != ENOENT) return errno;
      break;
    }
    if (!S_ISLNK(info.st_mode)) {
      file->existed = true;
      break;
    }
    if (hops == kSaveLinkHops) return errno = ELOOP;
    char link[kSavePathMax];
    ssize_t n = ::readlink(file->target, link, sizeof link);
    if (n < 0) return errno;
    if (n == 0) return errno = ENOENT;
    if (static_cast<size_t>(n) >= sizeof link) return errno = ENAMETOOLONG;
    link[n] = '\0';
    // A relative link is read from the folder that holds it.
    size_t folder = link[0] == '/' ? 0 : folderLength(file->target);
    if (folder + static_cast<size_t>(n) >= kSavePathMax) return errno = ENAMETOOLONG;
    std::memcpy(file->target + folder, link, static_cast<size_t>(n) + 1);
  }
  size_t end = std::strlen(file->target);
  if (file->target[end - 1] == '/') return errno = EISDIR;
  if (!file->existed) return 0;
  if (S_ISDIR(info.st_mode)) return errno = EISDIR;
  if (!S_ISREG(info.st_mode)) {
    file->way = SaveWay::Stream;
    return 0;
  }
  // A file that may not be written is refused, never replaced behind its
  // owner's back.
  if (faccessat(AT_FDCWD, file->target, W_OK, AT_EACCESS) != 0) return errno;
  file->mode = info.st_mode;
  file->uid = info.st_uid;
  file->gid = info.st_gid;
  file->way = info.st_nlink > 1 || stickyForbids(file, info) ? SaveWay::InPlace : SaveWay::Replace;
  return 0;
}

int saveFileOpen(SaveFile *file) {
  if (file->way == SaveWay::Replace) {
    int error = createTemp(file);
    if (error == 0) return 0;
    // A folder that takes no new file still lets an existing file be
    // written in place.
    if (!file->existed) return errno = error;
    file->way = SaveWay::InPlace;
  }
  file->fd = openRetrying(file->target, O_WRONLY | O_CLOEXEC | O_NOCTTY, 0);
  return file->fd < 0 ? errno : 0;
}

int saveFileBegin(const char *name, SaveFile *file) {
  int error = saveFileFind(name, file);
  return error != 0 ? error : saveFileOpen(file);
}

int saveFileWrite(SaveFile *file, const void *bytes, size_t n) {
  const auto *at = static_cast<const unsigned char *>(bytes);
  while (n > 0) {
    ssize_t put = ::write(file->fd, at, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (put == 0) return errno = EIO;
    at += put;
    n -= static_cast<size_t>(put);
  }
  return 0;
}

int saveFileCommit(SaveFile *file) {
  if (file->fd < 0) return errno = EBADF;
  switch (file->way) {
  case SaveWay::Replace:
    return commitReplace(file);
  case SaveWay::InPlace:
    return commitInPlace(file);
  case SaveWay::Stream:
    break;
  }
  int fd = file->fd;
  file->fd = -1;
  return closeChecked(fd);
}

void saveFileAbandon(SaveFile *file) {
  int kept = errno;
  if (file->fd >= 0) ::close(file->fd);
  file->fd = -1;
  if (file->temp[0]) ::unlink(file->temp);
  file->temp[0] = '\0';
  errno = kept;
}

} // namespace qx
