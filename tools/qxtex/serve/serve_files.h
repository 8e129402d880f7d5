// The files the editor's server may touch: names inside its folder only.
// A name is relative, holds no "." or ".." part, no NUL and no backslash, and
// what it resolves to (symbolic links followed) lies inside the folder; a link
// that leads out of the folder is refused, for reading and for saving alike.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qxtex {

class ServedFolder {
public:
  // Resolves folder; throws a ToolError when it is not a readable folder.
  explicit ServedFolder(const std::string &folder);

  const std::string &root() const { return root_; }
  // The path of an existing regular file named name, or nullopt.
  std::optional<std::string> fileToRead(const std::string &name) const;
  // The path to save name at (its folder exists inside; the name itself is
  // a new file, or a regular file or a link resolving inside), or nullopt.
  std::optional<std::string> fileToWrite(const std::string &name) const;
  // The textures, recipes and pictures of the folder (not its subfolders), sorted.
  std::vector<std::string> listing() const;

  // Whether name has the form of a name inside the folder (see above).
  static bool plainName(const std::string &name);

private:
  bool inside(const std::string &resolved) const;
  std::string root_;
};

} // namespace qxtex
