// Requests to the editor's server (qxtex serve), with the run's token given
// by the seeds: the front's reading of the head, the strict reading of JSON
// bodies and every route, over a scratch folder that holds a recipe and a
// picture. Every answer must be a whole HTTP answer or one of the front's
// own refusals; files a request writes are removed again, so that each
// input starts from the same folder. Drawings are kept to 64 pixels a side.

#include "fuzz_target.h"

#include "editor_server.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

using namespace qxfuzz;

namespace {

constexpr const char *kToken = "0123456789abcdef0123456789abcdef";

struct Scratch {
  std::string folder;
  std::set<std::string> kept; // what the folder holds before any input
};

std::set<std::string> entries(const std::string &folder) {
  std::set<std::string> names;
  if (DIR *dir = opendir(folder.c_str())) {
    while (dirent *entry = readdir(dir)) names.insert(entry->d_name);
    closedir(dir);
  }
  return names;
}

void write(const std::string &path, const std::string &text) {
  if (FILE *out = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  }
}

Scratch &scratch() {
  static Scratch made = [] {
    char pattern[] = "/tmp/qx-fuzz-serve-XXXXXX";
    Scratch s;
    s.folder = mkdtemp(pattern) ? pattern : "/tmp";
    write(s.folder + "/marble.json", R"({"layers": [{"kind": "Marble"}]})");
    // A 2 x 2 BMP of 24 bits.
    static const unsigned char kBmp[] = {
        'B', 'M', 70, 0, 0,  0, 0,   0, 0, 0, 54,  0, 0, 0, 40, 0, 0, 0,   2,   0,   0, 0, 2, 0,
        0,   0,   1,  0, 24, 0, 0,   0, 0, 0, 16,  0, 0, 0, 0,  0, 0, 0,   0,   0,   0, 0, 0, 0,
        0,   0,   0,  0, 0,  0, 255, 0, 0, 0, 255, 0, 0, 0, 0,  0, 0, 255, 255, 255, 0, 0};
    write(s.folder + "/stone.bmp", std::string(reinterpret_cast<const char *>(kBmp), sizeof kBmp));
    s.kept = entries(s.folder);
    return s;
  }();
  return made;
}

qxtex::EditorRoutes &routes() {
  static qxtex::EditorRoutes *made = [] {
    qxtex::ServeOptions options;
    options.folder = scratch().folder;
    options.threads = 1;
    options.sideLimit = 64;
    return new qxtex::EditorRoutes(options, kToken);
  }();
  return *made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  startLibrary();
  const std::string answer =
      routes().answer(std::string(reinterpret_cast<const char *>(data), size));
  QXF_CHECK(answer.empty() || answer.starts_with("HTTP/1.1 ") ||
                (answer.size() >= 4 && answer[3] == ' '),
            "an answer that is neither whole nor one of the front's refusals");
  // What the input wrote goes again.
  Scratch &s = scratch();
  for (const std::string &name : entries(s.folder))
    if (!s.kept.count(name)) ::unlink((s.folder + "/" + name).c_str());
  return 0;
}
