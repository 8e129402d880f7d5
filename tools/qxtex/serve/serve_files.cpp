#include "serve_files.h"

#include "errors.h"
#include "text.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

namespace qxtex {
namespace {

constexpr size_t kNameMax = 255;

// realpath(3) as a string; nullopt when the path does not resolve.
std::optional<std::string> resolved(const std::string &path) {
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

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

} // namespace

ServedFolder::ServedFolder(const std::string &folder) {
  std::optional<std::string> real = resolved(folder);
  struct stat st {};
  if (!real || stat(real->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    fail(folder, "not a folder that can be served");
  root_ = *real;
}

bool ServedFolder::plainName(const std::string &name) {
  if (name.empty() || name.size() > 4 * kNameMax || name.front() == '/') return false;
  if (name.find('\0') != std::string::npos || name.find('\\') != std::string::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || part.size() > kNameMax) return false;
    start = end + 1;
  }
  return true;
}

bool ServedFolder::inside(const std::string &path) const {
  return root_ == "/" ? path.size() > 1 : path.starts_with(root_ + "/");
}

std::optional<std::string> ServedFolder::fileToRead(const std::string &name) const {
  if (!plainName(name)) return std::nullopt;
  std::optional<std::string> real = resolved(root_ + "/" + name);
  struct stat st {};
  if (!real || !inside(*real) || stat(real->c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return std::nullopt;
  return real;
}

std::optional<std::string> ServedFolder::fileToWrite(const std::string &name) const {
  if (!plainName(name)) return std::nullopt;
  const std::string path = root_ + "/" + name;
  const size_t slash = path.rfind('/');
  std::optional<std::string> folder = resolved(path.substr(0, slash));
  if (!folder || !(*folder == root_ || inside(*folder))) return std::nullopt;
  const std::string target = *folder + path.substr(slash);
  struct stat st {};
  if (lstat(target.c_str(), &st) != 0) return target; // a new file
  if (S_ISLNK(st.st_mode)) {
    // A link is saved through only when it leads to a regular file inside.
    std::optional<std::string> real = resolved(target);
    struct stat to {};
    if (!real || !inside(*real) || stat(real->c_str(), &to) != 0 || !S_ISREG(to.st_mode))
      return std::nullopt;
    return real;
  }
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  return target;
}

std::vector<std::string> ServedFolder::listing() const {
  std::vector<std::string> names;
  struct DirClose {
    void operator()(DIR *dir) const { closedir(dir); }
  };
  std::unique_ptr<DIR, DirClose> dir(opendir(root_.c_str()));
  if (!dir) return names;
  while (dirent *entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name.starts_with(".") || !listed(name)) continue;
    if (fileToRead(name)) names.push_back(name);
    if (names.size() >= 10000) break;
  }
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace qxtex
