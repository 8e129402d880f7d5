#include "output_file.h"

#include "errors.h"
#include "signals.h"

#include "file_replace.h"

#include <cerrno>
#include <cstring>
#include <iostream>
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

void OutputFile::giveUp() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (!target_->open) return;
  target_->open = false;
  std::string temp = target_->file.temp;
  qx::saveFileAbandon(&target_->file);
  if (!temp.empty()) forgetTemporary(temp.c_str());
}

void OutputFile::commit() {
  if (!target_->open) fail(path_, "internal error: the output is no longer open");
  qx::SaveFile &file = target_->file;
  bool flushed = std::fflush(stream_) == 0 && !std::ferror(stream_);
  int error = errno;
  flushed = std::fclose(stream_) == 0 && flushed;
  stream_ = nullptr;
  if (!flushed) fail(path_, "cannot write: " + errorText(error ? error : errno));
  if (target_->memory) {
    const std::string &bytes = target_->memory->bytes;
    error = qx::saveFileWrite(&file, bytes.data(), bytes.size());
    if (error != 0) fail(path_, "cannot write: " + errorText(error));
  }
  std::string temp = file.temp;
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
  OutputFile file(path);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size())
    fail(path, "cannot write: " + errorText(errno));
  file.commit();
}

void refuseOutputOverInput(const std::string &input, const std::string &output) {
  if (output == "-" || input.starts_with("preset:")) return;
  struct stat in, out;
  int got = input == "-" ? fstat(STDIN_FILENO, &in) : stat(input.c_str(), &in);
  if (got != 0 || stat(output.c_str(), &out) != 0) return;
  if (in.st_dev == out.st_dev && in.st_ino == out.st_ino)
    throw UsageError("the output '" + output + "' is the input" +
                     (input == "-" ? " (standard input)" : "") +
                     "; write to another file, or edit it with 'qxtex set'");
}

int standardOutputError() {
  errno = 0;
  std::cout.flush();
  if (std::fflush(stdout) == 0 && std::cout.good() && !std::ferror(stdout)) return 0;
  return errno ? errno : EIO;
}

} // namespace qxtex
