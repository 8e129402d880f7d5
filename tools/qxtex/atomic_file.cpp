/*
 * Writes a file through a temporary in the same directory and then renames it over the target. The
 * constructor creates and opens the temporary, the caller fills it through stream(), or by its
 * name after closeStream(), and commit() puts it in place. The destructor removes what was not
 * committed, so an exception on the way leaves the old target alone. writeOutput runs this whole
 * sequence for bytes held in memory.
 */
#include "atomic_file.h"

#include "errors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qxtex {
namespace {

std::string errorText() {
  return std::strerror(errno);
}

} // namespace

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
  size_t slash = path_.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  if (base.empty()) fail(path_, "names a directory, not a file");
  // out/big.png becomes out/.big.png.XXXXXX; sharing the directory keeps the later rename within
  // one file system.
  std::string pattern = dir + "." + base + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) fail(path_, "cannot create: " + errorText());
  temp_ = name.data();
  // mkstemp makes the file private; give it the mode a new file would have.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  stream_ = fdopen(fd, "wb");
  // The destructor does not run when a constructor throws, so the descriptor and the temporary are
  // released here.
  if (!stream_) {
    close(fd);
    unlink(temp_.c_str());
    fail(path_, "cannot create: " + errorText());
  }
}

AtomicFile::~AtomicFile() {
  if (stream_) std::fclose(stream_);
  if (!committed_) unlink(temp_.c_str());
}

void AtomicFile::closeStream() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
}

void AtomicFile::commit() {
  if (stream_) {
    bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
    // fclose can change errno, so the value from the flush is kept first.
    int err = errno;
    ok = std::fclose(stream_) == 0 && ok;
    stream_ = nullptr;
    if (!ok) {
      errno = err ? err : errno;
      fail(path_, "cannot write: " + errorText());
    }
  }
  if (std::rename(temp_.c_str(), path_.c_str()) != 0) fail(path_, "cannot write: " + errorText());
  committed_ = true;
}

void writeOutput(const std::string &path, std::string_view bytes) {
  if (path == "-") {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0)
      fail("standard output", "cannot write: " + errorText());
    return;
  }
  AtomicFile file(path);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size())
    fail(path, "cannot write: " + errorText());
  file.commit();
}

} // namespace qxtex
