/*
 * Gives a writer a stdio stream and puts the bytes in place at commit, except for devices and
 * FIFOs, which may be written directly. The constructors choose between a temporary file, a block
 * of memory and a direct stream; the caller fills the stream, may call flush, then calls commit.
 * An output that is not committed ends in giveUp. Temporaries are registered with the signal
 * cleanup until they are renamed or removed, and signals are held while one is made.
 */
#include "output_file.h"

#include "errors.h"
#include "signals.h"

#include "file_replace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qxtex {
namespace {

std::string errorText(int error) {
  return std::strerror(error);
}

// A stream over a growing block of memory that can seek, also beyond its end
// (the gap reads as zeros), as the BMP writer needs.
struct Memory {
  std::string bytes;
  size_t at = 0;
};

ssize_t memoryWrite(void *cookie, const char *data, size_t n) {
  auto *m = static_cast<Memory *>(cookie);
  try {
    // The block grows only when the write ends past it, and resize fills with zeros: with 10 bytes
    // held and the position at 14, writing 2 gives 16 bytes, of which 10 to 13 are zero.
    if (m->at + n > m->bytes.size()) m->bytes.resize(m->at + n);
  } catch (const std::bad_alloc &) {
    errno = ENOMEM;
    return -1;
  }
  std::memcpy(m->bytes.data() + m->at, data, n);
  m->at += n;
  return static_cast<ssize_t>(n);
}

int memorySeek(void *cookie, off64_t *offset, int whence) {
  auto *m = static_cast<Memory *>(cookie);
  off64_t base = whence == SEEK_SET   ? 0
                 : whence == SEEK_CUR ? static_cast<off64_t>(m->at)
                                      : static_cast<off64_t>(m->bytes.size());
  off64_t to = base + *offset;
  if (to < 0) {
    errno = EINVAL;
    return -1;
  }
  // Moving past the end only sets the position; the next write grows the block. The new position
  // goes back through offset, as fopencookie requires.
  m->at = static_cast<size_t>(to);
  *offset = to;
  return 0;
}

} // namespace

struct OutputFile::Target {
  qx::SaveFile file;
  std::unique_ptr<Memory> memory; // the bytes of a target written at the end
  bool open = false;              // file holds something to commit or abandon
};

// State of an output written inside a host's folder. The folder descriptor is borrowed and must
// stay open as long as the OutputFile; fd is owned, and -1 means not open.
struct OutputFile::InFolder {
  int folder;          // the host's descriptor
  std::string name;    // the name it replaces
  std::string temp;    // the new file's name in the folder
  std::string removed; // the new file's path, for the signal cleanup
  int fd = -1;
  bool replacing = false; // name is a regular file: its permissions go on
  mode_t mode = 0;
};

namespace {

// A name for a new file beside name: ".NAME.XXXXXXXX".
std::string temporaryName(const std::string &name) {
  unsigned char bytes[8] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
    for (size_t i = 0; i < sizeof bytes; ++i)
      bytes[i] = static_cast<unsigned char>(reinterpret_cast<uintptr_t>(&name) >> (i % 8 * 4));
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  // The name is cut to 200 bytes, so the result has at most 210 with two dots and eight digits,
  // below the usual limit of 255.
  std::string temp = "." + name.substr(0, 200) + ".";
  for (unsigned char b : bytes) temp += kDigits[b % 36];
  return temp;
}

} // namespace

OutputFile::OutputFile(const OutputFolder &folder, const std::string &name, bool)
    : path_(folder.path + "/" + name), target_(std::make_unique<Target>()) {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    fail(path_, "cannot create: not a name inside the folder");
  inFolder_ = std::make_unique<InFolder>();
  InFolder &f = *inFolder_;
  f.folder = folder.fd;
  f.name = name;
  struct stat old {};
  // A link is examined itself, not its target, so only a regular file passes its permissions on.
  if (fstatat(folder.fd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode)) {
    f.replacing = true;
    f.mode = old.st_mode & 07777;
  }
  int error = 0;
  // O_EXCL refuses a name already taken, so another one is tried, eight times at most. errno is
  // copied before the end of the signal hold can change it.
  for (int attempt = 0; attempt < 8 && f.fd < 0; ++attempt) {
    f.temp = temporaryName(name);
    SignalsHeld held; // no signal between making the file and remembering it
    f.fd =
        openat(folder.fd, f.temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    error = errno;
    if (f.fd >= 0) {
      f.removed = folder.path + "/" + f.temp;
      rememberTemporary(f.removed.c_str());
    }
  }
  if (f.fd < 0) fail(path_, "cannot create: " + errorText(error));
  target_->open = true;
  // The stream gets a duplicate, so commit can close it to learn of late write errors and still
  // use f.fd for fchmod and fsync.
  int fd = dup(f.fd);
  stream_ = fd < 0 ? nullptr : fdopen(fd, "wb");
  if (!stream_) {
    error = errno;
    if (fd >= 0) close(fd);
    // The destructor does not run when a constructor throws, so the temporary has to be removed
    // here. errno was saved first because giveUp may change it.
    giveUp();
    fail(path_, "cannot create: " + errorText(error));
  }
}

OutputFile::OutputFile(std::string path, bool seeks)
    : path_(std::move(path)), target_(std::make_unique<Target>()) {
  qx::SaveFile &file = target_->file;
  int error = qx::saveFileFind(path_.c_str(), &file);
  if (error == 0) {
    if (file.way == qx::SaveWay::Replace) {
      // No signal between making the temporary and remembering it.
      SignalsHeld held;
      error = qx::saveFileOpen(&file);
      if (error == 0 && file.temp[0]) rememberTemporary(file.temp);
    } else {
      // A FIFO waits here for its reader; signals end the wait.
      error = qx::saveFileOpen(&file);
    }
  }
  if (error != 0) fail(path_, "cannot create: " + errorText(error));
  target_->open = true;
  // A file written over in place is always gathered in memory; a stream target only when the
  // writer seeks and lseek shows that the target cannot.
  bool inMemory = file.way == qx::SaveWay::InPlace ||
                  (seeks && file.way == qx::SaveWay::Stream && lseek(file.fd, 0, SEEK_CUR) < 0);
  if (inMemory) {
    target_->memory = std::make_unique<Memory>();
    stream_ = fopencookie(target_->memory.get(), "wb",
                          cookie_io_functions_t{nullptr, memoryWrite, memorySeek, nullptr});
  } else {
    int fd = dup(file.fd);
    stream_ = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (!stream_ && fd >= 0) close(fd);
  }
  if (!stream_) {
    error = errno;
    giveUp();
    fail(path_, "cannot create: " + errorText(error));
  }
}

OutputFile::~OutputFile() {
  giveUp();
}

// Does nothing to the target once open is false, so it may run again after a failure or a commit.
// The stream is closed first because closing can still push buffered bytes into Memory, which must
// exist then. A temporary is forgotten only after its removal, so a signal in between still finds
// it registered.
void OutputFile::giveUp() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (!target_->open) return;
  target_->open = false;
  if (inFolder_) {
    InFolder &f = *inFolder_;
    unlinkat(f.folder, f.temp.c_str(), 0);
    close(f.fd);
    f.fd = -1;
    forgetTemporary(f.removed.c_str());
    return;
  }
  std::string temp = target_->file.temp;
  qx::saveFileAbandon(&target_->file);
  if (!temp.empty()) forgetTemporary(temp.c_str());
}

// A stream over memory has no descriptor: fileno answers -1, fsync is skipped, and the bytes reach
// the file at commit. EINVAL and EROFS mean the target does not support syncing, as with a pipe,
// and are no failure.
void OutputFile::flush() {
  if (!target_->open || !stream_) fail(path_, "internal error: the output is no longer open");
  if (std::fflush(stream_) != 0 || std::ferror(stream_)) {
    const int error = errno;
    giveUp();
    fail(path_, "cannot write: " + errorText(error));
  }
  // A file system may report a full disk only when the blocks are given.
  if (const int fd = fileno(stream_);
      fd >= 0 && fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    const int error = errno;
    giveUp();
    fail(path_, "cannot write: " + errorText(error));
  }
}

void OutputFile::commit() {
  if (!target_->open) fail(path_, "internal error: the output is no longer open");
  qx::SaveFile &file = target_->file;
  bool flushed = std::fflush(stream_) == 0 && !std::ferror(stream_);
  int error = errno;
  // fclose stands first in the condition so that the stream is closed even after a failed flush.
  flushed = std::fclose(stream_) == 0 && flushed;
  stream_ = nullptr;
  if (!flushed) {
    giveUp();
    fail(path_, "cannot write: " + errorText(error ? error : errno));
  }
  if (inFolder_) {
    InFolder &f = *inFolder_;
    // The new file was created with 0666 less the umask. The old mode is set before the rename, so
    // the name does not first appear with the default one.
    if (f.replacing) fchmod(f.fd, f.mode);
    // The bytes are made durable before the rename, so that a crash does not leave the name on an
    // incomplete file.
    if (fsync(f.fd) != 0 || renameat(f.folder, f.temp.c_str(), f.folder, f.name.c_str()) != 0) {
      error = errno;
      giveUp();
      fail(path_, "cannot write: " + errorText(error));
    }
    close(f.fd);
    f.fd = -1;
    target_->open = false;
    forgetTemporary(f.removed.c_str());
    return;
  }
  if (target_->memory) {
    const std::string &bytes = target_->memory->bytes;
    // On failure the target stays open, so the destructor abandons it.
    error = qx::saveFileWrite(&file, bytes.data(), bytes.size());
    if (error != 0) fail(path_, "cannot write: " + errorText(error));
  }
  std::string temp = file.temp;
  // Cleared before the commit, so that giveUp leaves the file alone afterwards whatever
  // saveFileCommit answers.
  target_->open = false;
  error = qx::saveFileCommit(&file);
  if (!temp.empty()) forgetTemporary(temp.c_str());
  if (error != 0) fail(path_, "cannot write: " + errorText(error));
}

void writeOutput(const std::string &path, std::string_view bytes) {
  if (path == "-") {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0)
      fail("standard output", "cannot write: " + errorText(errno));
    return;
  }
  // If a write fails, fail throws and the destructor gives up the unfinished file.
  OutputFile file(path);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size())
    fail(path, "cannot write: " + errorText(errno));
  file.commit();
}

void refuseOutputOverInput(const std::string &input, const std::string &output) {
  if (output == "-" || input.starts_with("preset:")) return;
  struct stat in, out;
  int got = input == "-" ? fstat(STDIN_FILENO, &in) : stat(input.c_str(), &in);
  // An output that does not exist yet cannot be the input, so nothing is refused.
  if (got != 0 || stat(output.c_str(), &out) != 0) return;
  if (in.st_dev == out.st_dev && in.st_ino == out.st_ino)
    throw UsageError("the output '" + output + "' is the input" +
                     (input == "-" ? " (standard input)" : "") +
                     "; write to another file, or edit it with 'qxtex set'");
}

int standardOutputError() {
  // Cleared so that an older error is not reported. EIO is the answer when a stream is marked bad
  // but no errno is left to tell why.
  errno = 0;
  std::cout.flush();
  if (std::fflush(stdout) == 0 && std::cout.good() && !std::ferror(stdout)) return 0;
  return errno ? errno : EIO;
}

} // namespace qxtex
