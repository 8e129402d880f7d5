// The files the editor's server may touch: names inside its folder only,
// opened relative to the folder so that what is checked is what is opened.
//
//   - A name is relative UTF-8, holds no "." or ".." part, no NUL and no
//     backslash.
//   - Every file is opened beneath the folder (openat2 with RESOLVE_BENEATH):
//     a link that stays inside the folder is followed, one that leads out of
//     it (an absolute link, or "../" past the folder) is refused, whatever a
//     racing process does to the names meanwhile. Where the kernel lacks
//     openat2, names are walked a part at a time and no link is followed.
//   - Only regular files are read, and opening one never waits (a FIFO or a
//     device swapped in is refused, not waited on).
//   - A file is never written in place: the bytes go to a new file beside it,
//     which replaces the name once complete. A link inside the folder is
//     written as the file it leads to; a file with other hard links is
//     replaced, so that those links keep what they held.
//
// These are the server's rules. qxtex's commands and the library save files
// by the library's own rules (output_file.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qxtex {

// A file descriptor, closed when it goes.
class Descriptor {
public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor();
  Descriptor(Descriptor &&other) noexcept : fd_(other.release()) {}
  Descriptor &operator=(Descriptor &&other) noexcept;
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

private:
  int fd_ = -1;
};

class ServedFolder {
public:
  // Opens folder; throws a ToolError when it is not a readable folder.
  explicit ServedFolder(const std::string &folder);

  const std::string &root() const { return root_; }

  // A regular file named name, opened for reading beneath the folder; an
  // empty descriptor when there is none (why says what was wrong).
  Descriptor openToRead(const std::string &name, std::string *why = nullptr) const;
  // The bytes of such a file, at most maxBytes of them; nullopt when it
  // cannot be read or is larger (why says which).
  std::optional<std::string> readFile(const std::string &name, size_t maxBytes,
                                      std::string *why = nullptr) const;
  // Whether anything is named name inside the folder (a file, a link, ...).
  bool exists(const std::string &name) const;

  // The name, relative to the folder, that a write of name goes to: name
  // itself when it is new or a regular file, the file a link inside leads
  // to; nullopt when its folder is not inside, or it is no regular file.
  std::optional<std::string> nameToWrite(const std::string &name) const;
  // Writes bytes as target (a name that nameToWrite answered): a new file
  // beside it replaces it once complete. Throws a ToolError naming shown.
  void writeFile(const std::string &target, std::string_view bytes, const std::string &shown) const;
  // The folder of target (a name nameToWrite answered), opened beneath the
  // folder for the files a drawing writes there; empty when it cannot be.
  Descriptor openFolderOf(const std::string &target) const;

  // The textures, recipes and pictures of the folder (not its subfolders),
  // sorted; names that are not UTF-8 are left out and counted in skipped.
  std::vector<std::string> listing(size_t *skipped = nullptr) const;

  // Whether name has the form of a name inside the folder (see above).
  static bool plainName(const std::string &name);

private:
  Descriptor openBeneath(const std::string &name, int flags, std::string *why) const;

  std::string root_;
  Descriptor rootFd_;
};

} // namespace qxtex
