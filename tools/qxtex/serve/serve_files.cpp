/*
 * Opens, reads, writes and lists files under one root folder, which is held open as a descriptor
 * so that lookups start from it and not from a path. openBeneath checks a name with plainName and
 * lets the kernel resolve it relative to that descriptor; reading, existence checks and writing
 * build on it. Writing takes two steps: nameToWrite turns the requested name into the real target,
 * and writeFile or openFolderOf then takes that answer. A failed read comes back as an empty
 * result with an optional reason, whereas the constructor and writeFile throw.
 */
#include "serve_files.h"

#include "errors.h"
#include "output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace qxtex {
namespace {

// In bytes, for one part between slashes; plainName allows a whole name four times this, 1020
// bytes.
constexpr size_t kNameMax = 255;
// listing stops at this many names, taken in directory order before sorting, so which names of a
// larger folder appear depends on that order.
constexpr size_t kListedMax = 10000;

bool listed(const std::string &name) {
  static const char *const kExtensions[] = {".nxo", ".qxd", ".json", ".tif", ".tiff",
                                            ".png", ".bmp", ".jpg",  ".jpeg"};
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char *ext : kExtensions)
    if (lower.ends_with(ext)) return true;
  return false;
}

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates).
bool utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t more = 0;
    // least is the smallest code point that needs this length, so a longer spelling of a smaller
    // one is refused: the bytes c0 80 decode to 0, below 0x80.
    uint32_t code = 0, least = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xe0) == 0xc0) {
      more = 1, code = c & 0x1f, least = 0x80;
    } else if ((c & 0xf0) == 0xe0) {
      more = 2, code = c & 0x0f, least = 0x800;
    } else if ((c & 0xf8) == 0xf0) {
      more = 3, code = c & 0x07, least = 0x10000;
    } else {
      return false;
    }
    // i + more is the index of the sequence's last byte, so a sequence cut off by the end of the
    // text is refused before the loop could read past it.
    if (i + more >= text.size()) return false;
    for (size_t k = 1; k <= more; ++k) {
      const auto d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      code = code << 6 | (d & 0x3f);
    }
    if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += more + 1;
  }
  return true;
}

// openServed in serve_pictures.cpp compares the ENOENT text word for word to tell a missing
// picture from a refused one, so the two must change together. EXDEV is how openat2 reports a path
// that leaves the folder under RESOLVE_BENEATH.
std::string reasonOf(int error) {
  switch (error) {
  case ENOENT:
    return "no such file";
  case EXDEV:
  case ELOOP:
    return "it leads out of the folder";
  case ENOTDIR:
    return "a part of the name is no folder";
  case EACCES:
  case EPERM:
    return "permission denied";
  default:
    return std::strerror(error);
  }
}

// The folder part and the last part of a name ("" and name without a slash).
std::pair<std::string, std::string> splitName(const std::string &name) {
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) return {"", name};
  return {name.substr(0, slash), name.substr(slash + 1)};
}

} // namespace

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

Descriptor &Descriptor::operator=(Descriptor &&other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

ServedFolder::ServedFolder(const std::string &folder) {
  // The canonical path matters to nameToWrite, which compares root_ with a path the kernel reports
  // with its links already resolved.
  std::unique_ptr<char, decltype(&std::free)> real(realpath(folder.c_str(), nullptr), std::free);
  struct stat st {};
  if (!real || stat(real.get(), &st) != 0 || !S_ISDIR(st.st_mode))
    fail(folder, "not a folder that can be served");
  root_ = real.get();
  // O_PATH gives a descriptor that serves as a starting point for openat and openat2 but cannot be
  // read, which is why listing opens the folder again.
  rootFd_ = Descriptor(::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!rootFd_) fail(folder, "not a folder that can be served");
}

bool ServedFolder::plainName(const std::string &name) {
  if (name.empty() || name.size() > 4 * kNameMax || name.front() == '/') return false;
  if (name.find('\0') != std::string::npos || name.find('\\') != std::string::npos) return false;
  if (!utf8(name)) return false;
  size_t start = 0;
  // The <= lets the loop run once more after a trailing slash: for "a/" start becomes 2, the size,
  // and the empty part found there refuses the name.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || part.size() > kNameMax) return false;
    start = end + 1;
  }
  return true;
}

Descriptor ServedFolder::openBeneath(const std::string &name, int flags, std::string *why) const {
  auto failed = [&](int error) {
    if (why) *why = reasonOf(error);
    return Descriptor();
  };
  // "." stands for the folder itself, passed by callers whose name has no folder part; plainName
  // alone would refuse it.
  if (name != "." && !plainName(name)) return failed(EINVAL);
  open_how how{};
  // openat2 refuses flags that do not go with O_PATH.
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC | ((flags & O_PATH) ? 0 : O_NOCTTY));
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, rootFd_.get(), name.c_str(), &how, sizeof how);
  if (fd >= 0) return Descriptor(static_cast<int>(fd));
  // ENOSYS alone leads to the walk below. Another error is the kernel's verdict on the name, and
  // trying again by other means could override a refusal.
  if (errno != ENOSYS) return failed(errno);
  // No openat2: a part at a time, following no link at all.
  Descriptor dir(::openat(rootFd_.get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return failed(errno);
  if (name == ".")
    return (flags & O_PATH) ? std::move(dir)
                            : Descriptor(::openat(rootFd_.get(), ".", flags | O_CLOEXEC));
  size_t start = 0;
  for (;;) {
    const size_t slash = name.find('/', start);
    const std::string part =
        name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (slash == std::string::npos) {
      Descriptor file(::openat(dir.get(), part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
      if (!file) return failed(errno);
      // O_PATH with O_NOFOLLOW opens a link itself instead of failing, so a link as the last part
      // has to be recognised here.
      struct stat st {};
      if (::fstat(file.get(), &st) == 0 && S_ISLNK(st.st_mode)) return failed(ELOOP);
      return file;
    }
    Descriptor next(
        ::openat(dir.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // O_DIRECTORY with O_NOFOLLOW answers ENOTDIR for a link, hence the change to ELOOP; a plain
    // file in the middle of a name gets the same reason.
    if (!next) return failed(errno == ENOTDIR ? ELOOP : errno);
    dir = std::move(next);
    start = slash + 1;
  }
}

Descriptor ServedFolder::openToRead(const std::string &name, std::string *why) const {
  // O_NONBLOCK makes opening a FIFO return at once instead of waiting for a writer. The type is
  // then checked on the open descriptor, so a name swapped meanwhile changes nothing.
  Descriptor fd = openBeneath(name, O_RDONLY | O_NONBLOCK, why);
  if (!fd) return fd;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    if (why) *why = "not a regular file";
    return Descriptor();
  }
  // A regular file does not block; later reads need no flag.
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::optional<std::string> ServedFolder::readFile(const std::string &name, size_t maxBytes,
                                                  std::string *why) const {
  Descriptor fd = openToRead(name, why);
  if (!fd) return std::nullopt;
  struct stat st {};
  // This refuses a large file before reading it; the check inside the loop catches one that grows
  // afterwards.
  if (::fstat(fd.get(), &st) != 0 || static_cast<uint64_t>(st.st_size) > maxBytes) {
    if (why) *why = "larger than " + std::to_string(maxBytes >> 20) + " MiB";
    return std::nullopt;
  }
  std::string bytes;
  char buffer[64 << 10];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (why) *why = std::strerror(errno);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
    if (bytes.size() > maxBytes) {
      if (why) *why = "larger than " + std::to_string(maxBytes >> 20) + " MiB";
      return std::nullopt;
    }
  }
  return bytes;
}

// A link counts by itself, even when its target is gone, because AT_SYMLINK_NOFOLLOW looks at the
// last part without following it.
bool ServedFolder::exists(const std::string &name) const {
  const auto [folder, base] = splitName(name);
  Descriptor dir = openBeneath(folder.empty() ? "." : folder, O_PATH | O_DIRECTORY, nullptr);
  struct stat st {};
  return dir && ::fstatat(dir.get(), base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::optional<std::string> ServedFolder::nameToWrite(const std::string &name) const {
  if (!plainName(name)) return std::nullopt;
  const auto [folder, base] = splitName(name);
  Descriptor dir = openBeneath(folder.empty() ? "." : folder, O_PATH | O_DIRECTORY, nullptr);
  if (!dir) return std::nullopt;
  struct stat st {};
  if (::fstatat(dir.get(), base.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? std::optional<std::string>(name) : std::nullopt;
  if (S_ISREG(st.st_mode)) return name;
  if (!S_ISLNK(st.st_mode)) return std::nullopt;
  // A link is written as the regular file inside that it leads to.
  Descriptor target = openBeneath(name, O_PATH, nullptr);
  struct stat to {};
  if (!target || ::fstat(target.get(), &to) != 0 || !S_ISREG(to.st_mode)) return std::nullopt;
  char path[PATH_MAX + 1];
  // The kernel's entry for the open descriptor names the file that the links ended at. With root
  // /srv/tex, a link a.json to sub/b.json gives /srv/tex/sub/b.json, and stripping the prefix
  // answers sub/b.json.
  const std::string self = "/proc/self/fd/" + std::to_string(target.get());
  const ssize_t n = ::readlink(self.c_str(), path, PATH_MAX);
  if (n <= 0) return std::nullopt;
  const std::string real(path, static_cast<size_t>(n));
  const std::string prefix = root_ == "/" ? "/" : root_ + "/";
  if (!real.starts_with(prefix) || real.size() == prefix.size()) return std::nullopt;
  const std::string inside = real.substr(prefix.size());
  if (!plainName(inside)) return std::nullopt;
  return inside;
}

Descriptor ServedFolder::openFolderOf(const std::string &target) const {
  const std::string folder = splitName(target).first;
  return openBeneath(folder.empty() ? "." : folder, O_PATH | O_DIRECTORY, nullptr);
}

void ServedFolder::writeFile(const std::string &target, std::string_view bytes,
                             const std::string &shown) const {
  const auto [folder, base] = splitName(target);
  // dir is declared before file, so it stays open until file, which was given the bare descriptor,
  // is gone.
  Descriptor dir = openFolderOf(target);
  if (!dir) fail(shown, "cannot be written inside the folder");
  OutputFile file(OutputFolder{dir.get(), folder.empty() ? root_ : root_ + "/" + folder}, base);
  // A short write throws before commit, so an incomplete file does not take the target's name.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size())
    fail(shown, std::string("cannot be written: ") + std::strerror(errno));
  file.commit();
}

std::vector<std::string> ServedFolder::listing(size_t *skipped) const {
  std::vector<std::string> names;
  if (skipped) *skipped = 0;
  struct DirClose {
    void operator()(DIR *dir) const { closedir(dir); }
  };
  const int fd = ::openat(rootFd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  // On success fdopendir takes over fd and closedir closes it; on failure fd still belongs to this
  // function.
  std::unique_ptr<DIR, DirClose> dir(fdopendir(fd));
  if (!dir) {
    ::close(fd);
    return names;
  }
  while (dirent *entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name.starts_with(".") || !listed(name)) continue;
    if (!utf8(name)) {
      if (skipped) ++*skipped;
      continue;
    }
    // Opening the file leaves out what could not be read later: subfolders with a listed
    // extension, links that lead out, files without permission. The descriptor closes again at
    // once.
    if (openToRead(name)) names.push_back(name);
    if (names.size() >= kListedMax) break;
  }
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace qxtex
